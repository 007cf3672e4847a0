/*
 * Finds this process's visible message boxes and camera window among the top-level windows and
 * drives them by posting clicks and commands, which PressButton, the two poll functions and
 * Dismiss build on. Each call returns at once: clicks are posted, not sent, so the modal loop that
 * receives them keeps running and the caller polls again later. PollCameraStep keeps what it saw
 * in function statics that its first poll resets, so only one camera step can be under way at a
 * time.
 */
#include "devhost/ModalSteps.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "devhost/PluginWindowSteps.h"

namespace devhost {

namespace {

// Text longer than the 1023-character buffer comes back cut short.
std::wstring TextOf(HWND window) {
  wchar_t text[1024] = {};
  GetWindowTextW(window, text, 1024);
  return text;
}

// Limits the searches to this process, so windows of other programs with the same caption or class
// are never touched.
bool OwnProcess(HWND window) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  return process == GetCurrentProcessId();
}

// Visible buttons inside root with this caption, highest on screen first.
std::vector<HWND> ButtonsCaptioned(HWND root, const std::wstring& caption) {
  // Each button is kept with its screen rectangle so the order can be taken from where it sits
  // rather than from the order of enumeration.
  std::vector<std::pair<RECT, HWND>> found;
  for (HWND button : Descendants(root, L"BUTTON")) {
    if (!IsWindowVisible(button) || TextOf(button) != caption) continue;
    RECT r{};
    GetWindowRect(button, &r);
    found.push_back({r, button});
  }
  // Sorts by top edge, then left edge: buttons at (top 100, left 50) and (top 100, left 10) come
  // out left 10 first, and a button at top 40 comes before both.
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    return a.first.top != b.first.top ? a.first.top < b.first.top : a.first.left < b.first.left;
  });
  std::vector<HWND> buttons;
  for (const auto& entry : found) buttons.push_back(entry.second);
  return buttons;
}

// Posts a click to the button when it is enabled.
bool ClickIfEnabled(HWND button) {
  // A disabled button would ignore the click, so it counts as a failure here rather than as a
  // click that silently did nothing.
  if (!button || !IsWindowEnabled(button)) return false;
  return PostMessageW(button, BM_CLICK, 0, 0) != FALSE;
}

// When several buttons share the caption, the highest on screen is taken; null when there is none,
// which ClickIfEnabled then turns into false.
HWND CameraButton(HWND camera, const wchar_t* caption) {
  const std::vector<HWND> buttons = ButtonsCaptioned(camera, caption);
  return buttons.empty() ? nullptr : buttons.front();
}

// State shared with the FindTop callback through the LPARAM of EnumWindows.
struct TopSearch {
  bool Camera = false;  // else a dialog box
  HWND Found = nullptr;
};

// rfind at position 0 tests for a prefix, so both the accented and the unaccented spelling of the
// caption match, with any text after it.
bool IsCameraCaption(const std::wstring& text) {
  return text.rfind(L"C\u00e1mara", 0) == 0 || text.rfind(L"Camara", 0) == 0;
}

// "#32770" is the system class of dialog boxes, which covers message boxes and common dialogs
// alike.
bool IsDialog(HWND window) {
  wchar_t name[16] = {};
  GetClassNameW(window, name, 16);
  return std::wstring(name) == L"#32770";
}

// Returning FALSE on the first match ends the enumeration, so Found holds the first matching
// window EnumWindows hands over.
BOOL CALLBACK FindTop(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<TopSearch*>(data);
  if (!IsWindowVisible(window) || !OwnProcess(window)) return TRUE;
  if (search->Camera ? IsCameraCaption(TextOf(window)) : IsDialog(window)) {
    search->Found = window;
    return FALSE;
  }
  return TRUE;
}

HWND FindTopWindow(bool camera) {
  TopSearch search{camera, nullptr};
  EnumWindows(FindTop, reinterpret_cast<LPARAM>(&search));
  return search.Found;
}

// A message box's text: its longest static text (the other static is the icon).
std::wstring BoxText(HWND box) {
  // The longest static wins; an empty box gives an empty string.
  std::wstring text;
  for (HWND label : Descendants(box, L"STATIC")) {
    const std::wstring candidate = TextOf(label);
    if (candidate.size() > text.size()) text = candidate;
  }
  return text;
}

// The answer names a step may use, each paired with the control id a message box gives that
// button.
const std::pair<const wchar_t*, int> kAnswers[] = {{L"OK", IDOK}, {L"Yes", IDYES}, {L"No", IDNO}, {L"Cancel", IDCANCEL}};

// Posts the WM_COMMAND the button itself would send its box, and fails when the box has no control
// with that id.
bool Answer(HWND box, int id) {
  HWND button = GetDlgItem(box, id);
  if (!button) return false;
  return PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button)) != FALSE;
}

