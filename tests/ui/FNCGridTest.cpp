// The self-painted grid: cell buttons that click only when pressed and
// released on them, scrolling that moves cells and buttons (fixed rows and
// columns stay), what it paints, and cells kept across size changes.
#include <gtest/gtest.h>

#include <windowsx.h>

#include <vector>

#include "UiFixture.h"
#include "ui/FNCGrid.h"

namespace {

struct Click {
  int Col;
  int Row;
  bool operator==(const Click&) const = default;
};

struct FNCGrid : ::testing::Test, FormFixture {
  FNCGrid() {
    grid = new TTMSFNCGrid(form.get());
    grid->SetParent(form.get());
    grid->SetBounds(0, 0, 400, 250);
    grid->SetRowCount(100);
    grid->OnCellButtonClick = [this](TObject*, int col, int row) { clicks.push_back({col, row}); };
  }
  void Press(UINT msg, POINT at) { SendMessageW(grid->Handle(), msg, msg == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(at.x, at.y)); }
  void ClickAt(POINT at) {
    Press(WM_LBUTTONDOWN, at);
    Press(WM_LBUTTONUP, at);
  }
  static POINT Centre(const TRect& r) { return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }

  TTMSFNCGrid* grid;
  std::vector<Click> clicks;
};

TEST_F(FNCGrid, AButtonClicksWhenPressedAndReleasedOnIt) {
  grid->AddButton(2, 3, L"...", 30, 20);
  const TRect cell = grid->CellRect(2, 3);
  const TRect button = grid->ButtonRect(2, 3);
  ASSERT_EQ(button.Width(), 30);
  ASSERT_EQ(button.Height(), 20);
  // Inside its cell, at the right edge.
  EXPECT_GE(button.Left, cell.Left);
  EXPECT_LE(button.Right, cell.Right);
  EXPECT_GT(button.Left, cell.Left + cell.Width() / 2);

  ClickAt(Centre(button));
  EXPECT_EQ(clicks, (std::vector<Click>{{2, 3}}));

  // On the cell beside the button, or released elsewhere: no click.
  ClickAt({cell.Left + 2, cell.Top + cell.Height() / 2});
  Press(WM_LBUTTONDOWN, Centre(button));
  Press(WM_MOUSEMOVE, {cell.Left + 2, cell.Top + 2});
  Press(WM_LBUTTONUP, {cell.Left + 2, cell.Top + 2});
  EXPECT_EQ(clicks.size(), 1u);
}

TEST_F(FNCGrid, ScrollingMovesCellsAndButtonsButNotTheFixedOnes) {
  grid->AddButton(2, 3, L"...", 30, 20);
  const TRect before = grid->ButtonRect(2, 3);
  const TRect header = grid->CellRect(2, 0);
  EXPECT_EQ(grid->TopRow(), 1);

  SendMessageW(grid->Handle(), WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(grid->TopRow(), 2);
  EXPECT_EQ(grid->ButtonRect(2, 3).Top, before.Top - grid->DefaultRowHeight);
  EXPECT_EQ(grid->CellRect(2, 0), header);

  // Row 3 scrolled away: its button is gone from the screen, the old place clicks nothing.
  SendMessageW(grid->Handle(), WM_VSCROLL, SB_LINEDOWN, 0);
  SendMessageW(grid->Handle(), WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(grid->CellRect(2, 3), TRect{});
  ClickAt(Centre(before));
  EXPECT_TRUE(clicks.empty());

  // The wheel scrolls three rows a notch; the end shows the last row at the bottom.
  SendMessageW(grid->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0);
  EXPECT_EQ(grid->TopRow(), 7);
  SendMessageW(grid->Handle(), WM_VSCROLL, SB_BOTTOM, 0);
  const TRect last = grid->CellRect(0, 99);
  EXPECT_GT(last.Height(), 0);
  EXPECT_LE(last.Bottom, grid->ClientHeight());
  SendMessageW(grid->Handle(), WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(grid->TopRow(), 1);

  // Columns scroll too; the fixed column stays.
  grid->SetColumnCount(30);
  const TRect fixedColumn = grid->CellRect(0, 1);
  SendMessageW(grid->Handle(), WM_HSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(grid->LeftColumn(), 2);
  EXPECT_EQ(grid->CellRect(0, 1), fixedColumn);
  EXPECT_EQ(grid->CellRect(1, 1), TRect{});
  EXPECT_EQ(grid->CellRect(2, 1).Left, fixedColumn.Right);
}

// Paints the grid into a 32-bit bitmap and returns its pixels (0x00RRGGBB).
std::vector<std::uint32_t> Snapshot(TTMSFNCGrid& grid) {
  const int w = grid.ClientWidth(), h = grid.ClientHeight();
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bitmap);
  SendMessageW(grid.Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
  GdiFlush();
  std::vector<std::uint32_t> pixels(static_cast<const std::uint32_t*>(bits),
                                    static_cast<const std::uint32_t*>(bits) + static_cast<size_t>(w) * h);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return pixels;
}

std::uint32_t SystemColour(int index) {
  const COLORREF c = GetSysColor(index);
  return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

TEST_F(FNCGrid, PaintsTextsFixedCellsAndButtons) {
  grid->SetCells(1, 1, L"MMMMMM");
  grid->AddButton(2, 2, L"...", 30, 20);
  const auto pixels = Snapshot(*grid);
  const int width = grid->ClientWidth();
  auto count = [&](const TRect& r, auto test) {
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) n += test(pixels[static_cast<size_t>(y) * width + x]) ? 1 : 0;
    return n;
  };
  const std::uint32_t window = SystemColour(COLOR_WINDOW);
  const std::uint32_t face = SystemColour(COLOR_BTNFACE);
  const std::uint32_t text = SystemColour(COLOR_WINDOWTEXT);
  const auto isText = [&](std::uint32_t p) { return (p & 0xFFFFFF) == text; };
  EXPECT_GT(count(grid->CellRect(1, 1), isText), 10);
  EXPECT_EQ(count(grid->CellRect(1, 2), isText), 0);
  // A fixed cell has the button face colour, a plain one the window's.
  const POINT corner{grid->CellRect(1, 0).Left + 2, grid->CellRect(1, 0).Top + 2};
  EXPECT_EQ(pixels[static_cast<size_t>(corner.y) * width + corner.x] & 0xFFFFFF, face);
  const POINT plain{grid->CellRect(1, 2).Left + 2, grid->CellRect(1, 2).Top + 2};
  EXPECT_EQ(pixels[static_cast<size_t>(plain.y) * width + plain.x] & 0xFFFFFF, window);
  // The button: mostly face colour, its caption drawn on it.
  const TRect button = grid->ButtonRect(2, 2);
  const int area = button.Width() * button.Height();
  EXPECT_GT(count(button, [&](std::uint32_t p) { return (p & 0xFFFFFF) == face; }), area / 2);
  const TRect caption{button.Left + 4, button.Top + 4, button.Right - 4, button.Bottom - 4};
  EXPECT_GT(count(caption, [&](std::uint32_t p) { return (p & 0xFFFFFF) != face; }), 0);
}

TEST_F(FNCGrid, KeepsCellsAndButtonsThatSurviveASizeChange) {
  grid->SetColumnCount(4);
  grid->SetCells(1, 2, L"uno");
  grid->SetCells(3, 2, L"tres");
  grid->AddButton(3, 2, L"...", 30, 20);
  grid->AddButton(1, 2, L"...", 30, 20);
  grid->SetColumnWidths(1, 120);
  grid->SetColumnCount(3);
  EXPECT_EQ(grid->Cells(1, 2), L"uno");
  EXPECT_EQ(grid->Cells(3, 2), L"");
  EXPECT_TRUE(grid->IsButton(1, 2));
  EXPECT_FALSE(grid->IsButton(3, 2));
  EXPECT_EQ(grid->ColumnWidths(1), 120);
  grid->SetColumnCount(4);
  EXPECT_EQ(grid->Cells(3, 2), L"");
  EXPECT_FALSE(grid->IsButton(3, 2));
  EXPECT_EQ(grid->ColumnWidths(3), grid->DefaultColumnWidth);
  grid->SetRowCount(2);
  EXPECT_EQ(grid->Cells(1, 2), L"");
  EXPECT_FALSE(grid->IsButton(1, 2));
  EXPECT_THROW(grid->SetCells(0, 2, L"x"), EInvalidOperation);
  EXPECT_THROW(grid->AddButton(4, 0, L"...", 30, 20), EInvalidOperation);
}

}  // namespace
