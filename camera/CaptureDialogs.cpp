/*
 * Routes the capture graph's modal dialogs through a process-wide seam pointer that starts at a
 * default object calling the system dialogs directly; tests swap it in and out.
 */
#include "CaptureDialogs.h"

#include <olectl.h>

namespace {
TCaptureDialogSeam defaultSeam;
TCaptureDialogSeam* currentSeam = &defaultSeam;
}  // namespace

HRESULT TCaptureDialogSeam::ShowPropertyFrame(HWND owner, const UnicodeString& caption,
                                              IUnknown* object, const CAUUID& pages) {
  IUnknown* objects[] = {object};
  return OleCreatePropertyFrame(owner, 0, 0, caption.c_str(), 1, objects, pages.cElems,
                                pages.pElems, 0, 0, nullptr);
}

HRESULT TCaptureDialogSeam::ShowVfwDialog(IAMVfwCaptureDialogs* dialogs, int dialog, HWND parent) {
  return dialogs->ShowDialog(dialog, parent);
}

TCaptureDialogSeam* SetCaptureDialogSeam(TCaptureDialogSeam* seam) {
  TCaptureDialogSeam* previous = currentSeam;
  currentSeam = seam ? seam : &defaultSeam;
  // The default is reported as null, so passing the result back restores it.
  return previous == &defaultSeam ? nullptr : previous;
}

TCaptureDialogSeam& CaptureDialogSeam() { return *currentSeam; }
