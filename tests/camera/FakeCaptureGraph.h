#pragma once
// A capture graph that runs no device: its results are scripted and its
// frames are pushed by the test through the installed callback.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "camera/CaptureGraph.h"

struct FakeGraphScript {
  HRESULT CreateResult = S_OK;
  HRESULT StartResult = S_OK;
  bool StartThrows = false;
  HRESULT StreamInfoResult = S_OK;
  int Width = 64;
  int Height = 48;
  std::uint32_t FourCC = 0;
  // Filled in by the graph.
  int Created = 0;
  int Destroyed = 0;
  TVideoSampleCallBack CallBack;
  UnicodeString StartedDevice;  // the name given to the last StartVideo
  TPLAYSTATE State = PS_Stopped;
  std::vector<UnicodeString> Devices{L"Camara uno", L"Camara dos"};
  // Where the graph announces its events (NotifyEventsTo), and the events
  // waiting to be taken.
  HWND EventWindow = nullptr;
  UINT EventMessage = 0;
  struct Event {
    long Code;
    LONG_PTR Param1, Param2;
  };
  std::deque<Event> Events;
  // The window handle the graph was made with (the owner of its dialogs),
  // and what a property call does while it runs (the dialog's own loop).
  HWND Owner = nullptr;
  std::function<void()> OnPropertyCall;
  // What a change of format by its index in the list of sizes does.
  std::function<void(int ListIndex)> OnSetVideoSize;

  // Queues an event and announces it, as the graph does.
  void RaiseEvent(long code, LONG_PTR param1, LONG_PTR param2) {
    Events.push_back({code, param1, param2});
    if (EventWindow) PostMessageW(EventWindow, EventMessage, 0, 0);
  }

  // Pushes one frame through the callback as the streaming thread does.
  void Push(const std::uint8_t* bytes, int size) const {
    if (!CallBack) return;
    int s = size;
    CallBack(const_cast<std::uint8_t*>(bytes), s);
  }
  void Push(const std::vector<std::uint8_t>& bytes) const { Push(bytes.data(), static_cast<int>(bytes.size())); }
};

TCaptureBackend FakeBackend(FakeGraphScript& script);

// The clock the frame source reads in tests: milliseconds, set by the test.
extern std::atomic<std::uint32_t> FakeNow;
std::uint32_t FakeClock();
