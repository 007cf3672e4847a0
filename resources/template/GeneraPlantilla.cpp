// Build-time tool: writes the template inspection database to the path given
// as its only argument. Exit code 0 on success, 1 with a message otherwise.

#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <exception>

#include "resources/template/PlantillaBaseDatos.h"
#include "rtl/Exceptions.h"

int main() {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || argc != 2) {
    std::fputs("usage: template_generator <output file>\n", stderr);
    return 1;
  }
  const UnicodeString ruta = argv[1];
  LocalFree(argv);
  try {
    EscribePlantilla(ruta);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "template_generator: %s\n", UnicodeToUtf8(ExceptionMessage(error)).c_str());
    return 1;
  }
  return 0;
}
