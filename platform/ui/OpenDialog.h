#pragma once
// The open-file dialog component. Execute goes through the modal seam.

#include "ui/Classes.h"
#include "ui/Dialogs.h"

enum TOpenOption : unsigned { ofFileMustExist = 1, ofOverwritePrompt = 2 };
using TOpenOptions = unsigned;

class TOpenDialog : public TComponent {
 public:
  explicit TOpenDialog(TComponent* owner) : TComponent(owner) {}

  UnicodeString Filter;
  int FilterIndex = 1;
  UnicodeString FileName;
  UnicodeString InitialDir;
  UnicodeString Title;
  UnicodeString DefaultExt;
  TOpenOptions Options = 0;

  // Shows the dialog; true (FileName then holds the chosen path) unless
  // the user cancelled.
  virtual bool Execute();

 protected:
  // The dialog's fields as a request, and the user's answer back.
  void FillRequest(TOpenFileRequest& request) const;
  void TakeAnswer(const TOpenFileRequest& request);
};
