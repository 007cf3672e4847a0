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

// The log file named on the command line, found even when the rest of the
// line cannot be read; empty when none.
std::wstring LogFileOf(const std::vector<std::wstring>& args) {
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == L"--log-file") return args[i + 1];
  }
  return {};
}

// An error before or without the main window: written to the log file as
// its one line when there is one (a scripted run, maybe without a display,
// where nobody could close a message box), else shown.
void Fail(const std::string& what, const std::wstring& logFile) {
  const std::wstring text(what.begin(), what.end());
  if (logFile.empty()) {
    MessageBoxW(nullptr, text.c_str(), L"Velkaro development host", MB_OK | MB_ICONERROR);
    return;
  }
  const std::string line = "error(" + what + ")\n";
  HANDLE file = CreateFileW(logFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(file);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  const std::vector<std::wstring> args = Arguments();
  const std::wstring logFile = LogFileOf(args);
  try {
    devhost::CommandLine options = devhost::ParseCommandLine(args);
    const std::wstring folder = ExecutableFolder();
    if (options.Plugin.empty()) options.Plugin = folder + L"\\velkaro.dll";
    if (options.IfcFiles.empty()) options.IfcFiles.push_back(folder + L"\\samples\\edificio.ifc");

    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
      Fail("COM cannot be started", logFile);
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
        Fail("the main window cannot be created", logFile);
      }
    }
    CoUninitialize();
    return result;
  } catch (const std::exception& error) {
    Fail(error.what(), logFile);
    return 2;
  }
}
