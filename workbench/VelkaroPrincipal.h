#pragma once
// The plug-in's main window.

#include "host/HostApi.h"

class TVelkaroPrincipalFormulario {
 public:
  explicit TVelkaroPrincipalFormulario(viewer::PluginHandle plugin);
  ~TVelkaroPrincipalFormulario();

  viewer::PluginHandle ContextoPlugin;
};
