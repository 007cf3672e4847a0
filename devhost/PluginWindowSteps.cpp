/*
 * Finds and drives the plug-in's controls through window messages only: Descendants collects child
 * windows by class name, FindPluginWindow picks the top-level window holding a tab control, and
 * ClickTab and PickComboItem imitate the mouse and notifications a user's action would produce.
 * The text helpers turn wide strings into UTF-8 or into ASCII for error texts.
 */
#include "devhost/PluginWindowSteps.h"

#include <commctrl.h>

#include <algorithm>
#include <vector>

namespace devhost {

namespace {

struct WindowSearch {
  std::wstring ClassName;
  std::vector<HWND> Found;
};

// Class names longer than 63 characters are cut short and then fail to match.
std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

// The plug-in's controls are superclasses named "<prefix>.<system class>".
bool OfClass(const std::wstring& name, const std::wstring& wanted) {
  // Matches the class name itself or a name ending in "." plus it, both case-insensitively: for
  // "Foo.BUTTON" and "BUTTON", name[3] is '.' and the last six characters match.
  if (_wcsicmp(name.c_str(), wanted.c_str()) == 0) return true;
  return name.size() > wanted.size() && name[name.size() - wanted.size() - 1] == L'.' &&
         _wcsicmp(name.c_str() + (name.size() - wanted.size()), wanted.c_str()) == 0;
}

// EnumChildWindows visits children at every depth, so Found holds all matching descendants;
// returning TRUE keeps the enumeration going.
BOOL CALLBACK CollectByClass(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<WindowSearch*>(data);
  if (OfClass(ClassOf(window), search->ClassName)) search->Found.push_back(window);
  return TRUE;
}


// State shared with FindTop; Except is the window to skip when matching the caption.
struct TopSearch {
  std::wstring Caption;
  HWND Except = nullptr;
  HWND Found = nullptr;
  HWND Other = nullptr;  // one with another caption
};


// Windows of this process that hold a page control: the plug-in's forms.
BOOL CALLBACK FindTop(HWND window, LPARAM data) {
  // Windows of other processes and windows without a tab control are skipped without affecting
  // Other.
  auto* search = reinterpret_cast<TopSearch*>(data);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != GetCurrentProcessId()) return TRUE;
  if (Descendants(window, WC_TABCONTROLW).empty()) return TRUE;
  wchar_t text[256] = {};
  GetWindowTextW(window, text, 256);
  if (search->Caption == text && window != search->Except) {
    search->Found = window;
    return FALSE;
  }
  // The first tab-holding window that does not match, the skipped one included, is kept as the
  // fallback.
  if (!search->Other) search->Other = window;
  return TRUE;
}

}  // namespace

std::vector<HWND> Descendants(HWND root, const wchar_t* className) {
  WindowSearch search{className, {}};
  EnumChildWindows(root, CollectByClass, reinterpret_cast<LPARAM>(&search));
  return search.Found;
}

std::string Utf8(const std::wstring& text) {
  // The first call only measures the UTF-8 length and the second converts; empty text or a failed
  // measure gives an empty string.
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                       nullptr);
  std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) {
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
  }
  return out;
}

std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

HWND FindPluginWindow(const std::wstring& caption, HWND except) {
  TopSearch search{caption, except, nullptr, nullptr};
  EnumWindows(FindTop, reinterpret_cast<LPARAM>(&search));
  // The captioned window wins over the fallback; null when no window of this process holds a tab
  // control.
  return search.Found ? search.Found : search.Other;
}

std::string ClickTab(HWND root, const std::wstring& caption) {
  for (HWND tabs : Descendants(root, WC_TABCONTROLW)) {
    const int count = static_cast<int>(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      wchar_t text[256] = {};
      TCITEMW item{};
      item.mask = TCIF_TEXT;
      item.pszText = text;
      item.cchTextMax = 256;
      // A tab whose text cannot be read is skipped, not treated as an error.
      if (!SendMessageW(tabs, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item))) continue;
      if (caption != text) continue;
      RECT r{};
      RECT client{};
      GetClientRect(tabs, &client);
      if (SendMessageW(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r)) &&
          r.left >= 0 && r.right <= client.right) {
        // Clicks the tab's center: a rectangle of left 10, right 70, top 2, bottom 22 is clicked
        // at (40, 12).
        const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        SendMessageW(tabs, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(tabs, WM_LBUTTONUP, 0, at);
      } else {
        // Scrolled out of sight: moved to as the arrow keys would.
        SendMessageW(tabs, TCM_SETCURFOCUS, static_cast<WPARAM>(i), 0);
      }
      // The owner may refuse a change of tab; the current selection is read back to tell a refused
      // click from a taken one.
      if (SendMessageW(tabs, TCM_GETCURSEL, 0, 0) != i) return "the tab \"" + Narrow(caption) + "\" was refused";
      // Only the first tab with this caption is tried; other controls with the same caption are
      // not looked at.
      return {};
    }
  }
  return "no tab \"" + Narrow(caption) + "\" in the plug-in's window";
}

std::string PickComboItem(HWND root, int n, int item) {
  std::vector<std::pair<RECT, HWND>> boxes;
  for (HWND box : Descendants(root, L"COMBOBOX")) {
    if (!IsWindowVisible(box)) continue;
    RECT r{};
    GetWindowRect(box, &r);
    boxes.push_back({r, box});
  }
  // Same order as the buttons of ModalSteps: top edge first, then left edge.
  std::sort(boxes.begin(), boxes.end(), [](const auto& a, const auto& b) {
    return a.first.top != b.first.top ? a.first.top < b.first.top : a.first.left < b.first.left;
  });
  if (n < 1 || n > static_cast<int>(boxes.size())) {
    return "there is no visible combo box " + std::to_string(n) + " (" + std::to_string(boxes.size()) + " shown)";
  }
  HWND box = boxes[static_cast<std::size_t>(n - 1)].second;
  const int count = static_cast<int>(SendMessageW(box, CB_GETCOUNT, 0, 0));
  // item is 0-based: a box with 3 rows accepts 0 to 2, and item 3 yields an error ending "(3
  // rows)".
  if (item < 0 || item >= count) {
    return "combo box " + std::to_string(n) + " has no row " + std::to_string(item) + " (" + std::to_string(count) +
           " rows)";
  }
  // CB_SETCURSEL does not notify the parent, so the change notice the box sends on a user's pick
  // is sent by hand on the next lines.
  SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
  const int id = GetDlgCtrlID(box);
  SendMessageW(GetParent(box), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(box));
  // Leaving the box is what stores the pick in a data-aware box.
  SendMessageW(GetParent(box), WM_COMMAND, MAKEWPARAM(id, CBN_KILLFOCUS), reinterpret_cast<LPARAM>(box));
  return {};
}

}  // namespace devhost
