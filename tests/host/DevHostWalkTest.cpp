// devhost.exe end to end: started as a separate process with the real
// velkaro.dll, a copy of the sample model and a scripted walk (click the
// plug-in's button, select rows of the element list), it must load the
// plug-in, hand the list's selections to the model and end cleanly, writing
// its call log, which names elements by GUID next to devhost's ids. With a
// log file, its errors go there and to its exit code, never to a message box
// (which would hold the run until the test's time-out).

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DevHostRun.h"
#include "ExporterSample.h"
#include "ScratchFolder.h"
#include "devhost/model/IfcImport.h"

namespace {

// The element rows that devhost shows for these models, as its log names
// them: "id=GUID".
std::vector<std::wstring> LoggedElements(const std::vector<std::wstring>& models) {
  devhost::HostModel expected;
  for (const std::wstring& model : models) devhost::LoadIfcFile(model, expected);
  std::vector<std::wstring> rows;
  for (const devhost::ModelObject& object : expected.Objects()) {
    if (object.Kind == devhost::kKindElement) {
      rows.push_back(std::to_wstring(object.Id) + L"=" + devhost::FindTextValue(object, L"GUID").value_or(L"?"));
    }
  }
  return rows;
}

TEST(DevHost, ScriptedWalkLoadsThePluginAndHandsTheListSelectionsToTheModel) {
  ScratchFolder scratch;
  const std::wstring temp = scratch.MakeFolder(L"temp");
  TempFolderOverride tempOverride(temp);  // inherited by devhost, so by the plug-in
  const std::wstring model = scratch / L"edificio.ifc";
  ASSERT_TRUE(CopyFileW((ExecutableFolder() + L"\\samples\\edificio.ifc").c_str(), model.c_str(), FALSE));
  const std::wstring done = scratch / L"done";
  const std::wstring log = scratch / L"calls.log";

  const int code = RunDevHost(L"--plugin " + Quote(ExecutableFolder() + L"\\velkaro.dll") + L" --click --select 3" +
                              L" --select 1,16 --select 0 --ready-file " + Quote(done) + L" --quit-file " +
                              Quote(done) + L" --log-file " + Quote(log) + L" " + Quote(model));
  EXPECT_EQ(code, 0);
  ASSERT_TRUE(FileExistsW(log));
  const std::vector<std::wstring> lines = ReadLogLines(log);

  // The element rows are the model's elements in file order, logged as
  // devhost's id and the element's GUID.
  const std::vector<std::wstring> rows = LoggedElements({model});
  ASSERT_EQ(rows.size(), 16u);
  EXPECT_EQ(rows[0].substr(rows[0].find(L'=')), L"=0Ax1Ba2Cb3Dc4Ed5Fe6Gf7");

  ASSERT_GE(lines.size(), 4u);
  const std::vector<std::wstring> load(lines.begin(), lines.begin() + 4);
  EXPECT_EQ(load, (std::vector<std::wstring>{
                      L"create_button(0, callback)",
                      L"set_button_image(101, " + temp + L"\\velkaro.png)",
                      L"set_button_text(101, Velkaro, Velkaro)",
                      L"on_selection_change(callback)",
                  }));
  // The host's own actions, in order, between whatever the plug-in asks.
  std::vector<std::wstring> actions;
  for (const std::wstring& line : lines) {
    if (line.starts_with(L"[host]") || line.starts_with(L"error")) actions.push_back(line);
  }
  EXPECT_EQ(actions, (std::vector<std::wstring>{
                         L"[host] click(101)",
                         L"[host] select(" + rows[2] + L")",
                         L"[host] select(" + rows[0] + L", " + rows[15] + L")",
                         L"[host] select()",
                     }));
  // Once the button made the main window, a selection reaches the
  // plug-in's handler, which asks the host for the count first.
  const auto select = std::find(lines.begin(), lines.end(), L"[host] select(" + rows[2] + L")");
  ASSERT_NE(select, lines.end());
  ASSERT_NE(select + 1, lines.end());
  EXPECT_EQ(*(select + 1), L"get_selected(null, 0)");
  EXPECT_NE(std::find(select, lines.end(), L"get_object_info(" + rows[2] + L", buffer, 1)"), lines.end());
}

TEST(DevHost, ScriptedRunReportsABadModelInItsLogAndExitCodeAndGoesOnWithTheOthers) {
  ScratchFolder scratch;
  TempFolderOverride tempOverride(scratch.MakeFolder(L"temp"));
  const std::wstring broken = scratch / L"roto.ifc";
  WriteFileBytes(broken, "ISO-10303-21;\nHEADER;\nENDSEC;\nDATA;\n#1=IFCPROJECT('x'\n");
  const std::wstring exported = scratch / L"nave.ifc";  // loads with five warnings
  WriteFileBytes(exported, kExporterSample);
  const std::wstring done = scratch / L"done";
  const std::wstring log = scratch / L"calls.log";
  const int code = RunDevHost(L"--plugin " + Quote(ExecutableFolder() + L"\\velkaro.dll") + L" --select 1" +
                              L" --ready-file " + Quote(done) + L" --quit-file " + Quote(done) + L" --log-file " +
                              Quote(log) + L" " + Quote(broken) + L" " + Quote(exported));
  EXPECT_EQ(code, 1);
  std::vector<std::wstring> errors, warnings, selections;
  for (const std::wstring& line : ReadLogLines(log)) {
    if (line.starts_with(L"error")) errors.push_back(line);
    if (line.starts_with(L"warning(" + exported + L": line ")) warnings.push_back(line);
    if (line.starts_with(L"[host] select")) selections.push_back(line);
  }
  EXPECT_EQ(errors, std::vector<std::wstring>{L"error(" + broken + L": line 6 (#1): the file ends inside a list of values)"});
  EXPECT_EQ(warnings.size(), 5u);
  const std::vector<std::wstring> rows = LoggedElements({exported});
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(selections, std::vector<std::wstring>{L"[host] select(" + rows[0] + L")"});
}

TEST(DevHost, ScriptedRunWritesACommandLineErrorToItsLog) {
  ScratchFolder scratch;
  const std::wstring log = scratch / L"calls.log";
  EXPECT_EQ(RunDevHost(L"--log-file " + Quote(log) + L" --select x"), 2);
  EXPECT_EQ(ReadFileBytes(log), "error(--select takes row numbers separated by commas, not \"x\")\n");
}

}  // namespace
