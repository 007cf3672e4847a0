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

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

BOOL CALLBACK CollectByClass(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<WindowSearch*>(data);
  if (_wcsicmp(ClassOf(window).c_str(), search->ClassName.c_str()) == 0) search->Found.push_back(window);
  return TRUE;
}

std::vector<HWND> Descendants(HWND root, const wchar_t* className) {
  WindowSearch search{className, {}};
  EnumChildWindows(root, CollectByClass, reinterpret_cast<LPARAM>(&search));
  return search.Found;
}

struct TopSearch {
  std::wstring Caption;
  HWND Found = nullptr;
};

BOOL CALLBACK FindTop(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<TopSearch*>(data);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != GetCurrentProcessId() || !IsWindowVisible(window)) return TRUE;
  wchar_t text[256] = {};
  GetWindowTextW(window, text, 256);
  if (search->Caption == text) {
    search->Found = window;
    return FALSE;
  }
  return TRUE;
}

std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

}  // namespace

HWND FindPluginWindow(const std::wstring& caption) {
  TopSearch search{caption, nullptr};
  EnumWindows(FindTop, reinterpret_cast<LPARAM>(&search));
  return search.Found;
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
      if (!SendMessageW(tabs, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item))) continue;
      if (caption != text) continue;
      RECT r{};
      if (!SendMessageW(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r))) {
        return "the tab \"" + Narrow(caption) + "\" has no place on screen";
      }
      const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
      SendMessageW(tabs, WM_LBUTTONDOWN, MK_LBUTTON, at);
      SendMessageW(tabs, WM_LBUTTONUP, 0, at);
      if (SendMessageW(tabs, TCM_GETCURSEL, 0, 0) != i) return "the tab \"" + Narrow(caption) + "\" was refused";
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
  std::sort(boxes.begin(), boxes.end(), [](const auto& a, const auto& b) {
    return a.first.top != b.first.top ? a.first.top < b.first.top : a.first.left < b.first.left;
  });
  if (n < 1 || n > static_cast<int>(boxes.size())) {
    return "there is no visible combo box " + std::to_string(n) + " (" + std::to_string(boxes.size()) + " shown)";
  }
  HWND box = boxes[static_cast<std::size_t>(n - 1)].second;
  const int count = static_cast<int>(SendMessageW(box, CB_GETCOUNT, 0, 0));
  if (item < 0 || item >= count) {
    return "combo box " + std::to_string(n) + " has no row " + std::to_string(item) + " (" + std::to_string(count) +
           " rows)";
  }
  SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
  const int id = GetDlgCtrlID(box);
  SendMessageW(GetParent(box), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(box));
  // Leaving the box is what stores the pick in a data-aware box.
  SendMessageW(GetParent(box), WM_COMMAND, MAKEWPARAM(id, CBN_KILLFOCUS), reinterpret_cast<LPARAM>(box));
  return {};
}

}  // namespace devhost
