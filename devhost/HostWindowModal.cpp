// The walk steps of HostWindow that wait on a modal window, and the
// watchdog of headless runs that ends modal windows nothing waits on.

#include <string>

#include "devhost/HostWindow.h"
#include "devhost/ModalSteps.h"
#include "devhost/PluginWindowSteps.h"

namespace devhost {

namespace {

constexpr DWORD kStepTimeoutMs = 30000;
constexpr UINT kPollMs = 50;
// Watchdog ticks a modal window may stay unattended (a step about to run
// may be waiting for it).
constexpr int kUnattendedTicks = 4;

// The picture file the plug-in hands to the camera.
std::wstring PluginPicture() {
  wchar_t folder[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  return std::wstring(folder, length <= MAX_PATH ? length : 0) + L"a.bmp";
}

}  // namespace

void HostWindow::StartWaitingStep() {
  waitingFirst_ = true;
  waitStarted_ = GetTickCount();
  SetTimer(window_, kTimerStep, kPollMs, nullptr);
}

void HostWindow::PollWaitingStep() {
  if (!waiting_) {
    KillTimer(window_, kTimerStep);
    return;
  }
  const WalkStep& step = *waiting_;
  const bool camera = step.Type == WalkStep::Kind::Camera;
  const bool first = waitingFirst_;
  waitingFirst_ = false;
  const StepPoll poll = camera ? PollCameraStep(step.Text, PluginPicture(), first) : PollAnswerStep(step.Text);
  const char* option = camera ? "--camera " : "--answer ";
  if (poll.Outcome == StepPoll::State::Waiting) {
    if (GetTickCount() - waitStarted_ < kStepTimeoutMs) return;
    ReportError((option + Utf8(step.Text) + ": nothing to act on within " + std::to_string(kStepTimeoutMs / 1000) +
                 " s")
                    .c_str());
  } else if (poll.Outcome == StepPoll::State::Failed) {
    ReportError((option + Utf8(step.Text) + ": " + poll.Error).c_str());
  } else {
    LogHostAction(camera ? "[host] camera" : "[host] answer", poll.Args);
  }
  KillTimer(window_, kTimerStep);
  waiting_ = nullptr;
  ContinueWalk();
}

void HostWindow::WatchModalWindows() {
  HWND modal = FindModalWindow();
  // What the current step waits on is its business.
  const bool awaited = modal && waiting_ &&
                       (waiting_->Type == WalkStep::Kind::Camera) == IsCameraWindow(modal);
  if (!modal || awaited || modal != unattended_) {
    unattended_ = awaited ? nullptr : modal;
    unattendedTicks_ = 0;
    return;
  }
  if (++unattendedTicks_ < kUnattendedTicks) return;
  unattendedTicks_ = 0;
  ReportError(("a window nothing answered was closed: " + Utf8(Dismiss(modal))).c_str());
}

}  // namespace devhost
