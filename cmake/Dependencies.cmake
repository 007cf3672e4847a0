# Third-party libraries, built beforehand by tools/deps into VELKARO_DEPS_DIR.

if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  set(_velkaro_arch x86_64)
else()
  set(_velkaro_arch i686)
endif()

# libjpeg-turbo, static.
set(_jpeg_dir ${VELKARO_DEPS_DIR}/libjpeg-${_velkaro_arch})
if(NOT EXISTS ${_jpeg_dir}/lib/libjpeg.a)
  message(FATAL_ERROR "libjpeg-turbo is missing in ${_jpeg_dir}: run tools/deps")
endif()
add_library(jpeg STATIC IMPORTED GLOBAL)
set_target_properties(jpeg PROPERTIES
  IMPORTED_LOCATION ${_jpeg_dir}/lib/libjpeg.a
  INTERFACE_INCLUDE_DIRECTORIES ${_jpeg_dir}/include)

if(VELKARO_CAMERA_ONLY)
  return()
endif()

# SQLite, compiled from its amalgamation.
set(_sqlite_dir ${VELKARO_DEPS_DIR}/sqlite)
if(NOT EXISTS ${_sqlite_dir}/sqlite3.c)
  message(FATAL_ERROR "The SQLite amalgamation is missing in ${_sqlite_dir}: run tools/deps")
endif()
add_library(sqlite3 STATIC ${_sqlite_dir}/sqlite3.c)
target_include_directories(sqlite3 SYSTEM PUBLIC ${_sqlite_dir})
target_compile_definitions(sqlite3 PRIVATE
  SQLITE_THREADSAFE=1 SQLITE_DEFAULT_FOREIGN_KEYS=0 SQLITE_OMIT_LOAD_EXTENSION)
target_compile_options(sqlite3 PRIVATE -w)

# GoogleTest, from Debian's sources, cross-built with our toolchain.
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
