#pragma once
// devhost's main window: a ribbon strip with the plug-in's buttons, the list
// of the model's building elements (its selection is the host's selection),
// the loaded IFC files, the log of the plug-in's host calls and a status
// line. It loads the plug-in once created and unloads it when closed, and
// runs the command line's walk (WalkRunner) on itself.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "devhost/CallLogView.h"
#include "devhost/CommandLine.h"
#include "devhost/PluginLoader.h"
#include "devhost/PngImage.h"
#include "devhost/WalkRunner.h"
#include "devhost/model/HostModel.h"

namespace devhost {

class HostWindow : private WalkHost {
 public:
  HostWindow(HINSTANCE instance, CommandLine options);
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  // Creates and shows the window, loads the IFC files and the plug-in.
  // False when the window cannot be created.
  bool Create(int show);
  // 0, or 1 when an error was logged (scripted runs, see --log-file).
  int ExitCode() const { return errors_.empty() ? 0 : 1; }
  HWND Handle() const { return window_; }
  // The list of the model's elements, whose selection is the host's.
  HWND ElementList() const { return elements_; }

 private:
  static LRESULT CALLBACK MainProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  static LRESULT CALLBACK RibbonProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  static void OnHostCall(const HostCall& call);

  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);
  void CreateChildren();
  void Layout();
  void LoadFile(const std::wstring& path);
  void OpenFileDialog();
  void LoadPlugin();
  void RebuildRibbon();
  void DrawRibbonButton(const DRAWITEMSTRUCT& item);
  // A click on the ribbon's child with this control id.
  void ClickRibbonButton(int id);
  void FillElements();
  void FillFiles();
  void SendSelection();
  void Close();
  void WriteLogFile();

  // What the walk asks of the window (see WalkHost).
  void ClickButton(std::int32_t id) override;
  void SelectRows(const std::vector<int>& rows) override;
  void ReportError(const char* what) override;
  void LogHostAction(const char* action, std::vector<std::wstring> args) override;

  HINSTANCE instance_;
  CommandLine options_;
  HWND window_ = nullptr;
  HWND ribbon_ = nullptr;
  HWND elements_ = nullptr;
  HWND filesLabel_ = nullptr, files_ = nullptr;
  HWND callsLabel_ = nullptr, calls_ = nullptr;
  CallLogView callLog_;
  HWND status_ = nullptr;
  HFONT font_ = nullptr;
  std::vector<HWND> buttons_;
  std::vector<PngImage> images_;
  LoadedPlugin plugin_;
  bool filling_ = false;           // the list is being filled: no selection events
  bool selectionPending_ = false;  // a selection message is queued
  bool ribbonPending_ = false;     // a ribbon rebuild is queued
  bool callsPending_ = false;      // a call log update is queued
  WalkRunner walk_;
  std::vector<std::string> errors_;  // logged instead of shown (--log-file)
};

}  // namespace devhost
