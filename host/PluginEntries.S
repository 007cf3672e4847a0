/*
 * The plug-in's entries that a host calls: the exports that run code of
 * the plug-in and the callbacks handed to the host. Each is the outermost
 * call into the library when the host makes it from its own loop, and the
 * unload lets the library go on the way out of the outermost one
 * (ui/Boundary.h). get_plugin_name and get_plugin_info only hand out
 * static texts.
 */
#include "ui/BoundaryEntry.h"

        boundary_entry get_api_verion, get_api_verion_body
        boundary_entry on_plugin_load, on_plugin_load_body
        boundary_entry on_plugin_unload, on_plugin_unload_body
        boundary_entry button_aplicacion_click, button_aplicacion_click_body
        boundary_entry selection_change2, selection_change2_body
        boundary_entry draw, draw_body
