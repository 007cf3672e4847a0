#pragma once
// Drives the camera window of the real Vistelo.dll from the test program,
// with no human and no real dialog:
//  - VisteloLibrary loads the DLL that lies next to the test program and
//    replaces its import of MessageBoxW by a recorder that answers OK (the
//    window's boxes are shown by the DLL's own copy of the form library);
//  - WindowScript runs a call that shows the window modally, with a thread
//    timer whose procedure the window's own modal loop dispatches: every
//    25 ms it runs the current step against the camera window (a step may
//    ask for a quiet time: no tick, no input at all, for so long).

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ImportHook.h"

struct RecordedBox {
  std::wstring Text;
  std::wstring Caption;
  UINT Type = 0;
  // The camera window's caption at the moment the box was asked for.
  std::wstring WindowCaption;
};

// The recorder that answers the DLL's boxes with OK (VisteloLibrary::Boxes);
// a test that lets the plug-in load the DLL hooks the DLL's import with it.
int WINAPI RecordMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

class VisteloLibrary {
 public:
  // Loads Vistelo.dll from the test program's folder and hooks its boxes.
  VisteloLibrary();
  ~VisteloLibrary();
  VisteloLibrary(const VisteloLibrary&) = delete;
  VisteloLibrary& operator=(const VisteloLibrary&) = delete;

  bool Ready() const { return module_ && version_ && show_ && hook_ && hook_->Installed(); }
  HMODULE Module() const { return module_; }
  int VersionCamara() const { return version_(); }
  unsigned char MuestraCamara(const char* path) const { return show_(path); }

  // Every box the DLL asked for since the last Clear.
  static std::vector<RecordedBox>& Boxes();

 private:
  HMODULE module_ = nullptr;
  int (*version_)() = nullptr;
  unsigned char (*show_)(const char*) = nullptr;
  std::unique_ptr<ImportHook> hook_;
};

// The visible camera window of this thread (caption "Cámara" or
// "Camara..."), or null.
HWND FindCameraWindow();
// The child window (at any depth) whose text is text, or the combo box
// when text is null.
HWND FindChild(HWND window, const wchar_t* text);
std::wstring WindowText(HWND window);

class WindowScript {
 public:
  // A step runs on every tick until it returns true; then the next one
  // starts. window is the camera window (null while there is none).
  using Step = std::function<bool(HWND window)>;
  void Add(std::string what, Step step) { steps_.push_back({std::move(what), std::move(step)}); }

  // Runs call with the steps ticking. A step that takes longer than
  // stepTimeoutMs is a failure: the window is then stopped and closed so
  // that call returns.
  void Run(const std::function<void()>& call, DWORD stepTimeoutMs = 20000);

  // From a step: the next tick comes after ms, so that nothing at all
  // reaches the window's loop meanwhile; then the ticks go on as before.
  void Quiet(DWORD ms);

  bool AllStepsDone() const { return next_ == steps_.size(); }
  const std::vector<std::string>& Failures() const { return failures_; }

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
  void OnTick(UINT_PTR timer);

  struct Entry {
    std::string what;
    Step step;
  };
  std::vector<Entry> steps_;
  size_t next_ = 0;
  UINT_PTR timer_ = 0;
  bool quiet_ = false;
  DWORD stepStarted_ = 0;
  DWORD timeout_ = 0;
  bool rescuing_ = false;
  bool inTick_ = false;
  std::vector<std::string> failures_;
};

// Common steps.
// The window is up with its device list filled and Start enabled.
bool WindowReady(HWND window);
// Clicks the enabled button with that caption; false while it is disabled.
bool ClickWhenEnabled(HWND window, const wchar_t* caption);
// Asks the window to close, as its title bar's close box does; always true.
bool PostClose(HWND window);
// What the window says to a save before the capture's first picture.
extern const wchar_t* const kSinImagen;
// Clicks "Guardar imagen actual"; false (and the box forgotten) while the
// window says it has no picture yet.
bool SaveOnceThereIsAPicture(HWND window);
