// Modal for the whole thread: while a message box, a file dialog or a
// modal form is open, every other window of the thread (a host's window
// included) takes no input, and afterwards exactly the windows that were
// enabled are enabled again, the focus back where it was. The owner of a
// box or dialog is left to it: a box enables again only an owner that it
// disabled itself, and one that goes while its owner is disabled passes
// the activation to another program's window. Scripted seams run inside
// the same scope as the real boxes, which are tested here too.
#include <gtest/gtest.h>

#include <objbase.h>
#include <olectl.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BlankPropertyPage.h"
#include "PluginWindows.h"
#include "rtl/Exceptions.h"
#include "ui/Application.h"
#include "ui/Boundary.h"
#include "ui/Dialogs.h"
#include "ui/Edit.h"
#include "ui/Forms.h"
#include "ui/ModalScope.h"
#include "ui/OpenDialog.h"
#include "ui/SaveDialog.h"
#include "ui/SystemModal.h"

namespace {

using FormPtr = std::unique_ptr<TForm, TFreeDeleter>;

// A plain top-level window of this thread, as a host's own window is.
struct PlainWindow {
  explicit PlainWindow(bool enabled)
      : hwnd(CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE | (enabled ? 0 : WS_DISABLED),
                             0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr)) {}
  ~PlainWindow() { DestroyWindow(hwnd); }
  HWND hwnd;
};

// What the windows were like while the modal thing was open.
struct Seen {
  bool Open = false;
  bool HostEnabled = true;
  bool FormEnabled = true;
  bool DisabledBeforeEnabled = true;
  int Depth = 0;
};

// A host window, the form of the plug-in with an edit that has the focus,
// and a window that was disabled before anything was shown.
class Modal : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host_.hwnd);
    ASSERT_TRUE(disabledBefore_.hwnd);
    form_->SetBounds(300, 0, 300, 200);
    edit_ = new TEdit(form_.get());
    edit_->SetParent(form_.get());
    form_->Show();
    SetFocus(edit_->Handle());
    ASSERT_EQ(GetActiveWindow(), form_->Handle());
    ASSERT_EQ(GetFocus(), edit_->Handle());
  }

  Seen Look() const {
    return {true, IsWindowEnabled(host_.hwnd) != FALSE, IsWindowEnabled(form_->Handle()) != FALSE,
            IsWindowEnabled(disabledBefore_.hwnd) != FALSE, TModalScope::Depth()};
  }

  // The windows as they must be again once the modal thing has ended.
  void ExpectRestored() const {
    EXPECT_TRUE(IsWindowEnabled(host_.hwnd));
    EXPECT_TRUE(IsWindowEnabled(form_->Handle()));
    EXPECT_FALSE(IsWindowEnabled(disabledBefore_.hwnd));
    EXPECT_EQ(TModalScope::Depth(), 0);
    EXPECT_EQ(GetActiveWindow(), form_->Handle());
    EXPECT_EQ(GetFocus(), edit_->Handle());
  }

  PlainWindow host_{true};
  PlainWindow disabledBefore_{false};
  FormPtr form_{CreateForm<TForm>(nullptr)};
  TEdit* edit_ = nullptr;
};

// Answers every box and dialog after calling look and noting the owner.
struct LookingSeam : TModalSeam {
  std::function<void()> look;
  HWND owner = nullptr;
  int ShowMessageBox(const TMessageRequest&) override {
    Open();
    return mrYes;
  }
  bool OpenFile(TOpenFileRequest&) override {
    Open();
    return false;
  }
  bool SaveFile(TSaveFileRequest&) override {
    Open();
    return false;
  }
  void Open() {
    owner = Owner();
    look();
  }
};

struct ModalKind {
  const char* Name;
  std::function<void()> Run;
};

std::vector<ModalKind> SeamKinds() {
  return {
      {"ShowMessage", [] { ShowMessage(L"No hay elemento seleccionado"); }},
      {"MessageDlg", [] { MessageDlg(L"\u00bfSeguro que quiere borrar esta imagen?", mtConfirmation, mbYes | mbNo); }},
      {"the exception report", [] { Application->ShowException(Exception(L"database is locked")); }},
      {"an exception handled",
       [] {
         try {
           throw Exception(L"disk I/O error");
         } catch (...) {
           Application->HandleException(nullptr);
         }
       }},
      {"TOpenDialog", [] { TOpenDialog(nullptr).Execute(); }},
      {"TSaveDialog", [] { TSaveDialog(nullptr).Execute(); }},
  };
}

