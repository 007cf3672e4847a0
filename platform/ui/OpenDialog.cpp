/*
 * Copies the component's fields into a TOpenFileRequest for the modal seam's RunOpenFile, and
 * copies only FileName and FilterIndex back, and only when RunOpenFile reports success.
 */
#include "ui/OpenDialog.h"

void TOpenDialog::FillRequest(TOpenFileRequest& request) const {
  request.Title = Title;
  request.Filter = Filter;
  request.FilterIndex = FilterIndex;
  request.InitialDir = InitialDir;
  request.DefaultExt = DefaultExt;
  request.FileName = FileName;
  request.FileMustExist = (Options & ofFileMustExist) != 0;
}

void TOpenDialog::TakeAnswer(const TOpenFileRequest& request) {
  FileName = request.FileName;
  FilterIndex = request.FilterIndex;
}

bool TOpenDialog::Execute() {
  TOpenFileRequest request;
  FillRequest(request);
  if (!ModalSeam().RunOpenFile(request)) return false;
  TakeAnswer(request);
  return true;
}
