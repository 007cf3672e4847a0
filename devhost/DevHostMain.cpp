// devhost.exe: the development host. Stands in for the IFC viewer that
// loads the plug-in: exports the host API from this executable (the host
// model), loads the plug-in DLL and shows the model, its selection and the
// plug-in's ribbon buttons.

#include <windows.h>

#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

#include <exception>
#include <string>
#include <vector>

#include "devhost/CommandLine.h"
#include "devhost/HostWindow.h"

namespace {

std::wstring ExecutableFolder() {
  wchar_t buffer[MAX_PATH];
  const DWORD size = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
  std::wstring path(buffer, size < MAX_PATH ? size : 0);
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? L"." : path.substr(0, slash);
}

std::vector<std::wstring> Arguments() {
  std::vector<std::wstring> args;
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!argv) return args;
  for (int i = 1; i < count; ++i) args.emplace_back(argv[i]);
  LocalFree(argv);
  return args;
}

void Fail(const std::string& what) {
  std::wstring text(what.begin(), what.end());
  MessageBoxW(nullptr, text.c_str(), L"Velkaro development host", MB_OK | MB_ICONERROR);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  try {
    devhost::CommandLine options = devhost::ParseCommandLine(Arguments());
    const std::wstring folder = ExecutableFolder();
    if (options.Plugin.empty()) options.Plugin = folder + L"\\velkaro.dll";
    if (options.IfcFiles.empty()) options.IfcFiles.push_back(folder + L"\\samples\\edificio.ifc");

    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
      Fail("COM cannot be started");
      return 1;
    }
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);

    int result = 1;
    {
      devhost::HostWindow window(instance, std::move(options));
      if (window.Create(show)) {
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
          TranslateMessage(&message);
          DispatchMessageW(&message);
        }
        result = static_cast<int>(message.wParam) | window.ExitCode();
      } else {
        Fail("the main window cannot be created");
      }
    }
    CoUninitialize();
    return result;
  } catch (const std::exception& error) {
    Fail(error.what());
    return 2;
  }
}
