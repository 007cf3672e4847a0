// Keyboard navigation of a form run by a foreign message loop: the arrow
// keys move within a row of buttons, Tab leaves a memo, Enter in a memo is
// a new line. Keys are posted to the focused control; the loop below only
// translates and dispatches, as a host application's does.
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "ui/Button.h"
#include "ui/DialogKeys.h"
#include "ui/Edit.h"
#include "ui/Panel.h"

namespace {

void HostLoop() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void Press(UINT key) {
  HWND focus = GetFocus();
  PostMessageW(focus, WM_KEYDOWN, key, 1);
  PostMessageW(focus, WM_KEYUP, key, 0xC0000001);
  HostLoop();
}

struct DialogKeysTest : ::testing::Test, FormFixture {
  DialogKeysTest() : keys(*form) {
    panel = Make<TPanel>(form.get(), 10);
    panel->SetBounds(10, 10, 400, 300);
    first = Make<TButton>(panel, 10);
    second = Make<TButton>(panel, 80);
    memo = Make<TMemo>(panel, 150);
    edit = Make<TEdit>(panel, 220);
  }
  // A control of the form (its owner) on parent.
  template <typename Control>
  Control* Make(TWinControl* parent, int top) {
    auto* control = new Control(form.get());
    control->SetParent(parent);
    control->SetBounds(10, top, 120, 60);
    return control;
  }
  TDialogKeys keys;
  TPanel* panel;
  TButton* first;
  TButton* second;
  TMemo* memo;
  TEdit* edit;
};

TEST_F(DialogKeysTest, ArrowsMoveWithinARowOfButtonsOnly) {
  SetFocus(first->Handle());
  Press(VK_DOWN);
  EXPECT_EQ(GetFocus(), second->Handle());
  Press(VK_DOWN);  // the row wraps; the memo is no part of it
  EXPECT_EQ(GetFocus(), first->Handle());
  Press(VK_UP);
  EXPECT_EQ(GetFocus(), second->Handle());
}

TEST_F(DialogKeysTest, TabLeavesAMemoWhereEnterMakesANewLine) {
  SetFocus(memo->Handle());
  Press(VK_RETURN);
  EXPECT_EQ(GetFocus(), memo->Handle());
  EXPECT_EQ(memo->Text(), L"\r\n");
  Press(VK_TAB);
  EXPECT_EQ(GetFocus(), edit->Handle());
  EXPECT_EQ(memo->Text(), L"\r\n");
}

TEST_F(DialogKeysTest, EnterClicksTheFocusedButtonHoweverItGotTheFocus) {
  int clicks = 0;
  second->OnClick = [&clicks](TObject*) { ++clicks; };
  SetFocus(second->Handle());  // not by Tab: no default style was given
  Press(VK_RETURN);
  EXPECT_EQ(clicks, 1);
}

}  // namespace
