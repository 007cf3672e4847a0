// devhost.exe end to end: started as a separate process with the real
// velkaro.dll, a copy of the sample model and a scripted walk (click the
// plug-in's button, select rows of the element list), it must load the
// plug-in, hand the list's selections to the model and end cleanly, writing
// its call log.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DevHostRun.h"
#include "ScratchFolder.h"
#include "devhost/model/IfcImport.h"

namespace {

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

  // The element rows are the model's elements in file order.
  devhost::HostModel expected;
  devhost::LoadIfcFile(model, expected);
  std::vector<std::wstring> rows;
  for (const devhost::ModelObject& object : expected.Objects()) {
    if (object.Kind == devhost::kKindElement) rows.push_back(std::to_wstring(object.Id));
  }
  ASSERT_EQ(rows.size(), 16u);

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
}

TEST(DevHost, ScriptedRunReportsABadModelInItsLogAndExitCode) {
  ScratchFolder scratch;
  TempFolderOverride tempOverride(scratch.MakeFolder(L"temp"));
  const std::wstring model = scratch / L"roto.ifc";
  WriteFileBytes(model, "ISO-10303-21;\nHEADER;\nENDSEC;\nDATA;\n#1=IFCPROJECT('x'\n");
  const std::wstring done = scratch / L"done";
  const std::wstring log = scratch / L"calls.log";
  const int code = RunDevHost(L"--plugin " + Quote(ExecutableFolder() + L"\\velkaro.dll") + L" --ready-file " +
                              Quote(done) + L" --quit-file " + Quote(done) + L" --log-file " + Quote(log) + L" " +
                              Quote(model));
  EXPECT_EQ(code, 1);
  std::vector<std::wstring> errors;
  for (const std::wstring& line : ReadLogLines(log)) {
    if (line.starts_with(L"error")) errors.push_back(line);
  }
  EXPECT_EQ(errors, std::vector<std::wstring>{L"error(" + model + L": line 6 (#1): the file ends inside a list of values)"});
}

}  // namespace
