/*
 * Adapts TVideoSample to the TCaptureGraph interface by holding one by value and forwarding each
 * call, converting parameter types where the two differ. It then packages that adapter and
 * ListVideoDevices as the real capture backend.
 */
#include "camera/CaptureGraph.h"

namespace {

// TVideoSample seen through TCaptureGraph.
class TVideoSampleGraph final : public TCaptureGraph {
 public:
  // The sample is built in the initialiser list, so its constructor's result lands in hr before
  // the factory returns the graph.
  TVideoSampleGraph(HWND canvas, bool forceRGB, int whichMethod, HRESULT& hr)
      : sample_(canvas, forceRGB, whichMethod, hr) {}

  HRESULT StartVideo(const UnicodeString& name, bool visible, UnicodeString& selected) override {
    return sample_.StartVideo(name, visible, selected);
  }
  HRESULT GetStreamInfo(int& width, int& height, std::uint32_t& fourCC) override {
    // Seeding code with the caller's value keeps FourCC unchanged when the sample leaves it
    // untouched, as for a format that is not video-info.
    DWORD code = fourCC;
    const HRESULT hr = sample_.GetStreamInfo(width, height, code);
    fourCC = code;
    return hr;
  }
  void SetCallBack(TVideoSampleCallBack callBack) override { sample_.SetCallBack(std::move(callBack)); }
  HRESULT PauseVideo() override { return sample_.PauseVideo(); }
  HRESULT ResumeVideo() override { return sample_.ResumeVideo(); }
  TPLAYSTATE PlayState() const override { return sample_.PlayState(); }
  HRESULT ShowPropertyDialog() override { return sample_.ShowPropertyDialog(); }
  HRESULT ShowPropertyDialog_CaptureStream() override { return sample_.ShowPropertyDialog_CaptureStream(); }
  HRESULT ShowVfWCaptureDlg() override { return sample_.ShowVfWCaptureDlg(); }
  void GetListOfVideoSizes(TStringList& sizes) override { sample_.GetListOfVideoSizes(sizes); }
  HRESULT SetVideoSizeByListIndex(int index) override { return sample_.SetVideoSizeByListIndex(index); }
  HRESULT GetVideoPropAmpEx(long prop, int& min, int& max, int& step, int& def, int& flags, int& actual) override {
    // Each long starts from the caller's int, so any output the sample does not write comes back
    // as it went in; the results are then narrowed back to int.
    long lmin = min, lmax = max, lstep = step, ldef = def, lflags = flags, lactual = actual;
    const HRESULT hr = sample_.GetVideoPropAmpEx(static_cast<VideoProcAmpProperty>(prop), lmin, lmax, lstep, ldef,
                                                 lflags, lactual);
    min = static_cast<int>(lmin);
    max = static_cast<int>(lmax);
    step = static_cast<int>(lstep);
    def = static_cast<int>(ldef);
    flags = static_cast<int>(lflags);
    actual = static_cast<int>(lactual);
    return hr;
  }
  HRESULT SetVideoPropAmpEx(long prop, int flags, int value) override {
    return sample_.SetVideoPropAmpEx(static_cast<VideoProcAmpProperty>(prop), flags, value);
  }
  HRESULT NotifyEventsTo(HWND window, UINT message) override { return sample_.NotifyEventsTo(window, message); }
  HRESULT NextEvent(long& code, LONG_PTR& param1, LONG_PTR& param2) override {
    return sample_.NextEvent(code, param1, param2);
  }

 private:
  TVideoSample sample_;
};

}  // namespace

TCaptureBackend VideoSampleBackend() {
  TCaptureBackend backend;
  // Captures nothing; the graph is returned even when hr reports a failure, for the caller to
  // destroy.
  backend.Create = [](HWND canvas, bool forceRGB, int whichMethod, HRESULT& hr) -> std::unique_ptr<TCaptureGraph> {
    return std::make_unique<TVideoSampleGraph>(canvas, forceRGB, whichMethod, hr);
  };
  // Passes on ListVideoDevices' result, which is S_FALSE with an empty list when there is no
  // device.
  backend.ListDevices = [](TStringList& list) { return ListVideoDevices(list); };
  return backend;
}
