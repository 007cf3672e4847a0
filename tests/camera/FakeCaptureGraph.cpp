#include "FakeCaptureGraph.h"

#include <stdexcept>

// Starts at 500000 ms until a test sets its own time; FakeClock reads it atomically, so the
// streaming side sees the test's value.
std::atomic<std::uint32_t> FakeNow{500000};
std::uint32_t FakeClock() { return FakeNow.load(); }

namespace {

class FakeGraph final : public TCaptureGraph {
 public:
  explicit FakeGraph(FakeGraphScript& script) : s_(script) { ++s_.Created; }
  // Clearing CallBack turns the script's Push into a no-op once the graph is gone.
  ~FakeGraph() override {
    s_.CallBack = nullptr;
    s_.State = PS_Stopped;
    s_.EventWindow = nullptr;
    s_.Events.clear();
    ++s_.Destroyed;
  }
  HRESULT StartVideo(const UnicodeString& name, bool, UnicodeString& selected) override {
    s_.StartedDevice = name;
    // The device name is recorded before the throw, so a test can still see which device was asked
    // for.
    if (s_.StartThrows) throw std::runtime_error("no graph without a device filter");
    // Whatever name was asked for, the selected device is always reported as this one.
    selected = L"Camara uno";
    // A failing StartResult leaves State as it was.
    if (SUCCEEDED(s_.StartResult)) s_.State = PS_Running;
    return s_.StartResult;
  }
  HRESULT GetStreamInfo(int& width, int& height, std::uint32_t& fourCC) override {
    width = s_.Width;
    height = s_.Height;
    fourCC = s_.FourCC;
    return s_.StreamInfoResult;
  }
  void SetCallBack(TVideoSampleCallBack callBack) override { s_.CallBack = std::move(callBack); }
  HRESULT PauseVideo() override {
    s_.State = PS_Paused;
    return S_OK;
  }
  HRESULT ResumeVideo() override {
    s_.State = PS_Running;
    return S_OK;
  }
  TPLAYSTATE PlayState() const override { return s_.State; }
  HRESULT ShowPropertyDialog() override { return PropertyCall(); }
  HRESULT ShowPropertyDialog_CaptureStream() override { return PropertyCall(); }
  HRESULT ShowVfWCaptureDlg() override { return S_OK; }
  void GetListOfVideoSizes(TStringList& sizes) override {
    sizes.Clear();
    sizes.Add(L"64*48  (YUY2)");
  }
  HRESULT SetVideoSizeByListIndex(int index) override {
    if (s_.OnSetVideoSize) s_.OnSetVideoSize(index);
    return S_OK;
  }
  HRESULT GetVideoPropAmpEx(long, int& min, int& max, int& step, int& def, int& flags, int& actual) override {
    min = 0;
    max = 255;
    step = 1;
    def = 128;
    flags = 1;
    actual = 100;
    return S_OK;
  }
  HRESULT SetVideoPropAmpEx(long, int, int) override { return S_OK; }
  HRESULT NotifyEventsTo(HWND window, UINT message) override {
    s_.EventWindow = window;
    s_.EventMessage = message;
    return S_OK;
  }
  HRESULT NextEvent(long& code, LONG_PTR& param1, LONG_PTR& param2) override {
    // With no queued event the outputs stay untouched and E_ABORT is returned.
    if (s_.Events.empty()) return E_ABORT;
    code = s_.Events.front().Code;
    param1 = s_.Events.front().Param1;
    param2 = s_.Events.front().Param2;
    s_.Events.pop_front();
    return S_OK;
  }

 private:
  // Runs the test's hook synchronously, inside the call, as a modal dialog's loop would.
  HRESULT PropertyCall() {
    if (s_.OnPropertyCall) s_.OnPropertyCall();
    return S_OK;
  }
  FakeGraphScript& s_;
};

}  // namespace

TCaptureBackend FakeBackend(FakeGraphScript& script) {
  TCaptureBackend backend;
  // hr takes CreateResult, but a graph is returned even when that result is a failure.
  backend.Create = [&script](HWND owner, bool, int, HRESULT& hr) -> std::unique_ptr<TCaptureGraph> {
    hr = script.CreateResult;
    script.Owner = owner;
    return std::make_unique<FakeGraph>(script);
  };
  // Replaces the list's contents with the script's devices, in their order.
  backend.ListDevices = [&script](TStringList& list) {
    list.Clear();
    for (const UnicodeString& d : script.Devices) list.Add(d);
    return S_OK;
  };
  return backend;
}
