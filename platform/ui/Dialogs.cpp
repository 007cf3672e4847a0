#include "ui/Dialogs.h"

#include <windows.h>

#include "ui/Application.h"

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
  return MessageBoxW(GetActiveWindow(), request.Text.c_str(), request.Caption.c_str(),
                     ButtonStyle(request.Buttons) | IconStyle(request.Type) | MB_TASKMODAL);
}

TModalSeam* SetModalSeam(TModalSeam* seam) {
  TModalSeam* previous = currentSeam;
  currentSeam = seam ? seam : &defaultSeam;
  return previous == &defaultSeam ? nullptr : previous;
}

TModalSeam& ModalSeam() { return *currentSeam; }

void ShowMessage(const UnicodeString& text) {
  ModalSeam().ShowMessageBox({Application->Title(), text, mtCustom, mbOK});
}

int MessageDlg(const UnicodeString& text, TMsgDlgType type, TMsgDlgButtons buttons) {
  static const wchar_t* const captions[] = {L"Warning", L"Error", L"Information", L"Confirm", L""};
  const UnicodeString caption = type == mtCustom ? Application->Title() : captions[type];
  return ModalSeam().ShowMessageBox({caption, text, type, buttons});
}
