/*
 * Builds a save request, adds the overwrite flag and takes the answer only on success.
 */
#include "ui/SaveDialog.h"

bool TSaveDialog::Execute() {
  TSaveFileRequest request;
  FillRequest(request);
  request.OverwritePrompt = (Options & ofOverwritePrompt) != 0;
  if (!ModalSeam().RunSaveFile(request)) return false;
  TakeAnswer(request);
  return true;
}
