// Modal for the whole thread: while a message box, a file dialog or a
// modal form is open, every other window of the thread (a host's window
// included) takes no input, and afterwards exactly the windows that were
// enabled are enabled again, the focus back where it was. Scripted seams
// run inside the same scope as the real boxes, which are tested here too.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rtl/Exceptions.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/Edit.h"
#include "ui/Forms.h"
#include "ui/ModalScope.h"
#include "ui/OpenDialog.h"
#include "ui/SaveDialog.h"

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

// Answers every box and dialog after calling Look.
struct LookingSeam : TModalSeam {
  std::function<void()> look;
  int ShowMessageBox(const TMessageRequest&) override {
    look();
    return mrYes;
  }
  bool OpenFile(TOpenFileRequest&) override {
    look();
    return false;
  }
  bool SaveFile(TSaveFileRequest&) override {
    look();
    return false;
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

TEST_F(Modal, EveryScriptedBoxAndDialogAndAModalFormDisableTheThreadsOtherWindowsWhileOpen) {
  LookingSeam seam;
  SetModalSeam(&seam);
  std::vector<ModalKind> kinds = SeamKinds();
  kinds.push_back({"ShowModal", [&seam] {
                     FormPtr modal(CreateForm<TForm>(nullptr));
                     Application->OnIdle = [&](TObject*, bool&) {
                       seam.look();
                       modal->SetModalResult(mrOk);
                     };
                     modal->ShowModal();
                     Application->OnIdle = nullptr;
                   }});
  for (const ModalKind& kind : kinds) {
    SCOPED_TRACE(kind.Name);
    Seen seen;
    seam.look = [&] { seen = Look(); };
    kind.Run();
    EXPECT_TRUE(seen.Open);
    EXPECT_FALSE(seen.HostEnabled);
    EXPECT_FALSE(seen.FormEnabled);
    EXPECT_FALSE(seen.DisabledBeforeEnabled);
    EXPECT_EQ(seen.Depth, 1);
    ExpectRestored();
  }
  SetModalSeam(nullptr);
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
    RealBox::onBox = [&](HWND) { seen = Look(); };
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, RealBox::Tick);
    ASSERT_TRUE(timer);
    EXPECT_EQ(c.Run(), c.Expected);
    KillTimer(nullptr, timer);
    EXPECT_TRUE(seen.Open);
    EXPECT_FALSE(seen.HostEnabled);
    EXPECT_FALSE(seen.FormEnabled);
    EXPECT_FALSE(seen.DisabledBeforeEnabled);
    ExpectRestored();
  }
}

}  // namespace
