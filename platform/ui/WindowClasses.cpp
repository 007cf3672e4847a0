/*
 * Each system class a control uses is superclassed once: its class info is copied, its procedure
 * kept as the base, and the copy registered in this module with ControlWindowProc. Classes() maps
 * the requested name to the result, and BaseProcs() maps each atom to its base procedure. The
 * control pointer arrives in the create parameters and stays in GWLP_USERDATA until WM_NCDESTROY.
 */
#include "ui/WindowClasses.h"

#include <commctrl.h>

#include <map>

#include "rtl/Exceptions.h"
#include "ui/Application.h"
#include "ui/Boundary.h"
#include "ui/Controls.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;

// __ImageBase is the linker's symbol for this module's base, so classes belong to the module this
// code is linked into.
HINSTANCE ModuleInstance() { return reinterpret_cast<HINSTANCE>(&__ImageBase); }

namespace {

const wchar_t kPlainClass[] = L"Velkaro.Window";

// The classes registered so far, by system class name ("" for the plain
// one), and the base procedure of each by its atom.
std::map<UnicodeString, TControlClass>& Classes() {
  static std::map<UnicodeString, TControlClass> classes;
  return classes;
}
std::map<ATOM, WNDPROC>& BaseProcs() {
  static std::map<ATOM, WNDPROC> procs;
  return procs;
}

void InitCommonControlsOnce() {
  static bool done = false;
  if (done) return;
  INITCOMMONCONTROLSEX init{sizeof(init), ICC_STANDARD_CLASSES | ICC_TAB_CLASSES |
                                              ICC_LISTVIEW_CLASSES | ICC_DATE_CLASSES |
                                              ICC_BAR_CLASSES};
  InitCommonControlsEx(&init);
  done = true;
}

WNDPROC BaseProcOf(HWND hwnd) {
  const ATOM atom = static_cast<ATOM>(GetClassWord(hwnd, GCW_ATOM));
  auto it = BaseProcs().find(atom);
  return it == BaseProcs().end() ? DefWindowProcW : it->second;
}

}  // namespace

const TControlClass& RegisterControlClass(const wchar_t* systemClass) {
  const UnicodeString key = systemClass ? systemClass : L"";
  auto& classes = Classes();
  if (auto it = classes.find(key); it != classes.end()) return it->second;

  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  WNDPROC base = DefWindowProcW;
  UnicodeString name = kPlainClass;
  if (systemClass) {
    InitCommonControlsOnce();
    // A null instance asks for a system class; the copy keeps the settings wc comes back with.
    if (!GetClassInfoExW(nullptr, systemClass, &wc))
      throw Exception(L"Window class " + key + L" is not available");
    wc.cbSize = sizeof(wc);
    base = wc.lpfnWndProc;
    name = L"Velkaro." + key;
  } else {
    // CS_DBLCLKS so that double clicks are delivered.
    wc.style = CS_DBLCLKS;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  }
  wc.lpfnWndProc = ControlWindowProc;
  wc.hInstance = ModuleInstance();
  wc.lpszClassName = name.c_str();
  ATOM atom = RegisterClassExW(&wc);
  // A class of this name and module handle left behind by an earlier copy
  // of the library, freed without unregistering it: replaced, since its
  // procedure and base procedure belonged to that copy.
  if (!atom && GetLastError() == ERROR_CLASS_ALREADY_EXISTS && UnregisterClassW(name.c_str(), ModuleInstance()))
    atom = RegisterClassExW(&wc);
  if (!atom) throw Exception(L"Cannot register window class " + name + L": " + SysErrorMessage(GetLastError()));
  BaseProcs()[atom] = base;
  return classes.emplace(key, TControlClass{name, base}).first->second;
}

// A class that still has windows stays registered, and known, so that the
// next control of its kind uses it as before.
void UnregisterControlClasses() {
  auto& classes = Classes();
  for (auto it = classes.begin(); it != classes.end();) {
    WNDCLASSEXW info{};
    info.cbSize = sizeof(info);
    // The atom is taken before unregistering, while the class can still be looked up.
    const ATOM atom = static_cast<ATOM>(GetClassInfoExW(ModuleInstance(), it->second.Name.c_str(), &info));
    if (UnregisterClassW(it->second.Name.c_str(), ModuleInstance())) {
      BaseProcs().erase(atom);
      it = classes.erase(it);
    } else {
      ++it;
    }
  }
}

LRESULT CALLBACK ControlWindowProcBody(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  const TBoundary boundary;
  auto* self = reinterpret_cast<TControl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // The pointer comes from the create parameter; handle_ is set now so WndProc can use it from its
  // first message.
  if (!self && msg == WM_NCCREATE) {
    self = static_cast<TControl*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    if (self) {
      self->handle_ = hwnd;
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
  }
  // Messages before WM_NCCREATE, and windows made without a control, go to the base procedure.
  if (!self) return CallWindowProcW(BaseProcOf(hwnd), hwnd, msg, wParam, lParam);
  LRESULT result = 0;
  try {
    result = self->WndProc(msg, wParam, lParam);
  } catch (...) {
    Application->HandleException(self);
  }
  if (msg == WM_NCDESTROY) {
    // WM_NCDESTROY is the last message, so the window is unlinked from its control.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    self->handle_ = nullptr;
  }
  return result;
}

TControl* TControl::FromHandle(HWND hwnd) {
  if (!hwnd || !IsWindow(hwnd)) return nullptr;
  // Only windows of classes registered here hold a TControl in GWLP_USERDATA.
  if (reinterpret_cast<WNDPROC>(GetClassLongPtrW(hwnd, GCLP_WNDPROC)) != ControlWindowProc)
    return nullptr;
  return reinterpret_cast<TControl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}
