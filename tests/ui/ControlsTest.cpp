// The plain controls: texts sized to the font, buttons and check boxes
// that click, combo boxes with objects, edits that tell of changes, the
// open dialog through the seam.
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/DateTimePicker.h"
#include "ui/ComboBox.h"
#include "ui/Edit.h"
#include "ui/Label.h"
#include "ui/OpenDialog.h"
#include "ui/PaintBox.h"
#include "ui/Panel.h"
#include "ui/Screen.h"

namespace {

// Uses the form and seam from FormFixture. Each test adds controls owned by that form.
struct Controls : ::testing::Test, FormFixture {};

TEST_F(Controls, DefaultFontIsTahomaEightPoints) {
  auto* label = new TLabel(form.get());
  label->SetParent(form.get());
  EXPECT_EQ(label->Font().Name(), L"Tahoma");
  // A height of -11 is a character height of 11 pixels, which at 96 dpi is 8 points.
  EXPECT_EQ(label->Font().Height(), -11);
  EXPECT_EQ(label->Font().Size(), 8);
  LOGFONTW font{};
  // The font's GDI object is read back to check that the handle was built with the same height and
  // face.
  GetObjectW(label->Font().Handle(), sizeof(font), &font);
  EXPECT_EQ(font.lfHeight, -11);
  EXPECT_STREQ(font.lfFaceName, L"Tahoma");
}

TEST_F(Controls, LabelsSizeThemselvesToTheirCaption) {
  auto* label = new TLabel(form.get());
  label->SetParent(form.get());
  label->SetBounds(72, 110, 10, 10);
  label->SetCaption(L"Descripción");
  // One line of the font (13 pixels for Tahoma 8 on Windows).
  HDC dc = GetDC(nullptr);
  SelectObject(dc, label->Font().Handle());
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  ReleaseDC(nullptr, dc);
  // The label's height equals one line of its font, measured from that font's own text metrics.
  EXPECT_EQ(label->Height(), metrics.tmHeight);
  const int shortWidth = label->Width();
  EXPECT_GT(shortWidth, 30);
  label->SetCaption(L"Descripción del elemento");
  EXPECT_GT(label->Width(), shortWidth);
  // Sizing to the caption changes width and height but keeps Left at 72.
  EXPECT_EQ(label->Left(), 72);

  // Right-aligned in a panel: the label keeps the panel's height and its width follows the text.
  auto* panel = new TPanel(form.get());
  panel->SetParent(form.get());
  panel->SetBounds(0, 0, 300, 69);
  auto* version = new TLabel(form.get());
  version->SetParent(panel);
  version->SetAlign(alRight);
  version->SetAlignment(taRightJustify);
  version->SetLayout(tlCenter);
  version->SetCaption(L"V 1.10");
  // The 69-pixel panel, less one bevel pixel at top and bottom, leaves 67, which alRight fills.
  EXPECT_EQ(version->Height(), 67);  // inside the panel's one-pixel bevel
  // The right edge stops at 299, one bevel pixel inside the panel's 300-pixel width.
  EXPECT_EQ(version->Left() + version->Width(), 299);
}

TEST_F(Controls, ButtonsAndCheckBoxesClick) {
  auto* button = new TButton(form.get());
  button->SetParent(form.get());
  int clicks = 0;
  button->OnClick = [&](TObject* sender) {
    EXPECT_EQ(sender, button);
    ++clicks;
  };
  // BM_CLICK goes through the window procedure, so OnClick fires with the button as sender.
  SendMessageW(button->Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(clicks, 1);
  button->SetEnabled(false);
  // Disabling the component disables the native window.
  EXPECT_FALSE(IsWindowEnabled(button->Handle()));

  auto* check = new TCheckBox(form.get());
  check->SetParent(form.get());
  SendMessageW(check->Handle(), BM_CLICK, 0, 0);
  // The native click toggles the box, and Checked reads that state back.
  EXPECT_TRUE(check->Checked());
  check->SetChecked(false);
  EXPECT_EQ(SendMessageW(check->Handle(), BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

TEST_F(Controls, ButtonModalResultEndsAModalForm) {
  auto* dialog = CreateForm<TForm>(nullptr);
  auto* ok = new TButton(dialog);
  ok->SetParent(dialog);
  ok->SetModalResult(mrOk);
  // The click is posted rather than sent, so it is handled by the message loop ShowModal runs. The
  // button's modal result then ends that loop and becomes ShowModal's return value.
  dialog->OnActivate = [&](TObject*) { PostMessageW(ok->Handle(), BM_CLICK, 0, 0); };
  Application->OnIdle = [&](TObject*, bool&) { PostMessageW(ok->Handle(), BM_CLICK, 0, 0); };
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  // The idle handler captures this test's locals, so it is cleared before they go out of scope.
  Application->OnIdle = nullptr;
  dialog->Free();
}

TEST_F(Controls, ComboBoxItemsCarryObjectsAndOnlyTheUserRaisesOnChange) {
  auto* combo = new TComboBox(form.get());
  combo->SetStyle(csDropDownList);
  combo->SetParent(form.get());
  int changes = 0;
  combo->OnChange = [&](TObject*) { ++changes; };
  combo->Items().AddObject(L"Hormigón", 1);
  combo->Items().AddObject(L"Metálico", 2);
  combo->Items().AddObject(L"Otro", 5);
  // Setting the index from code does not raise OnChange.
  combo->SetItemIndex(0);
  EXPECT_EQ(combo->Text(), L"Hormigón");
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(SendMessageW(combo->Handle(), CB_GETCOUNT, 0, 0), 3);

  // The user picks the third item.
  SendMessageW(combo->Handle(), CB_SETCURSEL, 2, 0);
  // The form receives the same notification a real selection sends, with the control ID and window
  // handle, so the combo treats it as the user's change.
  SendMessageW(form->Handle(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo->Handle()), CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(combo->Handle()));
  EXPECT_EQ(changes, 1);
  // The selected index 2 carries the object 5 given to AddObject.
  EXPECT_EQ(combo->Items().Objects(combo->ItemIndex()), 5);

  combo->Items().Clear();
  // Clearing the items leaves no selection: index -1, and an empty native list.
  EXPECT_EQ(combo->ItemIndex(), -1);
  EXPECT_EQ(SendMessageW(combo->Handle(), CB_GETCOUNT, 0, 0), 0);
}

TEST_F(Controls, EditableComboBoxKeepsTypedText) {
  auto* combo = new TComboBox(form.get());
  combo->SetParent(form.get());
  combo->Items().Add(L"Sí");
  combo->Items().Add(L"No");
  combo->SetText(L"No");
  // Text that matches an item selects it. Any other text sets the index to -1 and stays as typed.
  EXPECT_EQ(combo->ItemIndex(), 1);
  combo->SetText(L"Quizá");
  EXPECT_EQ(combo->ItemIndex(), -1);
  EXPECT_EQ(combo->Text(), L"Quizá");
}

TEST_F(Controls, EditsTellOfChangesAndHonourReadOnly) {
  auto* edit = new TEdit(form.get());
  edit->SetParent(form.get());
  UnicodeString seen;
  edit->OnChange = [&](TObject*) { seen = edit->Text(); };
  // Setting the native window text triggers OnChange, and the handler already sees the new text
  // through Text().
  SetWindowTextW(edit->Handle(), L"12.5");
  EXPECT_EQ(seen, L"12.5");
  edit->SetReadOnly(true);
  EXPECT_TRUE(GetWindowLongPtrW(edit->Handle(), GWL_STYLE) & ES_READONLY);

  auto* memo = new TMemo(form.get());
  memo->SetParent(form.get());
  memo->SetText(L"línea 1\r\nlínea 2");
  EXPECT_TRUE(GetWindowLongPtrW(memo->Handle(), GWL_STYLE) & ES_MULTILINE);
  // The multiline edit returns the CR LF line breaks unchanged.
  EXPECT_EQ(memo->Text(), L"línea 1\r\nlínea 2");
}

TEST_F(Controls, ControlsKeepTheirStateAcrossWindowRecreation) {
  auto* panel = new TPanel(form.get());
  auto* combo = new TComboBox(form.get());
  combo->SetStyle(csDropDownList);
  combo->SetParent(panel);
  combo->Items().Add(L"a");
  combo->Items().Add(L"b");
  combo->SetItemIndex(1);
  auto* check = new TCheckBox(form.get());
  check->SetParent(panel);
  check->SetChecked(true);
  // The panel had no parent: nothing had a window. Now it gets one.
  EXPECT_FALSE(combo->HandleAllocated());
  panel->SetParent(form.get());
  ASSERT_TRUE(combo->HandleAllocated());
  // The new windows are created with the stored selection and check state.
  EXPECT_EQ(SendMessageW(combo->Handle(), CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(SendMessageW(check->Handle(), BM_GETCHECK, 0, 0), BST_CHECKED);
  panel->SetParent(nullptr);
  // Taking the parent away destroys the window, but the objects keep the index and the check
  // state.
  EXPECT_FALSE(combo->HandleAllocated());
  EXPECT_EQ(combo->ItemIndex(), 1);
  EXPECT_TRUE(check->Checked());
}

TEST_F(Controls, FreeingAPanelTakesItsControlsOutOfTheForm) {
  const int before = form->ComponentCount();
  auto* panel = new TPanel(form.get());
  panel->SetParent(form.get());
  auto* label = new TLabel(form.get());
  label->SetParent(panel);
  auto* button = new TButton(form.get());
  // The name is set so the test can check that it leaves the form's lookup along with the panel.
  button->SetName(L"Eot_CatasImagen");
  button->SetParent(panel);
  // The handle is kept to check afterwards that the native window was destroyed too.
  HWND buttonWindow = button->Handle();
  EXPECT_EQ(form->ComponentCount(), before + 3);
  // The form owns the label and button, but freeing the panel that parents them frees them as
  // well, and the form's component count returns to its earlier value.
  panel->Free();
  EXPECT_EQ(form->ComponentCount(), before);
  EXPECT_EQ(form->FindComponent(L"Eot_CatasImagen"), nullptr);
  EXPECT_FALSE(IsWindow(buttonWindow));
  // No control is left parented directly to the form.
  EXPECT_EQ(form->ControlCount(), 0);
  // The name is free again for the next build.
  auto* again = new TButton(form.get());
  again->SetName(L"Eot_CatasImagen");
  EXPECT_EQ(form->FindComponent(L"Eot_CatasImagen"), again);
}

TEST_F(Controls, BitButtonsDrawTheirGlyphAndShapesTheirOutline) {
  // A 16 × 16 graphic that fills its rectangle green and counts how often it is drawn.
  struct Square : TGraphic {
    mutable int draws = 0;
    bool Empty() const override { return false; }
    int Width() const override { return 16; }
    int Height() const override { return 16; }
    void Draw(TCanvas& canvas, const TRect& rect) const override {
      ++draws;
      canvas.Brush = {clGreen, bsSolid};
      canvas.FillRect(rect);
    }
  } glyph;
  auto* button = new TBitBtn(form.get());
  button->SetParent(form.get());
  button->SetCaption(L"Iniciar");
  button->SetGlyph(&glyph);
  // With a glyph set, the native button is owner-drawn, so the component draws the glyph itself.
  EXPECT_TRUE((GetWindowLongPtrW(button->Handle(), GWL_STYLE) & BS_TYPEMASK) == BS_OWNERDRAW);
  InvalidateRect(button->Handle(), nullptr, TRUE);
  UpdateWindow(button->Handle());
  // Forcing a paint must call Draw at least once.
  EXPECT_GE(glyph.draws, 1);
  // The glyph is detached before this local object goes out of scope, while the button lives on
  // with the form.
  button->SetGlyph(nullptr);

  auto* line = new TShape(form.get());
  line->SetParent(form.get());
  line->SetHeight(1);
  line->SetAlign(alBottom);
  // A 1-pixel shape aligned to the bottom covers the whole client width on the last pixel row.
  EXPECT_EQ(line->BoundsRect(), Bounds(0, form->ClientHeight() - 1, form->ClientWidth(), 1));
  UpdateWindow(line->Handle());
}

TEST_F(Controls, ScreenCursorStaysUntilReset) {
  Screen->SetCursor(crHourGlass);
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_WAIT));
  // ApplyCursor returns true while a non-default cursor is set and false after crDefault.
  EXPECT_TRUE(Screen->ApplyCursor());
  Screen->SetCursor(crDefault);
  EXPECT_FALSE(Screen->ApplyCursor());
}

TEST_F(Controls, OpenDialogGoesThroughTheSeam) {
  TOpenDialog dialog(form.get());
  dialog.Filter = L"Archivos PDF|*.pdf|Todos los archivos|*.*";
  // The seam hands out the chosen files in turn: the path on the first Execute, then an empty
  // name, which the second Execute reports as not chosen while FileName keeps the path.
  seam.chosenFiles = {L"Z:\\informes\\ensayo.pdf", L""};
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.FileName, L"Z:\\informes\\ensayo.pdf");
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(dialog.FileName, L"Z:\\informes\\ensayo.pdf");
  // Both calls reach the seam, and the filter is passed on unchanged.
  ASSERT_EQ(seam.openRequests.size(), 2u);
  EXPECT_EQ(seam.openRequests[0].Filter, L"Archivos PDF|*.pdf|Todos los archivos|*.*");
}

TEST_F(Controls, ExceptionsInEventsAreReportedByTheApplication) {
  auto* button = new TButton(form.get());
  button->SetParent(form.get());
  button->OnClick = [](TObject*) { throw Exception(L"No se puede"); };
  SendMessageW(button->Handle(), BM_CLICK, 0, 0);
  // An exception thrown in an event is caught and shown through the seam as a message, with a
  // period added at the end.
  EXPECT_EQ(seam.Texts(), (std::vector<UnicodeString>{L"No se puede."}));
  button->OnClick = [](TObject*) { throw EAbort(); };
  SendMessageW(button->Handle(), BM_CLICK, 0, 0);
  // EAbort is silent and adds no second message.
  EXPECT_EQ(seam.messages.size(), 1u);
}

}  // namespace

// A date typed into a picker: two-digit years fall in the hundred years
// from the picker's start year on; anything else is no date.
TEST(ReadTypedDate, ReadsThreeNumbersInOrderAndTwoDigitYearsFromTheStartYear) {
  // Each case gives the text, the field order, the start of the hundred-year window for two-digit
  // years, whether it should read, and the expected date.
  const struct {
    const wchar_t* Text;
    TDateOrder Order;
    int Start;
    bool Read;
    int Year, Month, Day;
  } cases[] = {
      {L"3/4/49", TDateOrder::DayMonthYear, 1950, true, 2049, 4, 3},
      {L"3/4/50", TDateOrder::DayMonthYear, 1950, true, 1950, 4, 3},
      {L"03-04-99", TDateOrder::DayMonthYear, 1950, true, 1999, 4, 3},
      {L"3.4.00", TDateOrder::DayMonthYear, 1950, true, 2000, 4, 3},
      {L"3/4/7", TDateOrder::DayMonthYear, 1950, true, 2007, 4, 3},
      {L"4/3/1949", TDateOrder::MonthDayYear, 1950, true, 1949, 4, 3},
      {L"49-4-3", TDateOrder::YearMonthDay, 1950, true, 2049, 4, 3},
      {L"12/31/30", TDateOrder::MonthDayYear, 1930, true, 1930, 12, 31},
      {L"29/2/00", TDateOrder::DayMonthYear, 1950, true, 2000, 2, 29},
      {L"29/2/50", TDateOrder::DayMonthYear, 1950, false, 0, 0, 0},
      {L"31/4/20", TDateOrder::DayMonthYear, 1950, false, 0, 0, 0},
      {L"3/4", TDateOrder::DayMonthYear, 1950, false, 0, 0, 0},
      {L"3/4/5/6", TDateOrder::DayMonthYear, 1950, false, 0, 0, 0},
      {L"", TDateOrder::DayMonthYear, 1950, false, 0, 0, 0},
      {L"3/4/12345", TDateOrder::DayMonthYear, 1950, false, 0, 0, 0},
  };
  // With start 1950, two-digit years cover 1950 to 2049: 49 gives 2049, 50 gives 1950 and 7 gives
  // 2007. 29/2/50 fails because 1950 was not a leap year, and 31/4 fails because April has 30
  // days.
  for (const auto& test : cases) {
    // Each case's text, converted to UTF-8, is attached to any failure it causes.
    SCOPED_TRACE(testing::Message() << UnicodeToUtf8(test.Text));
    // The value starts at -1 so the test can check that a failed read leaves it untouched.
    TDateTime value = -1;
    EXPECT_EQ(ReadTypedDate(test.Text, test.Order, test.Start, value), test.Read);
    if (!test.Read) {
      EXPECT_EQ(value, -1);
      continue;
    }
    const TDateTimeParts p = DecodeDateTime(value);
    EXPECT_EQ(p.Year, test.Year);
    EXPECT_EQ(p.Month, test.Month);
    EXPECT_EQ(p.Day, test.Day);
  }
}
