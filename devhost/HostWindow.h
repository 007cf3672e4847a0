#pragma once
// devhost's main window: a ribbon strip with the plug-in's buttons, the list
// of the model's building elements (its selection is the host's selection),
// the loaded IFC files, the log of the plug-in's host calls and a status
// line. It loads the plug-in once created and unloads it when closed.

#include <windows.h>

#include <string>
#include <vector>

#include "devhost/CallLogView.h"
#include "devhost/CommandLine.h"
#include "devhost/PluginLoader.h"
#include "devhost/PngImage.h"
#include "devhost/model/HostModel.h"

namespace devhost {

class HostWindow {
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
  void ClickRibbonButton(int id);
  void FillElements();
  void FillFiles();
  void SendSelection();
  void SelectRows(const std::vector<int>& rows);
  void RunWalkStep();
  void RunPluginWindowStep(const WalkStep& step);
  // Walk steps that wait on a modal window (HostWindowModal.cpp): started
  // by RunWalkStep, then polled on kTimerStep until done or timed out.
  void StartWaitingStep();
  void PollWaitingStep();
  // Headless runs: answers or closes a modal window that no step waits on.
  void WatchModalWindows();
  // Runs the next walk step once the current message is handled.
  void ContinueWalk();
  void Close();
  void ReportError(const char* what);
  // Records an action of the host itself in the call log.
  void LogHostAction(const char* action, std::vector<std::wstring> args);
  void WriteLogFile();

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
  std::size_t walkStep_ = 0;
  std::wstring shotPending_;  // the screenshot the walk waits for
  static constexpr UINT_PTR kTimerStep = 4, kTimerWatch = 5;
  const WalkStep* waiting_ = nullptr;  // the step polled on kTimerStep
  bool waitingFirst_ = false;          // its first poll is still to come
  DWORD waitStarted_ = 0;
  HWND unattended_ = nullptr;          // modal window no step waits on
  int unattendedTicks_ = 0;            // watchdog ticks it has stayed
  std::vector<std::string> errors_;  // logged instead of shown (--log-file)
};

}  // namespace devhost