// The last write of a file, 0 when there is none or it is empty.
ULONGLONG PictureStamp(const std::wstring& path) {
  // A missing file gives 0, the same as an empty one, so a file the camera has created but not yet
  // filled does not count as a picture.
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  if (data.nFileSizeLow == 0 && data.nFileSizeHigh == 0) return 0;
  // Joins the two halves of the FILETIME into one 64-bit value, so two writes compare as a single
  // number.
  return (static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

StepPoll Done(std::vector<std::wstring> args) { return {StepPoll::State::Done, {}, std::move(args)}; }
StepPoll Waiting() { return {}; }

}  // namespace

// n is 1-based in the order ButtonsCaptioned gives; with two matching buttons, n = 3 yields an
// error ending "(2 shown)".
std::string PressButton(HWND root, const std::wstring& caption, int n) {
  const std::vector<HWND> buttons = ButtonsCaptioned(root, caption);
  if (n < 1 || n > static_cast<int>(buttons.size())) {
    return "there is no visible button \"" + Narrow(caption) + "\" number " + std::to_string(n) + " (" +
           std::to_string(buttons.size()) + " shown)";
  }
  if (!ClickIfEnabled(buttons[static_cast<std::size_t>(n - 1)])) {
    return "the button \"" + Narrow(caption) + "\" is disabled";
  }
  return {};
}

// Returns Waiting until the action is done; every click is posted, so its effect is only seen by a
// later poll.
StepPoll PollCameraStep(const std::wstring& action, const std::wstring& picture, bool first) {
  // What a step saw before this poll; one step runs at a time.
  static ULONGLONG pictureBefore = 0;  // the picture file when the step began
  static bool cameraSeen = false;
  // The first poll records the picture file's stamp and forgets any earlier camera window, so a
  // save needs a write made after the step began.
  if (first) {
    pictureBefore = PictureStamp(picture);
    cameraSeen = false;
  }
  HWND camera = FindTopWindow(true);
  // Example: poll 1 finds the window, clicks "Parar" or posts WM_CLOSE and sets cameraSeen; poll 2
  // finds no window and returns Done.
  if (action == L"close") {
    // Waits for the window to come, then until it has gone.
    if (!camera) return cameraSeen ? Done({action}) : Waiting();
    cameraSeen = true;
    if (!ClickIfEnabled(CameraButton(camera, L"Parar"))) PostMessageW(camera, WM_CLOSE, 0, 0);
    return Waiting();
  }
  if (!camera) return Waiting();
  if (action == L"start") {
    const std::vector<HWND> lists = Descendants(camera, L"COMBOBOX");
    // Starting is held back until the first combo box holds at least one row.
    if (lists.empty() || SendMessageW(lists.front(), CB_GETCOUNT, 0, 0) <= 0) return Waiting();
    return ClickIfEnabled(CameraButton(camera, L"Iniciar")) ? Done({action}) : Waiting();
  }
  if (action == L"stop") return ClickIfEnabled(CameraButton(camera, L"Parar")) ? Done({action}) : Waiting();
  // save: a picture the camera wrote since the step began. A click before
  // the capture's first picture gets a box that says so: answered, and the
  // step clicks again.
  const ULONGLONG now = PictureStamp(picture);
  // Example: no file when the step began (stamp 0); once the camera writes it, now is non-zero and
  // differs, so the step is done.
  if (now != 0 && now != pictureBefore) return Done({action});
  // A dialog box standing over the camera is answered only when its text is the known no-image
  // notice; any other box is left for the watchdog.
  if (HWND box = FindTopWindow(false)) {
    const std::wstring text = BoxText(box);
    if (text.starts_with(std::wstring_view(L"Todav\u00eda no ha llegado ninguna imagen"))) Answer(box, IDOK);
    return Waiting();
  }
  // No picture and no box yet: clicks Save again, so the click is repeated on every poll until a
  // picture arrives or the step times out.
  ClickIfEnabled(CameraButton(camera, L"Guardar imagen actual"));
  return Waiting();
}

// Waits only for a box to appear; once there, an unknown answer name or a box without that button
// fails the step instead of waiting.
StepPoll PollAnswerStep(const std::wstring& answer) {
  HWND box = FindTopWindow(false);
  if (!box) return Waiting();
  const auto known = std::find_if(std::begin(kAnswers), std::end(kAnswers), [&](const auto& a) { return answer == a.first; });
  const std::wstring text = BoxText(box);
  if (known == std::end(kAnswers) || !Answer(box, known->second)) {
    return {StepPoll::State::Failed, "the box \"" + Narrow(text) + "\" has no button " + Narrow(answer), {}};
  }
  return Done({text, answer});
}

HWND FindModalWindow() {
  // A dialog box is looked for before the camera window, so a box the camera has raised is found
  // ahead of the camera itself.
  HWND box = FindTopWindow(false);
  return box ? box : FindTopWindow(true);
}

bool IsCameraWindow(HWND window) { return window && !IsDialog(window) && IsCameraCaption(TextOf(window)); }

// Tries No, then Cancel, then OK; Answer fails for an id the box lacks, so only the first one
// present is posted.
std::wstring Dismiss(HWND window) {
  if (IsDialog(window)) {
    for (const int id : {IDNO, IDCANCEL, IDOK})
      if (Answer(window, id)) break;
    // The post is only queued, so the box still exists and its text can be read here for the log.
    const std::wstring text = BoxText(window);
    return text.empty() ? TextOf(window) : text;
  }
  if (!ClickIfEnabled(CameraButton(window, L"Parar"))) PostMessageW(window, WM_CLOSE, 0, 0);
  return TextOf(window);
}

}  // namespace devhost
