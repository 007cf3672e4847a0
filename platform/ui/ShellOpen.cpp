/*
 * Every request goes to the installed seam; the default one calls ShellExecuteW with empty texts
 * other than File passed as null.
 */
#include "ui/ShellOpen.h"

#include <shellapi.h>

namespace {

TShellSeam defaultSeam;
TShellSeam* currentSeam = &defaultSeam;

const wchar_t* OrNull(const UnicodeString& text) { return text.empty() ? nullptr : text.c_str(); }

}  // namespace

HINSTANCE TShellSeam::Execute(const TShellExecuteRequest& request) {
  return ShellExecuteW(request.Owner, OrNull(request.Operation), request.File.c_str(), OrNull(request.Parameters),
                       OrNull(request.Directory), request.ShowCommand);
}

TShellSeam* SetShellSeam(TShellSeam* seam) {
  TShellSeam* previous = currentSeam;
  currentSeam = seam ? seam : &defaultSeam;
  // The default is reported as null, so passing the returned value back restores exactly what was
  // installed.
  return previous == &defaultSeam ? nullptr : previous;
}

TShellSeam& ShellSeam() { return *currentSeam; }
