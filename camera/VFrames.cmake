# VFrames: the frame source (ring hand-over, throttle, conversions).
add_library(vframes STATIC
  ${CMAKE_CURRENT_LIST_DIR}/VFrames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureGraph.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FrameRing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Conversiones.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConversionesAvx2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConversionesAvx512.cpp)
target_include_directories(vframes PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(vframes PUBLIC vsample graphics ui rtl winmm user32 gdi32)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/ConversionesAvx2.cpp ${CMAKE_CURRENT_LIST_DIR}/ConversionesAvx512.cpp
  PROPERTIES COMPILE_OPTIONS "-O3;-funroll-loops")
