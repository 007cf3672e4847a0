// The capture graph's rules that need no device: name matching, format
// order and text, the current-format reading, the percent arithmetic and
// the grabber callback's hand-over.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "camera/CaptureDevices.h"
#include "camera/CaptureFormats.h"
#include "camera/HResultLog.h"
#include "camera/PictureSettings.h"
#include "camera/SampleGrabberCB.h"

namespace {

// TrimDeviceName strips control characters and the ASCII blank from both ends; "\x01\x20" trims to
// nothing, while U+00A0, which is neither, is kept at both ends.
TEST(DeviceMatching, TrimsControlCharactersAndBlanksOnly) {
  EXPECT_EQ(TrimDeviceName(L"  \t Cam 1 \r\n"), L"Cam 1");
  EXPECT_EQ(TrimDeviceName(L"\x01\x20"), L"");
  EXPECT_EQ(TrimDeviceName(L"\u00a0Cam\u00a0"), L"\u00a0Cam\u00a0");  // no-break space stays
}

// DeviceNameMatches compares the trimmed device name with the wanted one, folding only A to Z, so
// Á and á stay different. A wanted name of exactly '#' plus one character names the device whose
// 1-based position equals that character minus '0'. For example, "#2" selects position 2 and "#:"
// selects 10.
TEST(DeviceMatching, FoldsOnlyAToZAndNamesPositionsWithHashDigit) {
  struct Case {
    const wchar_t* wanted;  // already trimmed
    const wchar_t* friendly;
    // The device's place in the enumeration, compared only when the wanted name has the
    // two-character '#' form.
    int position;
    bool matches;
  };
  const Case cases[] = {
      {L"USB CAMERA", L"usb camera", 3, true},
      {L"USB CAMERA", L"  usb camera  ", 3, true},  // the device's name is trimmed too
      {L"usb camera", L"USB Camera", 1, true},
      {L"USB CAMERA", L"USB CAMERAS", 1, false},
      {L"C\u00c1MARA", L"c\u00e1mara", 1, false},  // accented letters compare exactly
      {L"C\u00e1MARA", L"c\u00e1mara", 1, true},
      {L"#2", L"anything", 2, true},
      {L"#2", L"anything", 1, false},
      {L"#1", L"anything", 1, true},
      {L"#9", L"anything", 9, true},
      {L"#:", L"tenth", 10, true},  // the character after '9'
      {L"#10", L"tenth", 10, false},  // three characters: a plain name
      {L"#10", L"#10", 1, true},
      {L"#0", L"anything", 0, true},  // positions start at 1, so never in a search
      {L"# 2", L"anything", 2, false},
  };
  // On failure, the message shows both names as UTF-8 so the pair can be read in the test log.
  for (const Case& c : cases) {
    EXPECT_EQ(DeviceNameMatches(c.wanted, c.friendly, c.position), c.matches)
        << "wanted '" << UnicodeToUtf8(c.wanted) << "' device '" << UnicodeToUtf8(c.friendly)
        << "' at " << c.position;
  }
}

// Builds a TFormatInfo with only size, original capability index and FourCC set; every other field
// keeps its default.
TFormatInfo Format(int width, int height, int index, std::array<wchar_t, 4> fourcc = {L'Y', L'U', L'Y', L'2'}) {
  TFormatInfo f;
  f.Width = width;
  f.Height = height;
  f.OIndex = index;
  f.FourCC = fourcc;
  return f;
}

// Equal sizes must keep their capability order: the two 320*240 entries come out with OIndex 1
// before 3, so the sort has to be stable.
TEST(CaptureFormats, SortAscendingBySizeKeepingCapabilityOrder) {
  std::vector<TFormatInfo> formats;
  formats.push_back(Format(640, 480, 0));
  formats.push_back(Format(320, 240, 1));
  formats.push_back(Format(640, 360, 2));
  formats.push_back(Format(320, 240, 3));
  formats.push_back(Format(320, 180, 4));
  SortFormats(formats);
  const int expected[][3] = {{320, 180, 4}, {320, 240, 1}, {320, 240, 3}, {640, 360, 2}, {640, 480, 0}};
  ASSERT_EQ(formats.size(), 5u);
  for (size_t i = 0; i < formats.size(); ++i) {
    EXPECT_EQ(formats[i].Width, expected[i][0]) << i;
    EXPECT_EQ(formats[i].Height, expected[i][1]) << i;
    EXPECT_EQ(formats[i].OIndex, expected[i][2]) << i;
  }
}

TEST(CaptureFormats, LineShowsSizeAndFourCCUpToItsFirstNull) {
  // Size as width*height, two blanks, then the FourCC in parentheses; RGB24's code ends in a
  // blank, which is kept.
  EXPECT_EQ(FormatLine(Format(640, 480, 0, FourCCOfSubtype(MEDIASUBTYPE_RGB24))), L"640*480  (RGB )");
  EXPECT_EQ(FormatLine(Format(320, 240, 0, FourCCOfSubtype(MEDIASUBTYPE_YUY2))), L"320*240  (YUY2)");
  EXPECT_EQ(FormatLine(Format(1920, 1080, 0, FourCCOfSubtype(MEDIASUBTYPE_MJPG))), L"1920*1080  (MJPG)");
  // The null at index 1 ends the text, so the '8' and '0' after it never appear.
  EXPECT_EQ(FormatLine(Format(8, 6, 0, {L'Y', 0, L'8', L'0'})), L"8*6  (Y)");
}

TEST(CaptureFormats, FourCCOfNonFourCCSubtypeIsItsFirstBytes) {
  // RGB32's GUID starts e436eb7e: bytes 7e eb 36 e4 in memory.
  const auto fourcc = FourCCOfSubtype(MEDIASUBTYPE_RGB32);
  EXPECT_EQ(fourcc[0], wchar_t(0x7e));
  EXPECT_EQ(fourcc[1], wchar_t(0xeb));
  EXPECT_EQ(fourcc[2], wchar_t(0x36));
  EXPECT_EQ(fourcc[3], wchar_t(0xe4));
}

// ReadVideoInfo reads only a FORMAT_VideoInfo block at least sizeof(VIDEOINFOHEADER) long. A
// top-down height of -480 comes back as 480.
TEST(CaptureFormats, VideoInfoGivesPositiveHeightAndRefusesOtherBlocks) {
  VIDEOINFOHEADER vih{};
  vih.bmiHeader.biWidth = 640;
  vih.bmiHeader.biHeight = -480;
  vih.bmiHeader.biCompression = MakeFourCC('Y', 'U', 'Y', '2');
  AM_MEDIA_TYPE mt{};
  mt.formattype = FORMAT_VideoInfo;
  mt.cbFormat = sizeof(vih);
  mt.pbFormat = reinterpret_cast<BYTE*>(&vih);
  int width = 0, height = 0;
  DWORD fourcc = 0;
  ASSERT_TRUE(ReadVideoInfo(mt, width, height, fourcc));
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);
  // This is the MakeFourCC('Y','U','Y','2') value set above, the same number ConversionTest gives
  // FourCC_YUY2.
  EXPECT_EQ(fourcc, 844715353u);

