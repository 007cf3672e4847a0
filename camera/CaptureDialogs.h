#pragma once
// The modal dialogs of the capture graph (property frames and the device's
// own source dialog) go through one replaceable seam, so that tests record
// them instead of waiting on a window.

#include "DShowIds.h"
#include "rtl/UnicodeString.h"

class TCaptureDialogSeam {
 public:
  virtual ~TCaptureDialogSeam() = default;
  // Shows the modal property frame of object with its pages (owner, caption
  // at (0, 0), locale 0) and returns the frame's result.
  virtual HRESULT ShowPropertyFrame(HWND owner, const UnicodeString& caption, IUnknown* object,
                                    const CAUUID& pages);
  // Shows the device's dialog (VfwCaptureDialog_Source...) and returns its result.
  virtual HRESULT ShowVfwDialog(IAMVfwCaptureDialogs* dialogs, int dialog, HWND parent);
};

// Installs seam (null restores the default) and returns the previous one.
TCaptureDialogSeam* SetCaptureDialogSeam(TCaptureDialogSeam* seam);
TCaptureDialogSeam& CaptureDialogSeam();
