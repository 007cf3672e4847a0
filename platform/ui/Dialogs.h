#pragma once
// Message boxes. Every modal box goes through the modal seam, so a test can
// script the answer and record the text instead of waiting on a window.

#include <windows.h>

#include "rtl/UnicodeString.h"

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn : unsigned {
  mbYes = 1u << 0,
  mbNo = 1u << 1,
  mbOK = 1u << 2,
  mbCancel = 1u << 3,
  mbAbort = 1u << 4,
  mbRetry = 1u << 5,
  mbIgnore = 1u << 6,
};
using TMsgDlgButtons = unsigned;

// Results of a modal box or form.
enum TModalResult : int {
  mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7,
};

struct TMessageRequest {
  UnicodeString Caption;
  UnicodeString Text;
  TMsgDlgType Type = mtCustom;
  TMsgDlgButtons Buttons = mbOK;
};

// What an open-file dialog asks. Filter pairs descriptions and patterns
// with "|" ("Archivos PDF|*.pdf|Todos los archivos|*.*"); FilterIndex
// counts the pairs from 1.
struct TOpenFileRequest {
  UnicodeString Title;
  UnicodeString Filter;
  int FilterIndex = 1;
  UnicodeString InitialDir;
  UnicodeString DefaultExt;
  // In: the name proposed; out: the full path chosen.
  UnicodeString FileName;
  // Only names of existing files are accepted.
  bool FileMustExist = false;
};

// What a save-file dialog asks: the fields above (FileMustExist included),
// and whether choosing an existing file asks the user to confirm first.
struct TSaveFileRequest : TOpenFileRequest {
  bool OverwritePrompt = false;
};

// The one place where modal boxes are shown. The default shows Win32
// boxes; tests install their own. Callers use the Run... functions: each
// takes the window active at the call as the box's owner (when none of the
// thread's is, the window the application names: TApplication::ModalOwner)
// and runs the box inside a modal scope (see ui/ModalScope.h) that
// disables the thread's other windows and leaves the owner to the box,
// which disables it while open and enables it again before it goes. When
// the modal loops are ended meanwhile (EndModalLoops) the box is cancelled
// and the Run... function raises EAbort instead of answering; while they
// are being ended it raises EAbort at once.
class TModalSeam {
 public:
  virtual ~TModalSeam() = default;
  // Returns the TModalResult pressed.
  int RunMessageBox(const TMessageRequest& request);
  // True (and request.FileName set) when the user chose a file, false when
  // cancelled.
  bool RunOpenFile(TOpenFileRequest& request);
  bool RunSaveFile(TSaveFileRequest& request);

 protected:
  // What a seam implements: show the box or dialog, answer as above.
  virtual int ShowMessageBox(const TMessageRequest& request);
  virtual bool OpenFile(TOpenFileRequest& request);
  virtual bool SaveFile(TSaveFileRequest& request);

  // While one of those runs: the owner of its box (null when no window of
  // the thread was active), the one window of the thread that the scope
  // left enabled.
  HWND Owner() const { return owner_; }

 private:
  class TRun;
  HWND owner_ = nullptr;
};

// Installs seam (null restores the default) and returns the previous one.
TModalSeam* SetModalSeam(TModalSeam* seam);
TModalSeam& ModalSeam();

// A plain box with the application's title and an OK button.
void ShowMessage(const UnicodeString& text);

// A box of the given type and buttons; returns the TModalResult pressed.
int MessageDlg(const UnicodeString& text, TMsgDlgType type, TMsgDlgButtons buttons);
