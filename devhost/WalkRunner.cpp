/*
 * Runs the walk as a chain of posted kMsgStep messages: RunStep takes the step at next_, acts on
 * it through WalkHost or the plug-in window helpers, and posts the next step with Continue. A shot
 * step stops the chain until WriteReadyFile has written the ready file and kTimerShot sees the
 * caller delete it. A camera or answer step stops it until PollWaitingStep, on kTimerPoll, reports
 * it done, failed or timed out. After the last step the ready file, if any, is written with no
 * name, and in headless runs kTimerWatch closes modal windows no step waits on.
 */
#include "devhost/WalkRunner.h"

#include "devhost/ModalSteps.h"
#include "devhost/PluginWindowSteps.h"
#include "devhost/model/HostModel.h"

namespace devhost {

namespace {

constexpr UINT kReadyDelayMs = 800;  // lets the window paint before a screenshot
// Period at which kTimerShot checks whether the caller has deleted the ready file.
constexpr UINT kShotPollMs = 100;
// A waiting step still Waiting after this long is reported; 30000 / 1000 gives the "30 s" of the
// message.
constexpr DWORD kStepTimeoutMs = 30000;
constexpr UINT kPollMs = 50;
// Watchdog period: a window is recorded on the tick it is first seen and closed on the fourth tick
// after, so it stays about 1 to 1.25 s.
constexpr UINT kWatchMs = 250;
// Watchdog ticks a modal window may stay unattended (a step about to run
// may be waiting for it).
constexpr int kUnattendedTicks = 4;

// The picture file the plug-in hands to the camera.
std::wstring PluginPicture() {
  wchar_t folder[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  // GetTempPathW returns the length without the terminator, or a larger needed size or 0 when it
  // cannot fill the buffer, in which case the file name is used alone.
  return std::wstring(folder, length <= MAX_PATH ? length : 0) + L"a.bmp";
}

bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

WalkRunner::WalkRunner(WalkHost& host, const CommandLine& options)
    : host_(host), walk_(options.Walk), readyFile_(options.ReadyFile), headless_(!options.LogFile.empty()) {}

void WalkRunner::Start(HWND window) {
  window_ = window;
  if (headless_) SetTimer(window_, kTimerWatch, kWatchMs, nullptr);
  Continue();
}

bool WalkRunner::Handle(UINT message, WPARAM wparam) {
  if (message == kMsgStep) {
    RunStep();
    return true;
  }
  if (message != WM_TIMER) return false;
  switch (wparam) {
    case kTimerReady:
      WriteReadyFile();
      return true;
    case kTimerShot:
      // The caller deletes the ready file once it has taken the screenshot.
      if (!FileExists(readyFile_)) {
        // Clearing the name makes the final ready file empty and keeps WriteReadyFile from
        // starting this timer again.
        KillTimer(window_, kTimerShot);
        shotPending_.clear();
        Continue();
      }
      return true;
    case kTimerPoll:
      PollWaitingStep();
      return true;
    case kTimerWatch:
      WatchModalWindows();
      return true;
    default:
      return false;
  }
}

void WalkRunner::RunStep() {
  if (next_ < walk_.size()) {
    // next_ moves on before the step runs, so a step whose action pumps messages is never run
    // twice; the reference stays valid because walk_ is const.
    const WalkStep& step = walk_[next_++];
    if (step.Type == WalkStep::Kind::Click) {
      // Only the first button the plug-in created is clicked.
      if (TheHostModel().Buttons().empty()) {
        host_.ReportError("--click: the plug-in created no button");
      } else {
        host_.ClickButton(TheHostModel().Buttons().front().Id);
      }
    } else if (step.Type == WalkStep::Kind::Select) {
      host_.SelectRows(step.Rows);
    } else if (step.Type == WalkStep::Kind::Shot) {
      if (readyFile_.empty()) {
        host_.ReportError("--shot needs --ready-file");
      } else {
        host_.LogHostAction("[host] shot", {step.Text});
        shotPending_ = step.Text;
        SetTimer(window_, kTimerReady, kReadyDelayMs, nullptr);
        return;  // the walk goes on once the screenshot is taken
      }
    } else if (step.Type == WalkStep::Kind::Camera || step.Type == WalkStep::Kind::Answer) {
      waiting_ = &step;
      StartWaitingStep();
      return;  // the walk goes on once the step is done
    } else {
      RunPluginWindowStep(step);
    }
    Continue();
    return;
  }
  // Example: with three steps, next_ is 3 here, the ready timer is set and next_ becomes 4, so a
  // later kMsgStep sets nothing.
  if (!readyFile_.empty() && next_ == walk_.size()) {
    ++next_;  // once
    SetTimer(window_, kTimerReady, kReadyDelayMs, nullptr);
  }
}

void WalkRunner::RunPluginWindowStep(const WalkStep& step) {
  HWND plugin = FindPluginWindow(L"Velkaro", window_);
  std::string error;
  if (!plugin) {
    error = "the plug-in's window is not shown";
  } else if (step.Type == WalkStep::Kind::Tab) {
    host_.LogHostAction("[host] tab", {step.Text});
    error = ClickTab(plugin, step.Text);
  } else if (step.Type == WalkStep::Kind::Press) {
    host_.LogHostAction("[host] press", {step.Text, std::to_wstring(step.Rows[0])});
    error = PressButton(plugin, step.Text, step.Rows[0]);
  } else {
    // Every kind other than Tab and Press that reaches this function is handled as a combo step,
    // with Rows[0] and Rows[1].
    host_.LogHostAction("[host] combo", {std::to_wstring(step.Rows[0]), std::to_wstring(step.Rows[1])});
    error = PickComboItem(plugin, step.Rows[0], step.Rows[1]);
  }
  if (!error.empty()) {
    const char* option = step.Type == WalkStep::Kind::Tab     ? "--tab: "
                         : step.Type == WalkStep::Kind::Press ? "--press: "
                                                              : "--combo: ";
    host_.ReportError((option + error).c_str());
  }
}

void WalkRunner::StartWaitingStep() {
  waitingFirst_ = true;
  waitStarted_ = GetTickCount();
  SetTimer(window_, kTimerPoll, kPollMs, nullptr);
}

void WalkRunner::PollWaitingStep() {
  if (!waiting_) {
    KillTimer(window_, kTimerPoll);
    return;
  }
  const WalkStep& step = *waiting_;
  const bool camera = step.Type == WalkStep::Kind::Camera;
  // Read and cleared so that only the first poll of a step passes true.
  const bool first = waitingFirst_;
  waitingFirst_ = false;
  const StepPoll poll = camera ? PollCameraStep(step.Text, PluginPicture(), first) : PollAnswerStep(step.Text);
  const char* option = camera ? "--camera " : "--answer ";
  if (poll.Outcome == StepPoll::State::Waiting) {
    // The subtraction is on unsigned DWORDs, so the elapsed time stays right across the tick
    // counter's wrap.
    if (GetTickCount() - waitStarted_ < kStepTimeoutMs) return;
    host_.ReportError((option + Utf8(step.Text) + ": nothing to act on within " +
                       std::to_string(kStepTimeoutMs / 1000) + " s")
                          .c_str());
  } else if (poll.Outcome == StepPoll::State::Failed) {
    host_.ReportError((option + Utf8(step.Text) + ": " + poll.Error).c_str());
  } else {
    host_.LogHostAction(camera ? "[host] camera" : "[host] answer", poll.Args);
  }
  // Done, failed and timed-out steps all end the same way, so the walk goes on after an error too.
  KillTimer(window_, kTimerPoll);
  waiting_ = nullptr;
  Continue();
}

void WalkRunner::WatchModalWindows() {
  HWND modal = FindModalWindow();
  // What the current step waits on is its business.
  const bool awaited = modal && waiting_ &&
                       (waiting_->Type == WalkStep::Kind::Camera) == IsCameraWindow(modal);
  // A window that is awaited, new since the last tick or gone restarts the count; only the same
  // unattended window on consecutive ticks reaches kUnattendedTicks.
  if (!modal || awaited || modal != unattended_) {
    unattended_ = awaited ? nullptr : modal;
    unattendedTicks_ = 0;
    return;
  }
  if (++unattendedTicks_ < kUnattendedTicks) return;
  unattendedTicks_ = 0;
  host_.ReportError(("a window nothing answered was closed: " + Utf8(Dismiss(modal))).c_str());
}

void WalkRunner::WriteReadyFile() {
  // Not ready while a modal window is still up (the watchdog ends it).
  if (headless_ && FindModalWindow()) return;
  // The timer is killed only past the modal check, so while a modal window is up the write is
  // retried every kReadyDelayMs.
  KillTimer(window_, kTimerReady);
  // Holds the name of the screenshot the walk waits for, if any.
  const std::string name = Utf8(shotPending_);
  // CREATE_ALWAYS empties an existing file, so a name from an earlier shot never lingers.
  HANDLE ready = CreateFileW(readyFile_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
  if (ready != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    // An empty name leaves the file empty: the walk is over rather than paused for a shot.
    if (!name.empty()) WriteFile(ready, name.data(), static_cast<DWORD>(name.size()), &written, nullptr);
    CloseHandle(ready);
  }
  if (!shotPending_.empty()) SetTimer(window_, kTimerShot, kShotPollMs, nullptr);
}

void WalkRunner::Continue() { PostMessageW(window_, kMsgStep, 0, 0); }

}  // namespace devhost
