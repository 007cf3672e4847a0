/*
 * Keeps a bitmap in TPicture, whose Changed calls OnChange, and binds it to a blob field through
 * TDBImage. The data-change event loads the field's bytes under loading_, so that picture changes
 * made while showing the field do not mark the record modified. Any other picture change puts the
 * dataset into edit mode and marks it modified. UpdateRecord, which the link's update-data event
 * calls, then writes the bitmap back as bytes or clears the field. Normal painting and per-record
 * painting both go through PaintPicture, which places the bitmap with PictureRect.
 */
#include "ui/DBImage.h"

#include <algorithm>

#include "rtl/Streams.h"

TPicture::TPicture() : bitmap_(std::make_unique<TBitmap>()) {}

void TPicture::LoadFromFile(const UnicodeString& path) {
  bitmap_->LoadFromFile(path);
  Changed();
}

void TPicture::SaveToFile(const UnicodeString& path) const { bitmap_->SaveToFile(path); }

void TPicture::Assign(const TBitmap& bitmap) {
  bitmap_->Assign(bitmap);
  Changed();
}

void TPicture::Clear() {
  bitmap_ = std::make_unique<TBitmap>();
  Changed();
}

TDBImage::TDBImage(TComponent* owner) : TDBControl<TPaintedControl<TWinControl>>(owner) {
  SetColor(clWindow);
  SetBounds(0, 0, 105, 105);
  picture_.OnChange = [this] { PictureChanged(); };
  dataLink_.OnDataChange = [this] { ShowField(); };
  dataLink_.OnUpdateData = [this] { UpdateRecord(); };
}

// Drops the callback so that nothing done to picture_ reaches this object once its destruction has
// begun.
TDBImage::~TDBImage() { picture_.OnChange = nullptr; }

void TDBImage::CreateParams(TCreateParams& params) {
  TDBControl<TPaintedControl<TWinControl>>::CreateParams(params);
  params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TDBImage::SetStretch(bool value) {
  stretch_ = value;
  Invalidate();
}

void TDBImage::SetProportional(bool value) {
  proportional_ = value;
  Invalidate();
}

void TDBImage::SetCenter(bool value) {
  center_ = value;
  Invalidate();
}

// The field's bytes, read as a BMP file. A value that is no picture shows
// as none; it is not an error of the record. No picture where none shows
// costs nothing (most item pictures of an element are empty).
void TDBImage::ShowField() {
  loading_ = true;
  TField* field = Field();
  try {
    if (field && !field->IsNull()) {
      TMemoryStream stream;
      stream.Bytes() = field->AsBytes();
      // Loading straight into the bitmap goes around TPicture, so OnChange is not raised and the
      // repaint has to be asked for here.
      picture_.Bitmap().LoadFromStream(stream);
      Invalidate();
    } else if (!picture_.Empty()) {
      picture_.Clear();
    }
  } catch (const Exception&) {
    picture_.Clear();
  }
  loading_ = false;
}

void TDBImage::PictureChanged() {
  Invalidate();
  if (loading_) return;
  // The record is marked modified only when the link is active, the dataset can be modified and
  // Edit succeeds; otherwise the new picture shows but the field is left alone.
  if (dataLink_.Active() && dataLink_.CanModify() && dataLink_.Edit()) dataLink_.Modified();
}

void TDBImage::UpdateRecord() {
  if (!dataLink_.IsModified()) return;
  TField* field = Field();
  if (!field || !dataLink_.Editing()) return;
  loading_ = true;
  try {
    if (picture_.Empty()) {
      field->Clear();
    } else {
      TMemoryStream stream;
      picture_.Bitmap().SaveToStream(stream);
      field->SetAsBytes(stream.Bytes());
    }
  } catch (...) {
    // loading_ is reset on this path too when the field rejects the value, and the exception then
    // goes on to the caller.
    loading_ = false;
    throw;
  }
  loading_ = false;
}

TRect TDBImage::PictureRect(int width, int height) const {
  const int cw = ClientWidth();
  const int ch = ClientHeight();
  int w = width, h = height;
  if (stretch_ && width > 0 && height > 0) {
    if (proportional_) {
      // Fit inside, keeping the proportions.
      if (static_cast<long long>(cw) * height < static_cast<long long>(ch) * width) {
        w = cw;
        h = static_cast<int>(static_cast<long long>(height) * cw / width);
      } else {
        h = ch;
        w = static_cast<int>(static_cast<long long>(width) * ch / height);
      }
    } else {
      w = cw;
      h = ch;
    }
  }
  // Without Stretch the picture keeps its own size; when it is larger than the client area,
  // centring gives negative offsets and its edges are cut off equally.
  const int x = center_ ? (cw - w) / 2 : 0;
  const int y = center_ ? (ch - h) / 2 : 0;
  return Bounds(x, y, w, h);
}

void TDBImage::PaintPicture(HDC dc, const TBitmap& bitmap) {
  RECT all{0, 0, ClientWidth(), ClientHeight()};
  FillRect(dc, &all, BackgroundBrush());
  if (bitmap.Empty()) return;
  TCanvas canvas(dc);
  canvas.StretchDraw(PictureRect(bitmap.Width(), bitmap.Height()), &bitmap);
}

void TDBImage::Paint(HDC dc, const RECT&) { PaintPicture(dc, picture_.Bitmap()); }

LRESULT TDBImage::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // The picture's place depends on the client size, so the whole area is repainted after a resize.
  // FALSE skips erasing, because PaintPicture fills the background itself.
  if (msg == WM_SIZE) InvalidateRect(handle_, nullptr, FALSE);
  return TDBControl<TPaintedControl<TWinControl>>::WndProc(msg, wParam, lParam);
}

void TDBImage::PaintForRecord(HDC dc, int recNo) {
  TBitmap bitmap;
  TField* field = Field();
  // A recNo outside 1..RecordCount, a value that is not bytes, or bytes that are no BMP all draw
  // the frame with only the background inside.
  if (field && recNo >= 1 && recNo <= field->DataSet().RecordCount()) {
    if (const auto* bytes = std::get_if<TBytes>(&field->ValueAt(recNo))) {
      try {
        TMemoryStream stream;
        stream.Bytes() = *bytes;
        bitmap.LoadFromStream(stream);
      } catch (const Exception&) {
      }
    }
  }
  RECT r{0, 0, Width(), Height()};
  DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  POINT origin;
  // PaintPicture draws from (0,0). The viewport is shifted by the rectangle that BF_ADJUST moved
  // inside the edge, so the picture lands within the frame, and afterwards the caller's origin is
  // put back.
  GetViewportOrgEx(dc, &origin);
  OffsetViewportOrgEx(dc, r.left, r.top, nullptr);
  PaintPicture(dc, bitmap);
  SetViewportOrgEx(dc, origin.x, origin.y, nullptr);
}
