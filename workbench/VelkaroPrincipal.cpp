#include "workbench/VelkaroPrincipal.h"

TVelkaroPrincipalFormulario::TVelkaroPrincipalFormulario(viewer::PluginHandle plugin) : ContextoPlugin(plugin) {}

TVelkaroPrincipalFormulario::~TVelkaroPrincipalFormulario() = default;
