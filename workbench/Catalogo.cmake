# The inspection item catalogue with its material and family sets and the
# per-kind column rules, and the template database generated from them.

# Compiled once, as objects of the workbench library and of the template
# generator, so that the generator (a build step of velkaro.dll's resources)
# needs nothing else of the workbench.
add_library(catalogo OBJECT
  ${CMAKE_CURRENT_LIST_DIR}/CatalogoItems.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ColumnasItem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TiposMaterial.cpp)
target_include_directories(catalogo PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(catalogo PUBLIC rtl)
target_sources(workbench PRIVATE $<TARGET_OBJECTS:catalogo>)

# The template's schema and writer, shared by the generator and its tests.
set(_plantilla_dir ${CMAKE_SOURCE_DIR}/resources/template)
add_library(plantilla STATIC
  ${_plantilla_dir}/EsquemaPlantilla.cpp
  ${_plantilla_dir}/EscribePlantilla.cpp
  $<TARGET_OBJECTS:catalogo>)
target_include_directories(plantilla PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(plantilla PUBLIC sqlite3 rtl)

add_executable(template_generator ${_plantilla_dir}/GeneraPlantilla.cpp)
target_link_libraries(template_generator PRIVATE plantilla shell32)

# Run under the build's emulator (COMMAND names an executable target); the
# path is relative so that it reads the same to a Windows program.
set(_plantilla_out ${CMAKE_CURRENT_BINARY_DIR}/BASE_DATOS.db)
add_custom_command(OUTPUT ${_plantilla_out}
  COMMAND template_generator BASE_DATOS.db
  WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
  DEPENDS template_generator
  COMMENT "Generating the template database BASE_DATOS"
  VERBATIM)
add_custom_target(template_database DEPENDS ${_plantilla_out})

list(APPEND VELKARO_RESOURCE_FILES "BASE_DATOS=${_plantilla_out}")
list(APPEND VELKARO_RESOURCE_TARGETS template_database)
set(VELKARO_RESOURCE_FILES ${VELKARO_RESOURCE_FILES} PARENT_SCOPE)
set(VELKARO_RESOURCE_TARGETS ${VELKARO_RESOURCE_TARGETS} PARENT_SCOPE)
set(VELKARO_TEMPLATE_DATABASE ${_plantilla_out} PARENT_SCOPE)
