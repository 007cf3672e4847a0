#include "workbench/VelkaroPrincipal.h"

TVelkaroPrincipalFormulario::TVelkaroPrincipalFormulario(viewer::PluginHandle plugin, TComponent*)
    : ContextoPlugin(plugin) {}

TVelkaroPrincipalFormulario::~TVelkaroPrincipalFormulario() = default;

void TVelkaroPrincipalFormulario::EditaPorGUID(TGUIDName element) { GuidActual = element.GUID; }

void TVelkaroPrincipalFormulario::EditaPorGUID(const TStringList&) {}
