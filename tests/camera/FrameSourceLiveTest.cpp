// The frame source over a real capture graph and the virtual camera, with
// the window thread's loop as the camera window runs it: the platform's
// HandleMessage, which waits for the next message once idle, and no timer
// that would wake it.

#include <gtest/gtest.h>

#include <objbase.h>

#include <atomic>
#include <thread>

#include "camera/VFrames.h"
#include "ui/Application.h"
#include "virtualcam/VirtualCamConfig.h"
#include "virtualcam/VirtualCamSetup.h"

namespace {

using namespace virtualcam;

// Wakes the thread's loop once after a deadline, so that a loop that
// waits for a message nobody sends still comes back to the test.
class Deadline {
 public:
  explicit Deadline(DWORD milliseconds)
      : thread_(GetCurrentThreadId()), cancel_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    watcher_ = std::thread([this, milliseconds] {
      if (WaitForSingleObject(cancel_, milliseconds) == WAIT_OBJECT_0) return;
      passed_ = true;
      PostThreadMessageW(thread_, WM_NULL, 0, 0);
    });
  }
  ~Deadline() {
    SetEvent(cancel_);
    watcher_.join();
    CloseHandle(cancel_);
  }
  bool Passed() const { return passed_; }

 private:
  DWORD thread_;
  HANDLE cancel_;
  std::atomic<bool> passed_{false};
  std::thread watcher_;
};

class LiveFrameSource : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ASSERT_EQ(RegisterVirtualCamera(), S_OK);
  }
  void TearDown() override { SetEnvironmentVariableW(kStallVariable, nullptr); }
};

// A camera that sends nothing for more than a second, before its first
// frame, in the middle of a capture or before every frame (a long
// exposure, a still mode), while the window's thread has nothing else to
// do: its frames still reach the window.
TEST_F(LiveFrameSource, FramesAfterALongWaitOfTheCameraReachTheWindow) {
  struct Case {
    const char* name;
    const wchar_t* stall;  // wait in ms, then the frames it comes before
    int frames;            // handed over before the test is satisfied
  };
  const Case cases[] = {
      {"slow first frame", L"1500 0", 5},
      {"stall in the middle", L"1500 8", 16},
      {"1.2 to 1.6 s before every frame", L"1200-1600 *", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetEnvironmentVariableW(kStallVariable, c.stall);
    TVideoImage source;
    int handed = 0;
    source.OnNewVideoFrame = [&](TObject*, int, int, const std::uint8_t*) { ++handed; };
    ASSERT_EQ(source.VideoStart(L"#1", 0), 0);
    {
      const Deadline deadline(8000);
      while (handed < c.frames && !deadline.Passed()) Application->HandleMessage();
      EXPECT_FALSE(deadline.Passed()) << "frames handed over in 8 s: " << handed
                                      << "; dropped: " << source.FramesSkipped();
    }
    source.VideoStop();
    Application->ProcessMessages();
  }
}

// A window thread slower than the camera (each frame takes it 100 ms, the
// camera sends one every 33 ms): frames are dropped while one waits, so
// the queue never holds more than one frame message. After the stop at
// most that one is still handed over, and every frame received was either
// handed over or dropped.
TEST_F(LiveFrameSource, ABusyWindowThreadDropsFramesAndNeverQueuesMoreThanOne) {
  TVideoImage source;
  int handed = 0;
  source.OnNewVideoFrame = [&](TObject*, int, int, const std::uint8_t*) {
    ++handed;
    Sleep(100);
  };
  ASSERT_EQ(source.VideoStart(L"#1", 0), 0);
  {
    const Deadline deadline(6000);
    while (handed < 8 && !deadline.Passed()) Application->HandleMessage();
    EXPECT_FALSE(deadline.Passed()) << "frames handed over in 6 s: " << handed;
  }
  source.VideoStop();
  const int atStop = handed;
  Application->ProcessMessages();
  EXPECT_LE(handed - atStop, 1) << "frame messages left in the queue at the stop";
  EXPECT_GT(source.FramesSkipped(), 0);
  EXPECT_EQ(source.FramesReceived(), handed + source.FramesSkipped());
}

}  // namespace
