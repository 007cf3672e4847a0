/*
 * Binds a date picker to a field: the data link's data-change event pulls the field's date into
 * the picker, and the picker's Change writes the picked day back into the field, keeping any time
 * of day the field already held. A new picker starts empty until the link reports data.
 * PaintForRecord draws a box that looks like the picker, with another record's stored text shown
 * as a short date, for panels that are not the current one.
 */
#include "ui/DBDateTimePicker.h"

#include <cmath>

TDBDateTimePicker::TDBDateTimePicker(TComponent* owner) : TDBControl<TDateTimePicker>(owner) {
  SetEmpty();
  dataLink_.OnDataChange = [this] { ShowField(); };
}

// A value that reads as no date (null, or text that is no date) shows empty.
void TDBDateTimePicker::ShowField() {
  TField* field = Field();
  if (!field || field->IsNull()) {
    SetEmpty();
    return;
  }
  // AsDateTime can raise on a value it cannot read as a date; that case is caught and shown as
  // empty instead of escaping to the caller.
  try {
    SetDateTime(field->AsDateTime());
  } catch (const Exception&) {
    SetEmpty();
  }
}

void TDBDateTimePicker::Change() {
  if (dataLink_.Active()) {
    // When the dataset cannot enter edit mode, the field stays as it was and OnChange is not
    // raised.
    if (!BeginFieldEdit(dataLink_)) return;
    // The picker chooses the day; a time of day the field held stays.
    if (TField* field = Field()) {
      double timeOfDay = 0;
      if (!field->IsNull()) {
        try {
          const TDateTime old = field->AsDateTime();
          // The fraction of the old value is its time of day: a field holding 1000.25 keeps 0.25,
          // so picking day 2000 writes 2000.25.
          timeOfDay = old - std::floor(old);
        } catch (const Exception&) {
        }
      }
      field->SetAsDateTime(std::floor(DateTime()) + timeOfDay);
    }
  }
  TDateTimePicker::Change();
}

void TDBDateTimePicker::PaintForRecord(HDC dc, int recNo) {
  RECT r{0, 0, Width(), Height()};
  HBRUSH brush = CreateSolidBrush(ColorToRGB(clWindow));
  FillRect(dc, &r, brush);
  DeleteObject(brush);
  DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  // The drop button is as wide as a system vertical scroll bar and sits at the right edge; the
  // text area ends at its left.
  RECT button{r.right - GetSystemMetrics(SM_CXVSCROLL), r.top, r.right, r.bottom};
  DrawFrameControl(dc, &button, DFC_SCROLL, DFCS_SCROLLCOMBOBOX);
  r.right = button.left;
  InflateRect(&r, -2, 0);
  UnicodeString text;
  TDateTime value = 0;
  // Text that cannot be read as an ISO date leaves text empty, so an empty box is drawn.
  if (TryIsoTextToDateTime(RecordText(recNo), value)) {
    const TDateTimeParts p = DecodeDateTime(value);
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(p.Year);
    st.wMonth = static_cast<WORD>(p.Month);
    st.wDay = static_cast<WORD>(p.Day);
    wchar_t buffer[64];
    if (GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, buffer, 64)) text = buffer;
  }
  HGDIOBJ old = SelectObject(dc, Font().Handle());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ColorToRGB(Font().Color()));
  DrawTextW(dc, text.c_str(), -1, &r, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
  SelectObject(dc, old);
}
