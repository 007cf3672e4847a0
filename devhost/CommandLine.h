#pragma once
// devhost's command line:
//   devhost.exe [--plugin PATH] [--click] [--select N[,M...]]
//               [--ready-file PATH] [--quit-file PATH] [--log-file PATH]
//               [IFC-FILE...]
// IFC files are loaded in order (the last one is the plug-in's); without
// any, the sample next to the executable. --click and --select are steps of
// a scripted walk, run in the order given once the plug-in is loaded:
// --click presses the plug-in's first ribbon button, --select selects the
// listed rows of the element list (1 = first row; 0 alone clears the
// selection). --ready-file is written when the walk is done and the window
// painted; devhost closes itself once --quit-file exists (it may be the
// same file). With --log-file, devhost writes there, when it ends, every host
// call and its own actions ("[host] ..."), one per line in UTF-8, and its own
// errors ("error: ...") instead of showing them in message boxes; it then
// exits with 1 after an error.

#include <stdexcept>
#include <string>
#include <vector>

namespace devhost {

struct WalkStep {
  enum class Kind { Click, Select };
  Kind Type = Kind::Click;
  std::vector<int> Rows;  // Select: 1-based rows
};

struct CommandLine {
  std::wstring Plugin;            // empty: velkaro.dll next to the executable
  std::vector<std::wstring> IfcFiles;
  std::vector<WalkStep> Walk;
  std::wstring ReadyFile;
  std::wstring QuitFile;
  std::wstring LogFile;
};

class CommandLineError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// args without the program name. Throws CommandLineError.
CommandLine ParseCommandLine(const std::vector<std::wstring>& args);

}  // namespace devhost
