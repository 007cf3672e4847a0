#pragma once
// Walk steps that meet modal windows: pressing a button of the plug-in's
// window (which may open the camera window or a message box), driving the
// camera window and answering message boxes. A press only posts the click,
// so the walk goes on inside the modal loop the click starts; the other
// steps are polled by a timer until their window is there.

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace devhost {

// Posts a click to the n-th (1 = highest on screen, ties left to right)
// visible, enabled button whose caption is caption inside root. Empty
// result on success, else what went wrong.
std::string PressButton(HWND root, const std::wstring& caption, int n);

// One poll of a step that waits on a modal window.
struct StepPoll {
  enum class State { Waiting, Done, Failed };
  State Outcome = State::Waiting;
  std::string Error;               // Failed: what went wrong
  std::vector<std::wstring> Args;  // Done: what the host's log line shows
};

// A camera step ("start", "save", "stop" or "close") on the camera window
// of this process. start: Start once the device list is filled; save:
// Save until a new picture lies in picture (the file the plug-in gave the
// camera), clicking again while the camera has no frame yet; stop: Stop;
// close: Stop when running, then close the window and wait until it is
// gone. first is true on the first poll of the step.
StepPoll PollCameraStep(const std::wstring& action, const std::wstring& picture, bool first);

// Answers the message box of this process with the button named answer
// ("OK", "Yes", "No" or "Cancel"); Args are its text and the answer.
StepPoll PollAnswerStep(const std::wstring& answer);

// A visible dialog box of this process (a message box or a common dialog)
// or the camera window, which nothing will answer in a scripted run.
HWND FindModalWindow();

// Whether window is the camera window (not a dialog box).
bool IsCameraWindow(HWND window);

// Ends the window found by FindModalWindow as harmlessly as it can: a box
// gets No, Cancel or OK (the first it has), the camera window is stopped
// and closed. Returns its text (caption of a camera window) for the log.
std::wstring Dismiss(HWND window);

}  // namespace devhost
