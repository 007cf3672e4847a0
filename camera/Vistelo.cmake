# Vistelo.dll: the camera window and the library's two exports, over the
# frame source (vframes) and the capture graph (vsample). The window is a
# static library of its own so that tests can run it without the DLL.
add_library(camara_ventana STATIC
  ${CMAKE_CURRENT_LIST_DIR}/CamaraPrincipal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CamaraGlifos.cpp)
target_include_directories(camara_ventana PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(camara_ventana PUBLIC vframes vsample graphics ui rtl)

add_library(Vistelo SHARED
  ${CMAKE_CURRENT_LIST_DIR}/FuncionesCamara.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Vistelo.rc
  ${CMAKE_CURRENT_LIST_DIR}/Vistelo.def)
set_target_properties(Vistelo PROPERTIES PREFIX "" OUTPUT_NAME Vistelo)
target_link_libraries(Vistelo PRIVATE camara_ventana
  strmiids uuid ole32 oleaut32 winmm comctl32 comdlg32 gdi32 user32 kernel32)

# velkaro.dll carries both builds of the camera library.
if(NOT VELKARO_CAMERA_ONLY)
  list(APPEND VELKARO_RESOURCE_FILES
    "VISTELO_64=${CMAKE_BINARY_DIR}/bin/Vistelo.dll"
    "VISTELO_32=${VELKARO_VISTELO32}")
  list(APPEND VELKARO_RESOURCE_TARGETS Vistelo camera32)
  set(VELKARO_RESOURCE_FILES "${VELKARO_RESOURCE_FILES}" PARENT_SCOPE)
  set(VELKARO_RESOURCE_TARGETS "${VELKARO_RESOURCE_TARGETS}" PARENT_SCOPE)
endif()
