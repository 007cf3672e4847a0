#pragma once
// devhost's scripted walk: runs the steps of the command line (see
// CommandLine.h) one after the other on the host's window, pauses for each
// screenshot, polls the steps that drive a modal window until they are done,
// writes the ready file once the walk is over, and in headless runs (a log
// file) ends modal windows that no step waits on. Each step runs from its
// own posted message, so the message that ran the previous one (a click
// that opened a modal loop, say) is handled first.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "devhost/CommandLine.h"

namespace devhost {

// What the walk asks of the host's window.
class WalkHost {
 public:
  // Clicks the ribbon button with this model id, as a user would.
  virtual void ClickButton(std::int32_t id) = 0;
  // Selects these rows (1-based) of the element list and tells the plug-in.
  virtual void SelectRows(const std::vector<int>& rows) = 0;
  // Logs or shows an error of the walk (see --log-file).
  virtual void ReportError(const char* what) = 0;
  // Records an action of the host itself in the call log.
  virtual void LogHostAction(const char* action, std::vector<std::wstring> args) = 0;

 protected:
  ~WalkHost() = default;
};

class WalkRunner {
 public:
  // The message and timers the walk sets on the host's window; the window
  // hands them to Handle. The window's own lie below these.
  static constexpr UINT kMsgStep = WM_APP + 16;
  static constexpr UINT_PTR kTimerReady = 16, kTimerShot = 17, kTimerPoll = 18, kTimerWatch = 19;

  // Keeps the walk, the ready file and whether the run is headless.
  WalkRunner(WalkHost& host, const CommandLine& options);
  WalkRunner(const WalkRunner&) = delete;
  WalkRunner& operator=(const WalkRunner&) = delete;

  // Starts the walk on window (its first step runs once the current message
  // is handled) and, in a headless run, the watchdog of modal windows.
  void Start(HWND window);
  // Handles kMsgStep or one of the walk's timers; false for any other.
  bool Handle(UINT message, WPARAM wparam);

 private:
  void RunStep();
  void RunPluginWindowStep(const WalkStep& step);
  // Steps that wait on a modal window: started by RunStep, then polled on
  // kTimerPoll until done or timed out.
  void StartWaitingStep();
  void PollWaitingStep();
  // Headless runs: answers or closes a modal window that no step waits on.
  void WatchModalWindows();
  // The walk is done or waits for a screenshot: writes the ready file.
  void WriteReadyFile();
  // Runs the next step once the current message is handled.
  void Continue();

  WalkHost& host_;
  HWND window_ = nullptr;
  const std::vector<WalkStep> walk_;
  const std::wstring readyFile_;
  const bool headless_;
  std::size_t next_ = 0;               // the step to run next
  std::wstring shotPending_;           // the screenshot the walk waits for
  const WalkStep* waiting_ = nullptr;  // the step polled on kTimerPoll
  bool waitingFirst_ = false;          // its first poll is still to come
  DWORD waitStarted_ = 0;
  HWND unattended_ = nullptr;          // modal window no step waits on
  int unattendedTicks_ = 0;            // watchdog ticks it has stayed
};

}  // namespace devhost
