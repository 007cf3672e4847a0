# The 32-bit camera DLL: the same sources in a tree of their own, built with
# the i686 cross compiler. Its Vistelo.dll becomes the VISTELO_32 resource.
include(ExternalProject)
set(VELKARO_VISTELO32 ${CMAKE_BINARY_DIR}/camera32/bin/Vistelo.dll)
set(VELKARO_TABLES32 ${CMAKE_BINARY_DIR}/camera32/bin/yuv_tables_dump.exe)
ExternalProject_Add(camera32
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${CMAKE_BINARY_DIR}/camera32
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/mingw-w64-i686.cmake
    -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
    -DVELKARO_CAMERA_ONLY=ON
    -DVELKARO_DEPS_DIR=${VELKARO_DEPS_DIR}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${VELKARO_VISTELO32} ${VELKARO_TABLES32})
