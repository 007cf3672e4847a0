// The road of one selection as a user feels it in devhost: devhost's window
// with the real plug-in and the sample model, in this process; each element
// of the list selected in turn, as a click in the list does, and the clock
// stopped once the queue is idle (every message handled, both windows
// painted). Measured first without the plug-in's window (the plug-in then
// ignores selections: devhost's own share), then after the ribbon button
// made it. The plug-in's share beside each figure: its selection callback
// and the messages handled by its windows. Prints median and worst per
// selection; asserts nothing.
//
// Usage: devhost_selection_road_benchmark [ROUNDS]

#include <windows.h>

#include <commctrl.h>
#include <objbase.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "devhost/HostWindow.h"
#include "devhost/model/HostModel.h"
#include "Stopwatch.h"

namespace {

double Milliseconds() {
  using Clock = std::chrono::steady_clock;
  static const Clock::time_point start = Clock::now();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Share {
  double Total = 0;     // from the selection until the queue is idle
  double Callback = 0;  // the plug-in's selection callback
  double Painting = 0;  // messages handled by the plug-in's windows
  double Plugin() const { return Callback + Painting; }
};

Share current;
devhost::PluginCallback pluginCallback = nullptr;

void TimedCallback() {
  const double start = Milliseconds();
  if (pluginCallback) pluginCallback();
  current.Callback += Milliseconds() - start;
}

// Handles every queued message, painting included; false once devhost quit.
bool PumpUntilIdle(HWND host) {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) return false;
    const bool plugin = message.hwnd && GetAncestor(message.hwnd, GA_ROOT) != host;
    const double start = Milliseconds();
    TranslateMessage(&message);
    DispatchMessageW(&message);
    if (plugin) current.Painting += Milliseconds() - start;
  }
  return true;
}

// Selects row alone, as a click in the list does, and waits for the idle queue.
Share SelectRow(HWND host, HWND list, int row) {
  current = {};
  const double start = Milliseconds();
  ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  PumpUntilIdle(host);
  current.Total = Milliseconds() - start;
  return current;
}

double Worst(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

void Print(const char* what, const std::vector<Share>& shares) {
  std::vector<double> total, own, plugin, callback, painting;
  for (const Share& s : shares) {
    total.push_back(s.Total);
    own.push_back(s.Total - s.Plugin());
    plugin.push_back(s.Plugin());
    callback.push_back(s.Callback);
    painting.push_back(s.Painting);
  }
  std::printf("  %s (%zu selections):\n", what, shares.size());
  std::printf("    end to end:      median %7.2f ms, worst %7.2f ms\n", Median(total), Worst(total));
  std::printf("    plug-in's share: median %7.2f ms, worst %7.2f ms (callback %.2f ms, its windows %.2f ms)\n",
              Median(plugin), Worst(plugin), Median(callback), Median(painting));
  std::printf("    devhost's own:   median %7.2f ms, worst %7.2f ms\n", Median(own), Worst(own));
}

// Runs rounds over all rows; the first round's figures go to first.
std::vector<Share> Walk(HWND host, HWND list, int rounds, std::vector<Share>* first) {
  std::vector<Share> shares;
  const int rows = ListView_GetItemCount(list);
  for (int round = 0; round < rounds; ++round) {
    for (int row = 0; row < rows; ++row) {
      const Share share = SelectRow(host, list, row);
      (round == 0 && first ? *first : shares).push_back(share);
    }
  }
  return shares;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 8;
  ScratchFolder scratch;
  TempFolderOverride temp(scratch.MakeFolder(L"temp"));
  const std::wstring model = scratch / L"edificio.ifc";
  if (!CopyFileW((ExecutableFolder() + L"\\samples\\edificio.ifc").c_str(), model.c_str(), FALSE)) {
    std::fprintf(stderr, "no sample model next to the program\n");
    return 1;
  }
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);

  devhost::CommandLine options;
  options.Plugin = ExecutableFolder() + L"\\velkaro.dll";
  options.IfcFiles = {model};
  options.LogFile = scratch / L"calls.log";  // errors there, never in a message box
  {
    devhost::HostWindow window(GetModuleHandleW(nullptr), options);
    if (!window.Create(SW_SHOWNOACTIVATE)) {
      std::fprintf(stderr, "devhost's window cannot be created\n");
      return 1;
    }
    HWND host = window.Handle();
    HWND list = window.ElementList();
    PumpUntilIdle(host);
    devhost::HostModel& hostModel = devhost::TheHostModel();
    pluginCallback = hostModel.SelectionCallback();
    if (!pluginCallback || hostModel.Buttons().empty()) {
      std::fprintf(stderr, "the plug-in did not load\n");
      return 1;
    }
    hostModel.SetSelectionCallback(TimedCallback);

    std::printf("devhost selection road: sample model, %d elements, %d rounds\n", ListView_GetItemCount(list), rounds);
    const std::vector<Share> alone = Walk(host, list, rounds, nullptr);

    // The ribbon button, clicked as a user does.
    HWND ribbon = FindWindowExW(host, nullptr, L"VelkaroDevHostRibbon", nullptr);
    HWND button = ribbon ? FindWindowExW(ribbon, nullptr, L"Button", nullptr) : nullptr;
    if (!button) {
      std::fprintf(stderr, "no ribbon button\n");
      return 1;
    }
    SendMessageW(button, BM_CLICK, 0, 0);
    PumpUntilIdle(host);
    std::vector<Share> first;
    const std::vector<Share> open = Walk(host, list, rounds, &first);

    Print("without the plug-in's window (devhost alone)", alone);
    Print("with the plug-in's window, first round (opens the database)", first);
    Print("with the plug-in's window, later rounds", open);
    std::printf("  targets: end to end under 30 ms, plug-in's share under 15 ms (medians above)\n");
    SendMessageW(host, WM_CLOSE, 0, 0);
    while (PumpUntilIdle(host)) WaitMessage();
  }
  CoUninitialize();
  return 0;
}
