#include "ui/Dialogs.h"

#include <windows.h>
#include <commdlg.h>

#include <algorithm>
#include <vector>

#include "ui/Application.h"
#include "ui/ModalScope.h"

namespace {

TModalSeam defaultSeam;
TModalSeam* currentSeam = &defaultSeam;

UINT ButtonStyle(TMsgDlgButtons buttons) {
  if ((buttons & mbYes) && (buttons & mbNo)) return (buttons & mbCancel) ? MB_YESNOCANCEL : MB_YESNO;
  if ((buttons & mbOK) && (buttons & mbCancel)) return MB_OKCANCEL;
  if ((buttons & mbRetry) && (buttons & mbCancel)) return MB_RETRYCANCEL;
  if (buttons & mbAbort) return MB_ABORTRETRYIGNORE;
  return MB_OK;
}

UINT IconStyle(TMsgDlgType type) {
  switch (type) {
    case mtWarning: return MB_ICONWARNING;
    case mtError: return MB_ICONERROR;
    case mtInformation: return MB_ICONINFORMATION;
    case mtConfirmation: return MB_ICONQUESTION;
    case mtCustom: return 0;
  }
  return 0;
}

}  // namespace

int TModalSeam::ShowMessageBox(const TMessageRequest& request) {
  // IDOK..IDNO have the values of mrOk..mrNo.
  return MessageBoxW(Owner(), request.Text.c_str(), request.Caption.c_str(),
                     ButtonStyle(request.Buttons) | IconStyle(request.Type) | MB_TASKMODAL);
}

namespace {

// Shows the open or save dialog for request with the given extra flags.
bool ShowFileDialog(HWND owner, TOpenFileRequest& request, DWORD flags, BOOL(WINAPI* show)(OPENFILENAMEW*)) {
  // "a|b|c|d" becomes "a\0b\0c\0d\0\0", as the dialog wants it.
  std::vector<wchar_t> filter(request.Filter.begin(), request.Filter.end());
  for (wchar_t& c : filter)
    if (c == L'|') c = L'\0';
  filter.push_back(L'\0');
  filter.push_back(L'\0');
  std::vector<wchar_t> file(32768, L'\0');
  request.FileName.copy(file.data(), std::min(request.FileName.size(), file.size() - 1));
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = request.Filter.empty() ? nullptr : filter.data();
  ofn.nFilterIndex = static_cast<DWORD>(request.FilterIndex);
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.lpstrInitialDir = request.InitialDir.empty() ? nullptr : request.InitialDir.c_str();
  ofn.lpstrTitle = request.Title.empty() ? nullptr : request.Title.c_str();
  ofn.lpstrDefExt = request.DefaultExt.empty() ? nullptr : request.DefaultExt.c_str();
  ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR |
              (request.FileMustExist ? OFN_FILEMUSTEXIST : 0) | flags;
  if (!show(&ofn)) return false;
  request.FileName = file.data();
  request.FilterIndex = static_cast<int>(ofn.nFilterIndex);
  return true;
}

}  // namespace

bool TModalSeam::OpenFile(TOpenFileRequest& request) {
  return ShowFileDialog(Owner(), request, 0, GetOpenFileNameW);
}

bool TModalSeam::SaveFile(TSaveFileRequest& request) {
  return ShowFileDialog(Owner(), request, request.OverwritePrompt ? OFN_OVERWRITEPROMPT : 0, GetSaveFileNameW);
}

namespace {

// The window active on the thread, else the one the application names.
HWND BoxOwner() {
  if (HWND active = GetActiveWindow()) return active;
  return Application->ModalOwner ? Application->ModalOwner() : nullptr;
}

}  // namespace

// One Run... call: its owner, decided once, and its modal scope. A box
// shown while another is open (from the other's message loop) has its own
// owner; the other's is back when it has gone.
class TModalSeam::TRun {
 public:
  explicit TRun(TModalSeam& seam, HWND owner = BoxOwner()) : seam_(seam), outer_(seam.owner_), scope_(owner) {
    seam_.owner_ = owner;
  }
  ~TRun() { seam_.owner_ = outer_; }
  TRun(const TRun&) = delete;
  TRun& operator=(const TRun&) = delete;

  // The box has gone: EAbort when the modal loops were ended meanwhile
  // (its answer is then no answer).
  void Close() { scope_.Close(); }

 private:
  TModalSeam& seam_;
  HWND outer_;
  TModalScope scope_;
};

int TModalSeam::RunMessageBox(const TMessageRequest& request) {
  TRun run(*this);
  const int answer = ShowMessageBox(request);
  run.Close();
  return answer;
}

bool TModalSeam::RunOpenFile(TOpenFileRequest& request) {
  TRun run(*this);
  const bool chosen = OpenFile(request);
  run.Close();
  return chosen;
}

bool TModalSeam::RunSaveFile(TSaveFileRequest& request) {
  TRun run(*this);
  const bool chosen = SaveFile(request);
  run.Close();
  return chosen;
}

TModalSeam* SetModalSeam(TModalSeam* seam) {
  TModalSeam* previous = currentSeam;
  currentSeam = seam ? seam : &defaultSeam;
  return previous == &defaultSeam ? nullptr : previous;
}

TModalSeam& ModalSeam() { return *currentSeam; }

void ShowMessage(const UnicodeString& text) {
  ModalSeam().RunMessageBox({Application->Title(), text, mtCustom, mbOK});
}

int MessageDlg(const UnicodeString& text, TMsgDlgType type, TMsgDlgButtons buttons) {
  static const wchar_t* const captions[] = {L"Warning", L"Error", L"Information", L"Confirm", L""};
  const UnicodeString caption = type == mtCustom ? Application->Title() : captions[type];
  return ModalSeam().RunMessageBox({caption, text, type, buttons});
}