  // The outputs are seeded with 7 so that the two refusals below can be seen to leave them
  // untouched.
  width = height = 7;
  fourcc = 7;
  mt.cbFormat = sizeof(vih) - 1;  // too small a block is not read
  EXPECT_FALSE(ReadVideoInfo(mt, width, height, fourcc));
  mt.cbFormat = sizeof(vih);
  mt.formattype = FORMAT_VideoInfo2;
  EXPECT_FALSE(ReadVideoInfo(mt, width, height, fourcc));
  EXPECT_EQ(width, 7);
  EXPECT_EQ(height, 7);
  EXPECT_EQ(fourcc, 7u);
}

TEST(PictureSettings, PercentOfRangeRoundsHalfToEven) {
  struct Case {
    long min, max, current;
    int percent;
  };
  const Case cases[] = {
      {0, 255, 128, 50},   // 12800 / 255 = 50.196...
      {0, 255, 0, 0},
      {0, 255, 255, 100},
      {-10, 10, 0, 50},
      {0, 200, 1, 0},      // 0.5 rounds to even 0
      {0, 200, 3, 2},      // 1.5 rounds to even 2
      {0, 200, 5, 2},      // 2.5 rounds to even 2
      {5, 5, 5, 0},        // an empty range
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProcAmpPercent(c.min, c.max, c.current), c.percent)
        << c.min << ".." << c.max << " at " << c.current;
  }
}

// The value is min plus the percent of the range, rounded, then cut down to the step. A percent
// outside 0..100 returns the default unchanged, and a step of 0 leaves the rounded value as it is.
// The floating-point product makes 50% of 0..255 just under 127.5, so it rounds to 127 and not
// 128.
TEST(PictureSettings, ValueFromPercentRoundsThenCutsToStep) {
  struct Case {
    long min, max, step, def;
    int percent;
    long value;
  };
  const Case cases[] = {
      {0, 255, 2, 128, 50, 126},   // 2.55 * 50 = 127.49999999999999 -> 127 -> 126
      {0, 255, 1, 128, 50, 127},
      {0, 255, 2, 128, 100, 254},
      {0, 255, 2, 128, 0, 0},
      {-64, 64, 1, 0, 50, 0},
      {0, 255, 2, 128, -1, 128},   // outside 0..100: the default
      {0, 255, 2, 128, 101, 128},
      {0, 100, 0, 50, 33, 33},     // no step: nothing is cut
      {10, 10, 1, 10, 50, 10},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProcAmpValueFromPercent(c.min, c.max, c.step, c.def, c.percent), c.value)
        << c.min << ".." << c.max << " step " << c.step << " at " << c.percent << "%";
  }
}

