// The string grid (header row, cells, range selection, columns) and the
// date picker (a date, or empty).
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include "UiFixture.h"
#include "ui/DateTimePicker.h"
#include "ui/StringGrid.h"

namespace {

// Tests the string grid and the date picker through the native windows they create, reading those
// windows back with list-view and date-time messages. Grid row 0 holds the column titles, so each
// later row becomes one list item, one lower in number. Cells outside the grid read as empty,
// while writing past the last row throws. The date picker either holds a date or is empty, and a
// change notification sent to the form makes it hold a date again and fires OnChange.
struct Lists : ::testing::Test, FormFixture {};

// Reads one list-view cell into a 256-character buffer; the buffer starts empty, so a failed read
// gives an empty string.
UnicodeString ListText(HWND list, int item, int sub) {
  wchar_t text[256] = L"";
  LVITEMW lv{};
  lv.iSubItem = sub;
  lv.pszText = text;
  lv.cchTextMax = 256;
  SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&lv));
  return text;
}

TEST_F(Lists, GridShowsHeaderRowAndCells) {
  auto* grid = new TAdvStringGrid(form.get());
  grid->SetParent(form.get());
  grid->SetColCount(3);
  grid->SetCells(0, 0, L"GUID");
  grid->SetCells(1, 0, L"Name");
  grid->SetCells(2, 0, L"Tag");
  grid->SetRowCount(4);
  grid->SetCells(0, 1, L"2O2Fr$t4X7Zf8NOew3FLOH");
  grid->SetCells(2, 3, L"T-3");
  HWND list = grid->Handle();
  // Four rows, minus the header row, give three items.
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 3);
  wchar_t title[32];
  LVCOLUMNW column{};
  column.mask = LVCF_TEXT;
  column.pszText = title;
  column.cchTextMax = 32;
  SendMessageW(list, LVM_GETCOLUMNW, 1, reinterpret_cast<LPARAM>(&column));
  EXPECT_STREQ(title, L"Name");
  // Grid row 1 is list item 0, and cell (2, 3) is item 2, subitem 2.
  EXPECT_EQ(ListText(list, 0, 0), L"2O2Fr$t4X7Zf8NOew3FLOH");
  EXPECT_EQ(ListText(list, 2, 2), L"T-3");
  EXPECT_EQ(grid->Cells(5, 9), L"");
  EXPECT_THROW(grid->SetCells(0, 4, L"x"), EInvalidOperation);

  // Dropping rows removes their items and cells but keeps the header row.
  grid->SetRowCount(2);
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 1);
  EXPECT_EQ(grid->Cells(2, 3), L"");
  EXPECT_EQ(grid->Cells(1, 0), L"Name");
}

TEST_F(Lists, GridSelectsRangesOfRowsAndResizesColumns) {
  auto* grid = new TAdvStringGrid(form.get());
  grid->SetParent(form.get());
  grid->SetColCount(3);
  grid->SetRowCount(6);
  // Without LVS_SINGLESEL, several rows can be selected at once.
  EXPECT_FALSE(GetWindowLongPtrW(grid->Handle(), GWL_STYLE) & LVS_SINGLESEL);
  grid->SetSelection({0, 2, 2, 4});
  const TGridRect selected = grid->Selection();
  EXPECT_EQ(selected.Top, 2);
  EXPECT_EQ(selected.Bottom, 4);
  EXPECT_EQ(selected.Right, 2);
  grid->SetColWidths(0, 150);
  EXPECT_EQ(SendMessageW(grid->Handle(), LVM_GETCOLUMNWIDTH, 0, 0), 150);
  EXPECT_EQ(grid->ColWidths(0), 150);
}

TEST_F(Lists, DatePickerShowsADateOrNothing) {
  auto* picker = new TDateTimePicker(form.get());
  picker->SetParent(form.get());
  int changes = 0;
  picker->OnChange = [&](TObject*) { ++changes; };
  picker->SetDateTime(EncodeDate(2024, 5, 17));
  SYSTEMTIME st{};
  ASSERT_EQ(SendMessageW(picker->Handle(), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st)), GDT_VALID);
  EXPECT_EQ(st.wYear, 2024);
  EXPECT_EQ(st.wMonth, 5);
  EXPECT_EQ(st.wDay, 17);
  EXPECT_FALSE(picker->Empty());

  picker->SetEmpty();
  EXPECT_TRUE(picker->Empty());
  wchar_t shown[64] = L"";
  GetWindowTextW(picker->Handle(), shown, 64);
  // An empty picker shows no part of the earlier date.
  EXPECT_EQ(UnicodeString(shown).find(L"2024"), UnicodeString::npos);

  // The user picks a date: the picker is no longer empty and tells.
  NMDATETIMECHANGE change{};
  change.nmhdr.hwndFrom = picker->Handle();
  change.nmhdr.code = DTN_DATETIMECHANGE;
  change.dwFlags = GDT_VALID;
  change.st = st;
  change.st.wDay = 20;
  // The notification goes to the form, and the checks below expect it to reach the picker and fire
  // OnChange exactly once.
  SendMessageW(form->Handle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&change));
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(picker->Empty());
  EXPECT_EQ(DecodeDateTime(picker->DateTime()).Day, 20);
}

}  // namespace
