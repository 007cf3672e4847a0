#pragma once
// Keyboard navigation for a form whose messages come through a message
// loop that is not ours (a host application's, which knows nothing of the
// dialog manager). While a TDialogKeys lives, a message hook of this thread
// hands every keyboard message aimed at the form or one of its descendants
// to IsDialogMessage: Tab and Shift+Tab move the focus through the tab
// stops (into panels, scroll boxes and pages), the arrow keys move within
// a group of buttons, Enter presses the focused button. A message it took
// reaches the host's loop as WM_NULL, so it is not handled twice.
//
// Make and destroy it on the form's thread, while the form exists (the
// form may get and lose its window meanwhile).

#include <windows.h>

class TForm;

// The hook procedure: an entry of the library (ui/Boundary.h) around
// DialogKeysHookBody.
extern "C" LRESULT CALLBACK DialogKeysHook(int code, WPARAM wParam, LPARAM lParam);
extern "C" LRESULT CALLBACK DialogKeysHookBody(int code, WPARAM wParam, LPARAM lParam);

class TDialogKeys {
 public:
  // Installs the hook; raises Exception when the system refuses it.
  explicit TDialogKeys(TForm& form);
  // Removes the hook.
  ~TDialogKeys();
  TDialogKeys(const TDialogKeys&) = delete;
  TDialogKeys& operator=(const TDialogKeys&) = delete;

  // Gives msg to the dialog manager when it is a key for the form.
  bool Take(MSG& msg);

 private:

  TForm& form_;
  HHOOK hook_ = nullptr;
};
