# Support units of the workbench that its own code may call: the model-tree
# queries, the text routines and the grid helpers. Each is compiled once as
# objects, so that its tests link it without the rest of the workbench (the
# model-tree tests play the host and export the host API themselves).
add_library(funciones_plugin OBJECT ${CMAKE_CURRENT_LIST_DIR}/FuncionesPlugin.cpp)
target_include_directories(funciones_plugin PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(funciones_plugin PUBLIC graphics rtl)

add_library(operaciones_cadena OBJECT ${CMAKE_CURRENT_LIST_DIR}/OperacionesCadena.cpp)
target_include_directories(operaciones_cadena PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(operaciones_cadena PUBLIC ui rtl)

target_sources(workbench PRIVATE $<TARGET_OBJECTS:funciones_plugin> $<TARGET_OBJECTS:operaciones_cadena>)
target_link_libraries(workbench PUBLIC graphics)

# The grid helpers and spreadsheet export.
add_library(rutinas_fnc OBJECT ${CMAKE_CURRENT_LIST_DIR}/Rutinas_FNC.cpp)
target_include_directories(rutinas_fnc PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(rutinas_fnc PUBLIC excelio ui rtl)
target_sources(workbench PRIVATE $<TARGET_OBJECTS:rutinas_fnc>)
target_link_libraries(workbench PUBLIC excelio)
