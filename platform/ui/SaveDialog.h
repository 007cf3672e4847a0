#pragma once
// The save-file dialog component. Execute goes through the modal seam;
// with ofOverwritePrompt the dialog asks before an existing file is chosen.

#include "ui/OpenDialog.h"

class TSaveDialog : public TOpenDialog {
 public:
  explicit TSaveDialog(TComponent* owner) : TOpenDialog(owner) {}

  // Shows the dialog; true (FileName then holds the chosen path) unless
  // the user cancelled.
  bool Execute() override;
};
