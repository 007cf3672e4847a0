#pragma once
// The plug-in's main window. (Placeholder until the form is built: the
// members the selection road uses.)

#include <memory>

#include "host/HostApi.h"
#include "rtl/StringList.h"
#include "workbench/GUIDName.h"

class TComponent;

struct TPageControlStub {
  int ActivePageIndex = 0;
  void SetActivePageIndex(int index) { ActivePageIndex = index; }
};

class TVelkaroPrincipalFormulario {
 public:
  TVelkaroPrincipalFormulario(viewer::PluginHandle plugin, TComponent* owner);
  ~TVelkaroPrincipalFormulario();

  void SetParentWindow(HWND parent) { parent_ = parent; }
  void Show() { visible_ = true; }
  bool Visible() const { return visible_; }
  void EditaPorGUID(TGUIDName element);
  void EditaPorGUID(const TStringList& lineas);

  viewer::PluginHandle ContextoPlugin;
  UnicodeString GuidActual;
  std::unique_ptr<TPageControlStub> PrincipalPageControl = std::make_unique<TPageControlStub>();

 private:
  HWND parent_ = nullptr;
  bool visible_ = false;
};
