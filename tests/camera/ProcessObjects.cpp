/*
 * Counts the process's kernel handles, GDI objects and USER objects for leak tests. When
 * GetGuiResources reports a nonzero USER count, every figure comes from the system. Otherwise the
 * constructor hooks the watched module's imports of object-making functions and their releasers.
 * Those hooks share one set of live handles, and Now reads that set together with the system's
 * handle list and a walk of this thread's windows. Destruction removes the hooks and empties the
 * set, which is shared by every instance.
 */
#include "ProcessObjects.h"

#include <set>
#include <vector>

#include "ImportHook.h"

namespace {

// GDI objects and window device contexts the watched module holds.
std::set<HANDLE>& Held() {
  static std::set<HANDLE> held;
  return held;
}

// One hooked import that makes an object: records what it returns.
template <int N, typename Function>
struct Maker;
// N gives each hooked import its own instantiation, so GetDC and GetWindowDC, which share one
// signature, still keep separate originals.
template <int N, typename Result, typename... Args>
struct Maker<N, Result (*)(Args...)> {
  static inline const void* original = nullptr;
  static Result WINAPI Call(Args... args) {
    // Calls the real function through the saved original and records only non-null results.
    const Result made = reinterpret_cast<Result (*)(Args...)>(original)(args...);
    if (made) Held().insert(reinterpret_cast<HANDLE>(made));
    return made;
  }
};

const void* deleteObject = nullptr;
const void* deleteDC = nullptr;
const void* releaseDC = nullptr;

// A handle leaves the set only when the real deletion succeeds.
BOOL WINAPI DeleteObjectHook(HGDIOBJ object) {
  const BOOL done = reinterpret_cast<decltype(&DeleteObject)>(deleteObject)(object);
  if (done) Held().erase(object);
  return done;
}
BOOL WINAPI DeleteDCHook(HDC dc) {
  const BOOL done = reinterpret_cast<decltype(&DeleteDC)>(deleteDC)(dc);
  if (done) Held().erase(dc);
  return done;
}
// ReleaseDC returns nonzero when it released the context, and only then is it forgotten.
int WINAPI ReleaseDCHook(HWND window, HDC dc) {
  const int done = reinterpret_cast<decltype(&ReleaseDC)>(releaseDC)(window, dc);
  if (done) Held().erase(dc);
  return done;
}

// The system's list of open handles (all processes): this process's entries.
long HandlesFromSystemList() {
  using Query = LONG(NTAPI*)(ULONG, PVOID, ULONG, PULONG);
  // Looked up at run time; when it is absent the query stays null, the loop never runs and the
  // result is -1.
  const auto query = reinterpret_cast<Query>(
      reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
  struct Entry {
    PVOID Object;
    ULONG_PTR Process;
    ULONG_PTR Handle;
    ULONG Access;
    USHORT BackTrace, Type;
    ULONG Attributes, Reserved;
  };
  struct List {
    ULONG_PTR Count, Reserved;
    Entry Entries[1];
  };
  constexpr ULONG kExtendedHandleInformation = 64;
  std::vector<std::uint8_t> buffer(1 << 20);
  // Up to four tries; any nonzero status grows the buffer fourfold, giving 1, 4, 16 and then 64
  // MiB.
  for (int attempt = 0; attempt < 4 && query; ++attempt) {
    ULONG needed = 0;
    const LONG status = query(kExtendedHandleInformation, buffer.data(), ULONG(buffer.size()), &needed);
    if (status == 0) {
      const auto* list = reinterpret_cast<const List*>(buffer.data());
      long count = 0;
      // The list covers all processes, so only entries with this process id are counted.
      for (ULONG_PTR i = 0; i < list->Count; ++i)
        if (list->Entries[i].Process == GetCurrentProcessId()) ++count;
      return count;
    }
    buffer.resize(buffer.size() * 4);
  }
  return -1;
}

// Adds one for the window it is given and calls itself for that window's children.
BOOL CALLBACK CountWindow(HWND window, LPARAM count) {
  ++*reinterpret_cast<long*>(count);
  EnumChildWindows(window, CountWindow, count);
  return TRUE;
}

long ThreadWindows() {
  long count = 0;
  EnumThreadWindows(GetCurrentThreadId(), CountWindow, reinterpret_cast<LPARAM>(&count));
  // Message-only windows are found by walking HWND_MESSAGE's children, and they count only when
  // they belong to this thread.
  for (HWND w = FindWindowExW(HWND_MESSAGE, nullptr, nullptr, nullptr); w;
       w = FindWindowExW(HWND_MESSAGE, w, nullptr, nullptr))
    if (GetWindowThreadProcessId(w, nullptr) == GetCurrentThreadId()) ++count;
  return count;
}

bool SystemCountsGui() { return GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS) != 0; }

}  // namespace