// The form, active at the call, owns the box: the scope leaves it to the
// box (a scripted one here, which does nothing with it) and disables the
// rest.
TEST_F(Modal, EveryScriptedBoxAndDialogLeavesItsOwnerToItAndDisablesTheThreadsOtherWindowsWhileOpen) {
  LookingSeam seam;
  SetModalSeam(&seam);
  for (const ModalKind& kind : SeamKinds()) {
    SCOPED_TRACE(kind.Name);
    Seen seen;
    seam.owner = nullptr;
    seam.look = [&] { seen = Look(); };
    kind.Run();
    EXPECT_TRUE(seen.Open);
    EXPECT_EQ(seam.owner, form_->Handle());
    EXPECT_TRUE(seen.FormEnabled) << "the scope disabled the box's owner";
    EXPECT_FALSE(seen.HostEnabled);
    EXPECT_FALSE(seen.DisabledBeforeEnabled);
    EXPECT_EQ(seen.Depth, 1);
    ExpectRestored();
  }
  SetModalSeam(nullptr);
}

// A modal form disables and enables its owner itself, through its scope,
// and its owner is enabled and active again as the form hides.
TEST_F(Modal, AModalFormDisablesTheThreadsOtherWindowsWhileOpenAndItsOwnerIsActiveAsItHides) {
  FormPtr modal(CreateForm<TForm>(nullptr));
  Seen seen;
  Application->OnIdle = [&](TObject*, bool&) {
    seen = Look();
    modal->SetModalResult(mrOk);
  };
  bool ownerActiveAtHide = false;  // seen as the form has just hidden
  modal->OnHide = [&](TObject*) {
    ownerActiveAtHide = IsWindowEnabled(form_->Handle()) && GetActiveWindow() == form_->Handle();
  };
  modal->ShowModal();
  Application->OnIdle = nullptr;
  EXPECT_TRUE(seen.Open);
  EXPECT_EQ(GetWindow(modal->Handle(), GW_OWNER), form_->Handle());
  EXPECT_FALSE(seen.FormEnabled);
  EXPECT_FALSE(seen.HostEnabled);
  EXPECT_FALSE(seen.DisabledBeforeEnabled);
  EXPECT_EQ(seen.Depth, 1);
  EXPECT_TRUE(ownerActiveAtHide);
  ExpectRestored();
}

TEST_F(Modal, AnExceptionThatLeavesTheSeamLeavesTheWindowsAsTheyWere) {
  struct ThrowingSeam : TModalSeam {
    int ShowMessageBox(const TMessageRequest&) override { throw Exception(L"no box"); }
    bool OpenFile(TOpenFileRequest&) override { throw Exception(L"no dialog"); }
  } seam;
  SetModalSeam(&seam);
  EXPECT_THROW(MessageDlg(L"?", mtConfirmation, mbYes | mbNo), Exception);
  ExpectRestored();
  EXPECT_THROW(TOpenDialog(nullptr).Execute(), Exception);
  ExpectRestored();
  SetModalSeam(nullptr);
}

TEST_F(Modal, TheEndHandlerRunsOnceTheOutermostLoopHasEnded) {
  std::vector<int> ends;
  SetModalEndHandler([&] { ends.push_back(TModalScope::Depth()); });
  {
    TModalScope outer;
    {
      TModalScope inner;
      EXPECT_EQ(TModalScope::Depth(), 2);
    }
    EXPECT_TRUE(ends.empty());
    EXPECT_FALSE(IsWindowEnabled(host_.hwnd)) << "the inner scope gave back what the outer one took";
    outer.End();
    EXPECT_EQ(ends, std::vector<int>{0});
  }
  EXPECT_EQ(ends, std::vector<int>{0}) << "ended once";
  SetModalEndHandler(nullptr);
  ExpectRestored();
}

