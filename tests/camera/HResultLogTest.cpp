// The record of failed COM results: what it keeps, in which order, how
// much, and what it lets pass.

#include <gtest/gtest.h>

#include <string>

#include "camera/HResultLog.h"

namespace {

TEST(HResultLog, KeepsFailuresWithTheirStepAndCallAndLetsSuccessesPass) {
  // The log is shared by the process, so each test starts by emptying it.
  ClearHResultFailures();
  EXPECT_EQ(LogHResult(L"Step", L"IThing::Ok", S_OK), S_OK);
  // Success codes, S_FALSE included, are returned unchanged and not recorded.
  EXPECT_EQ(LogHResult(L"Step", L"IEnumMoniker::Next", S_FALSE), S_FALSE);  // the end of a list, no failure
  EXPECT_TRUE(RecentHResultFailures().empty());

  EXPECT_EQ(LogHResult(L"StartVideo", L"IMediaControl::Run", E_ACCESSDENIED), E_ACCESSDENIED);
  EXPECT_TRUE(LogFailed(L"ShowVfWCaptureDlg", L"IAMVfwCaptureDialogs::HasDialog", E_NOTIMPL));
  // LogFailed is true only for failure codes; S_FALSE gives false and adds nothing.
  EXPECT_FALSE(LogFailed(L"ShowVfWCaptureDlg", L"IMediaControl::Stop", S_FALSE));
  // Failures come back oldest first.
  const auto failures = RecentHResultFailures();
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_EQ(failures[0].Step, L"StartVideo");
  EXPECT_EQ(failures[0].Call, L"IMediaControl::Run");
  EXPECT_EQ(failures[0].Result, HRESULT(0x80070005));  // E_ACCESSDENIED
  EXPECT_EQ(failures[1].Step, L"ShowVfWCaptureDlg");
  EXPECT_EQ(failures[1].Call, L"IAMVfwCaptureDialogs::HasDialog");
  EXPECT_EQ(failures[1].Result, HRESULT(0x80004001));  // E_NOTIMPL

  ClearHResultFailures();
  EXPECT_TRUE(RecentHResultFailures().empty());
}

TEST(HResultLog, KeepsOnlyTheNewestFailuresAndCutsLongTexts) {
  ClearHResultFailures();
  // Five more failures than the log holds, each with its own result E_FAIL - i, so the order of
  // what is kept can be checked.
  const int reported = static_cast<int>(HResultLogCapacity) + 5;
  for (int i = 0; i < reported; ++i) LogHResult(L"Step", std::to_wstring(i).c_str(), E_FAIL - i);
  const auto failures = RecentHResultFailures();
  ASSERT_EQ(failures.size(), HResultLogCapacity);
  EXPECT_EQ(failures.front().Call, L"5");  // the five oldest made room
  EXPECT_EQ(failures.front().Result, E_FAIL - 5);
  // The newest failure is kept, at the back.
  EXPECT_EQ(failures.back().Call, std::to_wstring(reported - 1));

  ClearHResultFailures();
  const std::wstring longStep(500, L's');
  const std::wstring longCall(500, L'c');
  // Texts of 500 characters are kept only as a non-empty prefix of the original.
  LogHResult(longStep.c_str(), longCall.c_str(), E_FAIL);
  // A null step or call is accepted and recorded as empty text.
  LogHResult(nullptr, nullptr, E_FAIL);
  const auto cut = RecentHResultFailures();
  ASSERT_EQ(cut.size(), 2u);
  EXPECT_FALSE(cut[0].Step.empty());
  EXPECT_LT(cut[0].Step.size(), longStep.size());
  EXPECT_EQ(cut[0].Step, longStep.substr(0, cut[0].Step.size()));
  EXPECT_EQ(cut[0].Call, longCall.substr(0, cut[0].Call.size()));
  EXPECT_EQ(cut[1].Step, L"");
  ClearHResultFailures();
}

}  // namespace
