// The main of every test program. Runs the tests as GoogleTest's own main
// does; a run in which nothing failed but some tests skipped ends with the
// exit code VELKARO_SKIP_EXIT_CODE, which CTest takes for "skipped" (the
// tests' SKIP_RETURN_CODE), after one line per skipped test with its reason:
//
//   [ SKIP WHY ] Suite.Test: reason
//
// tools/test gathers these lines at the end of a run.
//
// A crash (an exception nobody handles: executing freed code, say) ends
// the program at once with a line that names the test, instead of waiting
// on the system's debugger.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// The reason a skipped test gave, on one line.
std::string SkipReason(const testing::TestResult& result) {
  std::string reason;
  for (int i = 0; i < result.total_part_count(); ++i) {
    const testing::TestPartResult& part = result.GetTestPartResult(i);
    if (part.skipped()) reason += part.message();
  }
  for (char& c : reason)
    if (c == '\n' || c == '\r') c = ' ';
  return reason.empty() ? "(no reason given)" : reason;
}

int PrintSkipped(const testing::UnitTest& unit) {
  int skipped = 0;
  for (int s = 0; s < unit.total_test_suite_count(); ++s) {
    const testing::TestSuite& suite = *unit.GetTestSuite(s);
    for (int t = 0; t < suite.total_test_count(); ++t) {
      const testing::TestInfo& test = *suite.GetTestInfo(t);
      if (!test.result()->Skipped()) continue;
      ++skipped;
      std::printf("[ SKIP WHY ] %s.%s: %s\n", suite.name(), test.name(), SkipReason(*test.result()).c_str());
    }
  }
  std::fflush(stdout);
  return skipped;
}

LONG WINAPI ReportCrash(EXCEPTION_POINTERS* exception) {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  std::printf("[  CRASH   ] %s%s%s: exception 0x%08lx at %p\n", test ? test->test_suite_name() : "",
              test ? "." : "", test ? test->name() : "outside any test",
              exception->ExceptionRecord->ExceptionCode, exception->ExceptionRecord->ExceptionAddress);
  std::fflush(stdout);
  TerminateProcess(GetCurrentProcess(), 3);
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

int main(int argc, char** argv) {
  SetUnhandledExceptionFilter(ReportCrash);
  testing::InitGoogleMock(&argc, argv);
  const int failed = RUN_ALL_TESTS();
  const int skipped = PrintSkipped(*testing::UnitTest::GetInstance());
  if (failed) return failed;
  return skipped ? VELKARO_SKIP_EXIT_CODE : 0;
}