// A modal window that a system call shows (a property frame) with the form
// as its owner: the form takes no input while it is up, also while a box
// of the frame comes and goes, and is enabled again before the frame
// hides, so that it is active after. The frame owned by the form or by
// none (the system builds differ), hidden before it is destroyed or not.
TEST_F(Modal, ASystemModalWindowKeepsItsOwnerDisabledUntilItGoes) {
  struct Case {
    const char* Name;
    bool Owned;
    bool HiddenFirst;
  };
  const Case cases[] = {
      {"ownerless, hidden first", false, true},
      {"owned, destroyed while shown", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Seen seen;
    bool enabledAfterInnerBox = true;
    HWND activeAtHide = nullptr;
    RunSystemModal(form_->Handle(), [&] {
      HWND frame = CreateWindowExW(0, L"STATIC", L"frame", WS_POPUP | WS_CAPTION | WS_VISIBLE, 50, 50, 200, 100,
                                   c.Owned ? form_->Handle() : nullptr, nullptr, nullptr, nullptr);
      ASSERT_TRUE(frame);
      HWND box = CreateWindowExW(0, L"STATIC", L"box", WS_POPUP | WS_CAPTION | WS_VISIBLE, 80, 80, 100, 50, frame,
                                 nullptr, nullptr, nullptr);
      seen = Look();
      ShowWindow(box, SW_HIDE);
      DestroyWindow(box);
      enabledAfterInnerBox = IsWindowEnabled(form_->Handle()) != FALSE;
      if (c.HiddenFirst) {
        ShowWindow(frame, SW_HIDE);
        activeAtHide = GetActiveWindow();
      }
      DestroyWindow(frame);
      if (!c.HiddenFirst) activeAtHide = GetActiveWindow();
    });
    EXPECT_TRUE(seen.Open);
    EXPECT_FALSE(seen.FormEnabled);
    EXPECT_FALSE(seen.HostEnabled);
    EXPECT_FALSE(seen.DisabledBeforeEnabled);
    EXPECT_EQ(seen.Depth, 1);
    EXPECT_FALSE(enabledAfterInnerBox) << "the frame's own box enabled the owner";
    EXPECT_EQ(activeAtHide, form_->Handle()) << "the frame went while its owner was disabled";
    ExpectRestored();
  }
}

// The real boxes of the default seam, found by a timer of this thread,
// which the box's own message loop runs.
struct RealBox {
  static inline std::function<void(HWND)> onBox;
  static inline int button = IDOK;

  static BOOL CALLBACK FindDialog(HWND hwnd, LPARAM found) {
    wchar_t name[16] = {};
    GetClassNameW(hwnd, name, 16);
    if (!IsWindowVisible(hwnd) || std::wstring(name) != L"#32770") return TRUE;
    *reinterpret_cast<HWND*>(found) = hwnd;
    return FALSE;
  }
  static void CALLBACK Tick(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND box = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(&box));
    if (!box) return;
    KillTimer(nullptr, timer);
    onBox(box);
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, button)));
  }
};

TEST_F(Modal, RealBoxesAndFileDialogsDisableTheThreadsOtherWindowsWhileOpen) {
  struct Case {
    const char* Name;
    int Button;  // pressed on the box
    std::function<int()> Run;
    int Expected;
  };
  const Case cases[] = {
      {"ShowMessage", IDOK, [] { ShowMessage(L"No hay elemento seleccionado"); return 0; }, 0},
      {"MessageDlg", IDYES,
       [] { return MessageDlg(L"\u00bfSeguro que quiere borrar esta imagen?", mtConfirmation, mbYes | mbNo); },
       mrYes},
      {"TOpenDialog", IDCANCEL, [] { return TOpenDialog(nullptr).Execute() ? 1 : 0; }, 0},
      {"TSaveDialog", IDCANCEL, [] { return TSaveDialog(nullptr).Execute() ? 1 : 0; }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Seen seen;
    RealBox::button = c.Button;
    HWND owner = nullptr;
    RealBox::onBox = [&](HWND box) {
      seen = Look();
      owner = GetWindow(box, GW_OWNER);
    };
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, RealBox::Tick);
    ASSERT_TRUE(timer);
    EXPECT_EQ(c.Run(), c.Expected);
    KillTimer(nullptr, timer);
    EXPECT_TRUE(seen.Open);
    EXPECT_EQ(owner, form_->Handle()) << "owned by the window active at the call";
    EXPECT_FALSE(seen.HostEnabled);
    EXPECT_FALSE(seen.FormEnabled) << "the box disables its owner";
    EXPECT_FALSE(seen.DisabledBeforeEnabled);
    ExpectRestored();
  }
}

