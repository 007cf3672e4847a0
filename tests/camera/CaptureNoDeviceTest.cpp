// The capture graph in a Wine prefix of its own, which starts with no video
// input device; the virtual camera's registration is checked on the way.

#include <gtest/gtest.h>

#include "camera/HResultLog.h"
#include "camera/VSample.h"
#include "virtualcam/VirtualCamConfig.h"
#include "virtualcam/VirtualCamSetup.h"

namespace {

using namespace virtualcam;

class NoDevice : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  void SetUp() override { ASSERT_EQ(UnregisterVirtualCamera(), S_OK); }
  void TearDown() override { UnregisterVirtualCamera(); }
};

TEST_F(NoDevice, ListIsEmptyAndNoCaptureStarts) {
  TStringList names;
  names.Add(L"stale");
  EXPECT_EQ(ListVideoDevices(names), S_FALSE);
  EXPECT_EQ(names.Count(), 0);

  UnicodeString selected = L"stale";
  ComPtr<IBaseFilter> filter;
  EXPECT_EQ(FindCaptureDevice(L"#1", selected, filter), E_FAIL);
  EXPECT_FALSE(filter);
  EXPECT_EQ(selected, L"");

  HRESULT hr = E_FAIL;
  TVideoSample sample(nullptr, false, 0, hr);
  EXPECT_EQ(hr, S_OK);
  ClearHResultFailures();
  EXPECT_TRUE(FAILED(sample.StartVideo(L"", false, selected)));
  EXPECT_EQ(sample.PlayState(), PS_Stopped);

  // The failed start is recorded where the device list came back empty,
  // and at the step of the start that gave up.
  const auto failures = RecentHResultFailures();
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_EQ(failures[0].Step, L"FindCaptureDevice");
  EXPECT_EQ(failures[0].Result, E_FAIL);
  EXPECT_EQ(failures[1].Step, L"StartVideo");
  EXPECT_EQ(failures[1].Call, L"FindCaptureDevice");
  EXPECT_EQ(failures[1].Result, E_FAIL);
  ClearHResultFailures();
}

TEST_F(NoDevice, RegistrationIsRepeatableAndUndone) {
  ASSERT_EQ(RegisterVirtualCamera(), S_OK);
  ASSERT_EQ(RegisterVirtualCamera(), S_OK);
  TStringList names;
  EXPECT_EQ(ListVideoDevices(names), S_OK);
  EXPECT_EQ(names.Count(), kInstanceCount);

  ASSERT_EQ(UnregisterVirtualCamera(), S_OK);
  ASSERT_EQ(UnregisterVirtualCamera(), S_OK);  // already gone: no error
  EXPECT_EQ(ListVideoDevices(names), S_FALSE);
  EXPECT_EQ(names.Count(), 0);
}

}  // namespace
