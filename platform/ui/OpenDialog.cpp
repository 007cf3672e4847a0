#include "ui/OpenDialog.h"

bool TOpenDialog::Execute() {
  TOpenFileRequest request;
  request.Title = Title;
  request.Filter = Filter;
  request.FilterIndex = FilterIndex;
  request.InitialDir = InitialDir;
  request.DefaultExt = DefaultExt;
  request.FileName = FileName;
  request.FileMustExist = (Options & ofFileMustExist) != 0;
  if (!ModalSeam().OpenFile(request)) return false;
  FileName = request.FileName;
  FilterIndex = request.FilterIndex;
  return true;
}