// A media sample whose buffer size and valid length differ; its buffer
// address is refused with pointerResult when that is a failure.
class FakeSample final : public IMediaSample {
 public:
  FakeSample(BYTE* data, long size, long actual, HRESULT pointerResult = S_OK)
      : data_(data), size_(size), actual_(actual), pointerResult_(pointerResult) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** ppv) override {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // The fake lives on the stack, so reference counts are not kept and nothing is freed on release.
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  // A failing pointerResult hands out null together with that failure, as a refused buffer would.
  HRESULT STDMETHODCALLTYPE GetPointer(BYTE** p) override {
    *p = FAILED(pointerResult_) ? nullptr : data_;
    return pointerResult_;
  }
  // The buffer size and the valid length differ on purpose, so a test can tell which one the
  // grabber passes on.
  LONG STDMETHODCALLTYPE GetSize() override { return size_; }
  HRESULT STDMETHODCALLTYPE GetTime(REFERENCE_TIME*, REFERENCE_TIME*) override { return VFW_E_SAMPLE_TIME_NOT_SET; }
  HRESULT STDMETHODCALLTYPE SetTime(REFERENCE_TIME*, REFERENCE_TIME*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE IsSyncPoint() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetSyncPoint(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE IsPreroll() override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE SetPreroll(BOOL) override { return S_OK; }
  LONG STDMETHODCALLTYPE GetActualDataLength() override { return actual_; }
  HRESULT STDMETHODCALLTYPE SetActualDataLength(LONG) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetMediaType(AM_MEDIA_TYPE** mt) override {
    *mt = nullptr;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE SetMediaType(AM_MEDIA_TYPE*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE IsDiscontinuity() override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE SetDiscontinuity(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetMediaTime(LONGLONG*, LONGLONG*) override { return VFW_E_MEDIA_TIME_NOT_SET; }
  HRESULT STDMETHODCALLTYPE SetMediaTime(LONGLONG*, LONGLONG*) override { return S_OK; }

 private:
  BYTE* data_;
  long size_;
  long actual_;
  HRESULT pointerResult_;
};

// Records every (buffer, size) pair the grabber delivers, in order.
struct Received {
  std::vector<std::pair<BYTE*, int>> calls;
  // The callback holds this Received by pointer, so samples must stop reaching it before it is
  // destroyed.
  TVideoSampleCallBack CallBack() {
    return [this](BYTE* pb, int& size) {
      calls.emplace_back(pb, size);
      size = -5;  // a change the grabber side ignores
    };
  }
};

TEST(SampleGrabberCallback, PassesTheBufferSizeAndDropsEmptyOrEarlySamples) {
  ComPtr<TSampleGrabberCB> grabber = TSampleGrabberCB::Create();
  // The same object, seen through the interface a capture graph calls, so each check goes through
  // the COM entry points.
  ComPtr<ISampleGrabberCB> object(grabber.Get());
  BYTE bytes[16] = {};
  FakeSample sample(bytes, 16, 10);
  FakeSample empty(bytes, 0, 0);

  // Before a callback is installed every sample is dropped, and both
  // operations still answer S_OK.
  EXPECT_EQ(object->SampleCB(0.0, &sample), S_OK);
  EXPECT_EQ(object->BufferCB(0.0, bytes, 16), S_OK);

  Received received;
  grabber->SampleGrabberCB().SetCallBack(received.CallBack());
  // Zero-length samples are dropped on both entry points even with a callback installed.
  EXPECT_EQ(object->SampleCB(0.0, &empty), S_OK);
  EXPECT_EQ(object->BufferCB(0.0, bytes, 0), S_OK);
  EXPECT_TRUE(received.calls.empty());

  EXPECT_EQ(object->SampleCB(1.0, &sample), S_OK);
  EXPECT_EQ(object->BufferCB(2.0, bytes + 4, 12), S_OK);
  ASSERT_EQ(received.calls.size(), 2u);
  // SampleCB hands over GetPointer's address with GetSize, 16, and not the valid length 10;
  // BufferCB passes its arguments as they came.
  EXPECT_EQ(received.calls[0], std::make_pair(bytes, 16));  // GetSize, not the valid length
  EXPECT_EQ(received.calls[1], std::make_pair(bytes + 4, 12));

  // An empty callback stops delivery again, leaving the count at 2.
  grabber->SampleGrabberCB().SetCallBack(nullptr);
  object->SampleCB(3.0, &sample);
  EXPECT_EQ(received.calls.size(), 2u);
}

// A failing GetPointer still lets SampleCB answer S_OK. The callback is skipped and one failure is
// logged under step SampleCB.
TEST(SampleGrabberCallback, DropsASampleWhoseBufferCannotBeReadAndRecordsTheFailure) {
  ComPtr<TSampleGrabberCB> grabber = TSampleGrabberCB::Create();
  Received received;
  grabber->SampleGrabberCB().SetCallBack(received.CallBack());
  BYTE bytes[16] = {};
  FakeSample unreadable(bytes, 16, 16, E_UNEXPECTED);
  // The log is cleared first so that only this sample's failure is counted.
  ClearHResultFailures();

  EXPECT_EQ(grabber->SampleCB(0.0, &unreadable), S_OK);
  EXPECT_TRUE(received.calls.empty());
  const auto failures = RecentHResultFailures();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].Step, L"SampleCB");
  EXPECT_EQ(failures[0].Call, L"IMediaSample::GetPointer");
  EXPECT_EQ(failures[0].Result, HRESULT(0x8000FFFF));  // E_UNEXPECTED
  ClearHResultFailures();
}

// QueryInterface yields IUnknown, while an unrelated interface gives E_NOINTERFACE and leaves the
// out pointer null.
TEST(SampleGrabberCallback, AnswersOnlyItsOwnInterfaces) {
  ComPtr<TSampleGrabberCB> object = TSampleGrabberCB::Create();
  ComPtr<IUnknown> unknown;
  EXPECT_EQ(object.As(unknown), S_OK);
  ComPtr<IMediaSample> wrong;
  EXPECT_EQ(object.As(wrong), E_NOINTERFACE);
  EXPECT_FALSE(wrong);
}

// Detached outright or by an empty callback (as the frame source does when
// it goes away during a property call): either returns only once the
// running call has ended, and no call starts afterwards.
TEST(SampleGrabberCallback, DetachWaitsForTheCallbackInProgressAndStopsLaterOnes) {
  struct Case {
    const char* name;
    void (*detach)(TSampleGrabberCBImpl&);
  };
  const Case cases[] = {
      {"DetachCallBack", [](TSampleGrabberCBImpl& g) { g.DetachCallBack(); }},
      {"an empty callback", [](TSampleGrabberCBImpl& g) { g.SetCallBack(nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ComPtr<TSampleGrabberCB> grabber = TSampleGrabberCB::Create();
    ComPtr<ISampleGrabberCB> object(grabber.Get());
    std::atomic<bool> entered{false};
    std::atomic<bool> finished{false};
    std::atomic<int> calls{0};
    grabber->SampleGrabberCB().SetCallBack([&](BYTE*, int&) {
      ++calls;
      entered = true;
      Sleep(200);
      finished = true;
    });
    BYTE bytes[4] = {};
    // The streaming thread enters the callback, which sleeps 200 ms, and the main thread detaches
    // as soon as it sees entry. If detach did not wait, finished would still be false when
    // checked.
    std::thread streaming([&] { object->BufferCB(0.0, bytes, 4); });
    while (!entered) Sleep(1);
    c.detach(grabber->SampleGrabberCB());
    EXPECT_TRUE(finished);  // returned only after the running call
    streaming.join();
    // A sample after detaching must not reach the old callback, so the count stays 1.
    object->BufferCB(0.0, bytes, 4);
    EXPECT_EQ(calls, 1);
  }
}

// Samples flow on a thread while the callback is swapped midway. sent grows only after BufferCB
// returns, so after join every sent sample must have reached exactly one of the two callbacks, and
// second > 0 shows the swap took effect.
TEST(SampleGrabberCallback, ReplacingTheCallbackWhileSamplesFlowNeverLosesOne) {
  ComPtr<TSampleGrabberCB> grabber = TSampleGrabberCB::Create();
  ComPtr<ISampleGrabberCB> object(grabber.Get());
  std::atomic<int> first{0};
  std::atomic<int> second{0};
  grabber->SampleGrabberCB().SetCallBack([&](BYTE*, int&) { ++first; });
  std::atomic<bool> stop{false};
  std::atomic<int> sent{0};
  std::thread streaming([&] {
    BYTE bytes[4] = {};
    while (!stop) {
      object->BufferCB(0.0, bytes, 4);
      ++sent;
    }
  });
  while (sent < 1000) Sleep(1);
  grabber->SampleGrabberCB().SetCallBack([&](BYTE*, int&) { ++second; });
  const int at = sent;
  while (sent < at + 1000) Sleep(1);
  stop = true;
  streaming.join();
  EXPECT_EQ(first + second, sent.load());
  EXPECT_GT(second, 0);
}

}  // namespace
