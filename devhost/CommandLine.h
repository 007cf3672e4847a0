#pragma once
// devhost's command line:
//   devhost.exe [--plugin PATH] [--click] [--select N[,M...]]
//               [--tab CAPTION] [--combo N=ROW] [--shot NAME]
//               [--press [N=]CAPTION] [--camera start|save|stop|close]
//               [--answer OK|Yes|No|Cancel]
//               [--ready-file PATH] [--quit-file PATH] [--log-file PATH]
//               [IFC-FILE...]
// IFC files are loaded in order (the last one is the plug-in's); without
// any, the sample next to the executable. --click and --select are steps of
// a scripted walk, run in the order given once the plug-in is loaded:
// --click presses the plug-in's first ribbon button, --select selects the
// listed rows of the element list (1 = first row; 0 alone clears the
// selection), --tab clicks the tab with that caption in the plug-in's
// window, --combo picks row ROW (0-based) of the N-th visible combo box of
// that window (1 = highest on screen), --shot pauses the walk for a
// screenshot: the ready file is written holding NAME, and the walk goes on
// once that file is deleted. --press posts a click to the N-th visible
// button (default 1, the highest on screen) captioned CAPTION in the
// plug-in's window and goes on at once, so that the steps after it drive
// the camera window or message box the click opens (see ModalSteps.h):
// --camera waits for the camera window and starts, saves (into a.bmp in
// the temporary folder, the plug-in's picture file), stops or closes it;
// --answer waits for a message box and presses that button. With
// --log-file, any dialog box or camera window that no step waits on is
// answered (No, Cancel or OK) or closed and logged as an error, so that a
// scripted run never stays blocked. --ready-file is written when the walk is done and the window
// painted; devhost closes itself once --quit-file exists (it may be the
// same file). With --log-file, devhost writes there, when it ends, every host
// call and its own actions ("[host] ..."), one per line in UTF-8, objects
// named "id=GUID", the warnings of the models it read ("warning(...)") and
// its own errors ("error(...)") instead of showing them in message boxes (a
// run without a display has nobody to close one); it then exits with 1
// after an error, 2 when it could not start (a bad command line).

#include <stdexcept>
#include <string>
#include <vector>

namespace devhost {

struct WalkStep {
  enum class Kind { Click, Select, Tab, Combo, Shot, Press, Camera, Answer };
  Kind Type = Kind::Click;
  std::vector<int> Rows;  // Select: 1-based rows; Combo: box, row; Press: N
  std::wstring Text;      // Tab, Press: caption; Shot: name; Camera: action; Answer: button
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