ProcessObjects::ProcessObjects(HMODULE module) {
  // Where the system keeps the counts, no hook is installed.
  if (SystemCountsGui()) return;
  // A hook that fails to install is dropped and leaves its original null.
  auto hook = [&](const char* dll, const char* name, const void* replacement, const void** original) {
    auto h = std::make_unique<ImportHook>(module, dll, name, replacement);
    if (!h->Installed()) return;
    *original = h->Original();
    hooks_.push_back(std::move(h));
  };
#define VELKARO_WATCH_MAKER(n, dll, name) \
  hook(dll, #name, reinterpret_cast<const void*>(&Maker<n, decltype(&name)>::Call), &Maker<n, decltype(&name)>::original)
  VELKARO_WATCH_MAKER(1, "gdi32.dll", CreateDIBSection);
  VELKARO_WATCH_MAKER(2, "gdi32.dll", CreateCompatibleDC);
  VELKARO_WATCH_MAKER(3, "gdi32.dll", CreateCompatibleBitmap);
  VELKARO_WATCH_MAKER(4, "gdi32.dll", CreateBitmap);
  VELKARO_WATCH_MAKER(5, "gdi32.dll", CreateFontIndirectW);
  VELKARO_WATCH_MAKER(6, "gdi32.dll", CreatePen);
  VELKARO_WATCH_MAKER(7, "gdi32.dll", ExtCreatePen);
  VELKARO_WATCH_MAKER(8, "gdi32.dll", CreateSolidBrush);
  VELKARO_WATCH_MAKER(9, "gdi32.dll", CreateBrushIndirect);
  VELKARO_WATCH_MAKER(10, "gdi32.dll", CreateRectRgn);
  VELKARO_WATCH_MAKER(11, "user32.dll", GetDC);
  VELKARO_WATCH_MAKER(12, "user32.dll", GetWindowDC);
#undef VELKARO_WATCH_MAKER
  hook("gdi32.dll", "DeleteObject", reinterpret_cast<const void*>(&DeleteObjectHook), &deleteObject);
  hook("gdi32.dll", "DeleteDC", reinterpret_cast<const void*>(&DeleteDCHook), &deleteDC);
  hook("user32.dll", "ReleaseDC", reinterpret_cast<const void*>(&ReleaseDCHook), &releaseDC);
}

ProcessObjects::~ProcessObjects() {
  // The hooks are removed before the set is emptied.
  hooks_.clear();
  Held().clear();
}

ObjectCounts ProcessObjects::Now() const {
  ObjectCounts counts;
  DWORD handles = 0;
  // The system's handle count is used unless the call fails or reports 0; then the system list is
  // used, which can give -1.
  counts.Handles = GetProcessHandleCount(GetCurrentProcess(), &handles) && handles != 0 ? long(handles)
                                                                                       : HandlesFromSystemList();
  if (SystemCountsGui()) {
    counts.Gdi = long(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS));
    counts.User = long(GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS));
  } else {
    counts.Gdi = long(Held().size());
    counts.User = ThreadWindows();
  }
  return counts;
}
