// devhost's walk runner on a window of its own, with a host that records
// what the walk asks of it: the steps in the order of the command line, a
// step that fails logged while the walk goes on, and the screenshot hand-
// over through the ready file (the walk stops until the caller deletes it).

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "devhost/PluginWindowSteps.h"
#include "devhost/WalkRunner.h"
#include "devhost/model/HostModel.h"

namespace {

// Every request of the walk as one line of text.
class RecordingHost : public devhost::WalkHost {
 public:
  void ClickButton(std::int32_t id) override { Events.push_back("click " + std::to_string(id)); }
  void SelectRows(const std::vector<int>& rows) override {
    std::string line = "select";
    for (const int row : rows) line += " " + std::to_string(row);
    Events.push_back(line);
  }
  void ReportError(const char* what) override { Events.push_back(std::string("error ") + what); }
  void LogHostAction(const char* action, std::vector<std::wstring> args) override {
    std::string line = action;
    for (const std::wstring& arg : args) line += " " + devhost::Utf8(arg);
    Events.push_back(line);
  }
  std::vector<std::string> Events;
};

LRESULT CALLBACK RunnerProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* runner = reinterpret_cast<devhost::WalkRunner*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (runner && runner->Handle(message, wparam)) return 0;
  return DefWindowProcW(window, message, wparam, lparam);
}

// Handles this thread's messages until done() holds; false after timeoutMs.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 10000) {
  const DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > timeoutMs) return false;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  return true;
}

// A walk parsed from a command line, run on a message-only window.
class Walk {
 public:
  explicit Walk(const std::vector<std::wstring>& args)
      : options_(devhost::ParseCommandLine(args)), runner_(std::make_unique<devhost::WalkRunner>(host_, options_)) {
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = RunnerProc;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.lpszClassName = L"WalkRunnerTest";
    RegisterClassExW(&cls);  // fails harmlessly when a test before registered it
    window_ = CreateWindowExW(0, L"WalkRunnerTest", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, cls.hInstance,
                              nullptr);
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(runner_.get()));
    runner_->Start(window_);
  }
  ~Walk() { DestroyWindow(window_); }
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;

  bool Created() const { return window_ != nullptr; }
  const std::vector<std::string>& Events() const { return host_.Events; }
  bool Saw(const std::string& event) const {
    return std::find(Events().begin(), Events().end(), event) != Events().end();
  }

 private:
  RecordingHost host_;
  devhost::CommandLine options_;
  std::unique_ptr<devhost::WalkRunner> runner_;
  HWND window_ = nullptr;
};

class WalkRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override { devhost::TheHostModel().Reset(); }
  void TearDown() override { devhost::TheHostModel().Reset(); }
};

TEST_F(WalkRunnerTest, RunsTheStepsInOrderAndGoesOnPastAStepThatFails) {
  struct Case {
    std::vector<std::wstring> args;
    bool button;  // the plug-in created a ribbon button
    std::vector<std::string> events;
  };
  const Case cases[] = {
      // "--select 0" clears the selection: no rows.
      {{L"--select", L"3", L"--click", L"--select", L"1,16", L"--select", L"0"},
       true,
       {"select 3", "click 101", "select 1 16", "select"}},
      {{L"--click", L"--select", L"2"}, false, {"error --click: the plug-in created no button", "select 2"}},
      {{L"--shot", L"one", L"--select", L"2"}, false, {"error --shot needs --ready-file", "select 2"}},
      // No window of this process holds a tab control.
      {{L"--tab", L"Datos", L"--select", L"2"}, false, {"error --tab: the plug-in's window is not shown", "select 2"}},
  };
  for (const Case& c : cases) {
    devhost::TheHostModel().Reset();
    if (c.button) {
      ASSERT_EQ(devhost::TheHostModel().CreateButton(nullptr), 101);  // the model's first id
    }
    Walk walk(c.args);
    ASSERT_TRUE(walk.Created());
    EXPECT_TRUE(PumpUntil([&] { return walk.Events().size() >= c.events.size(); }));
    PumpUntil([] { return false; }, 200);  // nothing more comes
    EXPECT_EQ(walk.Events(), c.events) << devhost::Utf8(c.args[0]);
  }
}

TEST_F(WalkRunnerTest, AScreenshotHoldsTheWalkUntilTheCallerDeletesTheReadyFile) {
  ScratchFolder scratch;
  const std::wstring ready = scratch / L"ready";
  Walk walk({L"--shot", L"primera", L"--select", L"2", L"--ready-file", ready});
  ASSERT_TRUE(walk.Created());

  // The ready file names the screenshot; the walk waits for it.
  ASSERT_TRUE(PumpUntil([&] { return FileExistsW(ready); }));
  EXPECT_EQ(ReadFileBytes(ready), "primera");
  PumpUntil([] { return false; }, 400);
  EXPECT_EQ(walk.Events(), std::vector<std::string>{"[host] shot primera"});

  // Deleted: the walk goes on, and at its end the ready file comes once
  // more, empty (no screenshot pending).
  ASSERT_TRUE(DeleteFileW(ready.c_str()));
  ASSERT_TRUE(PumpUntil([&] { return walk.Saw("select 2"); }));
  ASSERT_TRUE(PumpUntil([&] { return FileExistsW(ready); }));
  EXPECT_EQ(ReadFileBytes(ready), "");
  ASSERT_TRUE(DeleteFileW(ready.c_str()));
  PumpUntil([] { return false; }, 1200);
  EXPECT_FALSE(FileExistsW(ready));
}

}  // namespace
