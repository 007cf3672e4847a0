/*
 * Drives the DLL's camera window from the test thread with no human input. VisteloLibrary loads
 * the DLL and redirects its MessageBoxW import to RecordMessageBox, which appends each box to the
 * shared Boxes() list instead of showing it. WindowScript::Run starts a thread timer, publishes
 * itself in a static pointer and makes the blocking call. The window's own modal loop dispatches
 * that timer, and OnTick runs the current step against the camera window, which it finds by
 * caption. A step that outlasts the timeout is recorded as a failure and switches the script to
 * rescue, which stops and closes the window so the call returns.
 */
#include "VisteloDriver.h"

#include "ScratchFolder.h"

// Null text or caption become empty strings, and the camera caption is read at call time, so a box
// raised with no visible camera window records an empty caption.
int WINAPI RecordMessageBox(HWND, LPCWSTR text, LPCWSTR caption, UINT type) {
  HWND camera = FindCameraWindow();
  VisteloLibrary::Boxes().push_back(
      {text ? text : L"", caption ? caption : L"", type, camera ? WindowText(camera) : std::wstring()});
  // Every box is answered as OK, so the DLL continues as if the user had dismissed it.
  return IDOK;
}

namespace {

// Tick is a static timer procedure with no user data, so it reaches the script only through this
// pointer; Run saves and restores the previous value.
WindowScript* running = nullptr;

template <typename Function>
Function Export(HMODULE module, const char* name) {
  // A missing export gives null here, which Ready() then reports as false.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

BOOL CALLBACK FindCamera(HWND hwnd, LPARAM found) {
  if (!IsWindowVisible(hwnd)) return TRUE;
  const std::wstring text = WindowText(hwnd);
  // rfind at position 0 is a prefix test, so "Camara  [No hay dispositivos de video]" matches as
  // well.
  if (text.rfind(L"C\u00e1mara", 0) == 0 || text.rfind(L"Camara", 0) == 0) {
    *reinterpret_cast<HWND*>(found) = hwnd;
    return FALSE;
  }
  return TRUE;
}

struct ChildSearch {
  const wchar_t* text;
  HWND found;
};

BOOL CALLBACK FindOneChild(HWND hwnd, LPARAM data) {
  auto* search = reinterpret_cast<ChildSearch*>(data);
  bool match = false;
  if (search->text) {
    match = WindowText(hwnd) == search->text;
  } else {
    // The form library's classes are named after the system's ("x.COMBOBOX").
    wchar_t name[64] = {};
    const int length = GetClassNameW(hwnd, name, 64);
    // Matches a class name ending in "ComboBox" in any case: for "x.COMBOBOX" (10 chars) it
    // compares name+2, "COMBOBOX", and matches; names shorter than 8 never match.
    match = length >= 8 && lstrcmpiW(name + length - 8, L"ComboBox") == 0;
  }
  if (!match) return TRUE;
  search->found = hwnd;
  return FALSE;
}

BOOL CALLBACK DescribeChild(HWND hwnd, LPARAM data) {
  wchar_t name[64] = {};
  GetClassNameW(hwnd, name, 64);
  auto* out = reinterpret_cast<std::wstring*>(data);
  *out += L" [" + std::wstring(name) + L" \"" + WindowText(hwnd) + L"\"" +
          (IsWindowVisible(hwnd) ? L"" : L" hidden") + (IsWindowEnabled(hwnd) ? L"" : L" disabled") + L"]";
  return TRUE;
}

// The window and its children, for a failure message.
std::string Describe(HWND window) {
  if (!window) return "no camera window";
  std::wstring text = L"\"" + WindowText(window) + L"\":";
  EnumChildWindows(window, DescribeChild, reinterpret_cast<LPARAM>(&text));
  std::string narrow;
  // Non-ASCII characters become '?', so "Cámara" appears as "C?mara" in the failure text.
  for (wchar_t c : text) narrow += c < 128 ? static_cast<char>(c) : '?';
  return narrow;
}

}  // namespace

std::vector<RecordedBox>& VisteloLibrary::Boxes() {
  // A function-local static shared by every library instance and test; only callers clear it.
  static std::vector<RecordedBox> boxes;
  return boxes;
}

VisteloLibrary::VisteloLibrary() {
  module_ = LoadLibraryW((ExecutableFolder() + L"\\Vistelo.dll").c_str());
  // When the load fails, every member stays null and Ready() is false; VersionCamara and
  // MuestraCamara must then not be called.
  if (!module_) return;
  version_ = Export<int (*)()>(module_, "VersionCamara");
  show_ = Export<unsigned char (*)(const char*)>(module_, "MuestraCamara");
  hook_ = std::make_unique<ImportHook>(module_, "user32.dll", "MessageBoxW",
                                       reinterpret_cast<const void*>(&RecordMessageBox));
}

VisteloLibrary::~VisteloLibrary() {
  // The hook patches this module's import table, so it is removed before the module is freed.
  hook_.reset();
  if (module_) FreeLibrary(module_);
}

std::wstring WindowText(HWND window) {
  wchar_t text[512] = {};
  // Text longer than 511 characters is cut off; if the call fails, the zeroed buffer gives an
  // empty string.
  GetWindowTextW(window, text, 512);
  return text;
}

HWND FindCameraWindow() {
  HWND found = nullptr;
  // Searches only this thread's windows, which is where the DLL's modal window lives during the
  // call.
  EnumThreadWindows(GetCurrentThreadId(), FindCamera, reinterpret_cast<LPARAM>(&found));
  return found;
}

HWND FindChild(HWND window, const wchar_t* text) {
  ChildSearch search{text, nullptr};
  if (window) EnumChildWindows(window, FindOneChild, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

bool WindowReady(HWND window) {
  HWND start = FindChild(window, L"Iniciar");
  HWND combo = FindChild(window, nullptr);
  return start && combo && IsWindowEnabled(start) && SendMessageW(combo, CB_GETCOUNT, 0, 0) > 0;
}

const wchar_t* const kSinImagen =
    L"Todav\u00eda no ha llegado ninguna imagen de la c\u00e1mara: no se ha guardado nada.\n"
    L"Espere a ver la imagen y vuelva a guardar.";

bool SaveOnceThereIsAPicture(HWND window) {
  // The count taken before the click tells a box raised by this click apart from earlier ones.
  const size_t boxes = VisteloLibrary::Boxes().size();
  if (!ClickWhenEnabled(window, L"Guardar imagen actual")) return false;
  // BM_CLICK is sent synchronously, so the click's box is already recorded here. The no-picture
  // box is dropped so later counts ignore it, and the step retries on the next tick.
  if (VisteloLibrary::Boxes().size() > boxes && VisteloLibrary::Boxes().back().Text == kSinImagen) {
    VisteloLibrary::Boxes().pop_back();
    return false;
  }
  return true;
}

bool PostClose(HWND window) {
  PostMessageW(window, WM_CLOSE, 0, 0);
  // Returns true at once, so the script never waits on this step.
  return true;
}

bool ClickWhenEnabled(HWND window, const wchar_t* caption) {
  HWND button = FindChild(window, caption);
  if (!button || !IsWindowEnabled(button)) return false;
  SendMessageW(button, BM_CLICK, 0, 0);
  return true;
}

void WindowScript::Run(const std::function<void()>& call, DWORD stepTimeoutMs) {
  next_ = 0;
  rescuing_ = false;
  timeout_ = stepTimeoutMs;
  stepStarted_ = GetTickCount();
  failures_.clear();
  quiet_ = false;
  WindowScript* previous = running;
  running = this;
  // A thread timer with no window fires only while a loop on this thread dispatches messages,
  // which the DLL's modal window does during call.
  timer_ = SetTimer(nullptr, 0, 25, &WindowScript::Tick);
  // With no timer no step ever runs, but call still runs and must return by itself.
  if (!timer_) failures_.push_back("no timer");
  call();
  if (timer_) KillTimer(nullptr, timer_);
  timer_ = 0;
  running = previous;
  // Ticks already queued must not reach a script that has ended.
  MSG msg;
  // Removes every pending WM_TIMER of this thread, not only this script's.
  while (PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) {
  }
}

void WindowScript::Quiet(DWORD ms) {
  if (timer_) KillTimer(nullptr, timer_);
  // Replaces the 25 ms timer. For example, with Quiet(4000) the next tick comes after about 4 s;
  // OnTick then restores 25 ms and restarts the step clock, so the quiet time does not count
  // toward the timeout.
  timer_ = SetTimer(nullptr, 0, ms, &WindowScript::Tick);
  quiet_ = true;
}

void CALLBACK WindowScript::Tick(HWND, UINT, UINT_PTR id, DWORD) {
  if (running) running->OnTick(id);
}

void WindowScript::OnTick(UINT_PTR timer) {
  // A step may run a message loop (a click that starts the camera does):
  // ticks dispatched meanwhile wait for the step to finish.
  if (inTick_) return;
  if (quiet_) {
    // A tick of the timer before the quiet time, already on its way, does
    // not end it.
    if (timer != timer_) return;
    quiet_ = false;
    KillTimer(nullptr, timer_);
    timer_ = SetTimer(nullptr, 0, 25, &WindowScript::Tick);
    stepStarted_ = GetTickCount();
  }
  inTick_ = true;
  HWND window = FindCameraWindow();
  if (rescuing_) {
    // Stop a running capture, then ask the window to close until it goes.
    if (window && !ClickWhenEnabled(window, L"Parar")) PostMessageW(window, WM_CLOSE, 0, 0);
  } else if (next_ < steps_.size()) {
    if (steps_[next_].step(window)) {
      ++next_;
      stepStarted_ = GetTickCount();
    } else if (GetTickCount() - stepStarted_ > timeout_) {
      failures_.push_back("step timed out: " + steps_[next_].what + "; " + Describe(window));
      rescuing_ = true;
    }
  } else if (window && GetTickCount() - stepStarted_ > timeout_) {
    failures_.push_back("the window stayed open after the last step");
    rescuing_ = true;
  }
  inTick_ = false;
}