// Opens the inner window from the form's loop, as a click does: from a
// message that the loop dispatches.
struct Opener {
  static inline std::function<void()> open;
  static void CALLBACK Tick(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    if (const auto now = std::exchange(open, nullptr)) now();
  }
};

// From the loop of the first dialog that shows: the modal loops are ended,
// and what is tried meanwhile is noted. A dialog still there ten seconds
// later is cancelled (rescued), so that a loop that does not end fails the
// test instead of hanging it.
struct Ending {
  static inline bool done = false;
  static inline bool boxRefused = false;
  static inline bool windowRefused = false;
  static inline bool rescued = false;
  static inline DWORD endedAt = 0;

  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), RealBox::FindDialog, reinterpret_cast<LPARAM>(&dialog));
    if (done) {
      if (GetTickCount() - endedAt < 10000) return;
      rescued = true;
      for (HWND dialog : DialogosDelHilo()) PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
      return;
    }
    if (!dialog) return;
    done = true;
    endedAt = GetTickCount();
    EndModalLoops();
    try {
      ShowMessage(L"after the end");
    } catch (const EAbort&) {
      boxRefused = true;
    }
    FormPtr late(CreateForm<TForm>(nullptr));
    try {
      late->Handle();
    } catch (const EAbort&) {
      windowRefused = true;
    }
  }
};

// A host that takes the library away from inside nested modal loops: a
// modal form, and in it a box, a file dialog or a property frame (Wine's
// own). EndModalLoops, called from the innermost loop, ends them all: the
// inner one's opener and ShowModal get EAbort, the form asks nothing
// before it goes, and until the outermost call into the library has ended
// no modal window opens and no window is made.
TEST_F(Modal, EndModalLoopsEndsNestedRunsAndTheirOpenersActOnNothingMore) {
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  const BlankPropertyPageClass page;
  ASSERT_EQ(page.Registered(), S_OK);
  AnyObject object;
  struct Case {
    const char* Name;
    std::function<void(TForm& form)> Inner;
  };
  const Case cases[] = {
      {"a box", [](TForm&) { MessageDlg(L"\u00bfSeguro que quiere borrar esta imagen?", mtConfirmation, mbYes | mbNo); }},
      {"a file dialog", [](TForm&) { TOpenDialog(nullptr).Execute(); }},
      {"a property frame",
       [&](TForm& form) {
         RunSystemModal(form.Handle(), [&] {
           IUnknown* objects[] = {&object};
           CLSID pages[] = {kBlankPropertyPage};
           OleCreatePropertyFrame(form.Handle(), 0, 0, L"Camara uno", 1, objects, 1, pages, 0, 0, nullptr);
         });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Ending::done = Ending::boxRefused = Ending::windowRefused = Ending::rescued = false;
    bool innerAborted = false;
    int asked = 0;
    {
      const TBoundary call;  // the host's call into the library
      FormPtr modal(CreateForm<TForm>(nullptr));
      modal->OnCloseQuery = [&](TObject*, bool& canClose) {
        ++asked;
        canClose = Ending::rescued;
      };
      Opener::open = [&] {
        try {
          c.Inner(*modal);
        } catch (const EAbort&) {
          innerAborted = true;
        }
      };
      ASSERT_TRUE(SetTimer(nullptr, 0, 20, Opener::Tick));
      const UINT_PTR timer = SetTimer(nullptr, 0, 20, Ending::Tick);
      ASSERT_TRUE(timer);
      EXPECT_THROW(modal->ShowModal(), EAbort);
      KillTimer(nullptr, timer);
      EXPECT_TRUE(Ending::done) << "no dialog showed";
      EXPECT_FALSE(Ending::rescued) << "a loop did not end";
      EXPECT_TRUE(innerAborted);
      EXPECT_EQ(asked, 0) << "the form asked before it went";
      EXPECT_TRUE(DialogosDelHilo().empty());
      EXPECT_FALSE(IsWindowVisible(modal->Handle()));
      EXPECT_TRUE(Ending::boxRefused) << "a box opened while the loops were ending";
      EXPECT_TRUE(Ending::windowRefused) << "a window was made while the loops were ending";
      EXPECT_TRUE(ModalLoopsEnding());
    }
    EXPECT_FALSE(ModalLoopsEnding()) << "still ending after the outermost call";
    ExpectRestored();
  }
  CoUninitialize();
}

}  // namespace
