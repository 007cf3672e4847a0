# The capture graph: device list and lookup, capture formats, picture
# settings, the sample grabber's callback object, TVideoSample, and the
# record of failed COM results that the whole camera reports to.
add_library(vsample STATIC
  ${CMAKE_CURRENT_LIST_DIR}/CaptureDevices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureDialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureFormats.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HResultLog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MediaType.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PictureSettings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SampleGrabberCB.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VSample.cpp)
target_include_directories(vsample PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(vsample PUBLIC rtl strmiids uuid ole32 oleaut32)
