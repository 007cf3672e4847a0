#pragma once
// A data-aware picture: shows the BMP image held in a blob field, drawn
// stretched into the control (keeping its proportions when Proportional,
// centred). Loading a picture into it puts the dataset into edit mode;
// the picture goes into the field, as a BMP file's bytes, when the
// dataset posts.

#include <functional>
#include <memory>

#include "graphics/Bitmap.h"
#include "ui/DBControl.h"
#include "ui/PaintedControl.h"

// The picture a TDBImage shows. Changes made through it are told to the
// control.
class TPicture {
 public:
  TPicture();
  TBitmap& Bitmap() { return *bitmap_; }
  const TBitmap& Bitmap() const { return *bitmap_; }
  bool Empty() const { return bitmap_->Empty(); }
  // Reads a BMP file; raises EInvalidGraphic (picture unchanged) when it
  // is none, EFOpenError when it cannot be read.
  void LoadFromFile(const UnicodeString& path);
  void SaveToFile(const UnicodeString& path) const;
  void Assign(const TBitmap& bitmap);
  void Clear();

  std::function<void()> OnChange;

 private:
  void Changed() {
    if (OnChange) OnChange();
  }
  std::unique_ptr<TBitmap> bitmap_;
};

class TDBImage : public TDBControl<TPaintedControl<TWinControl>> {
 public:
  explicit TDBImage(TComponent* owner);
  ~TDBImage() override;

  TPicture& Picture() { return picture_; }
  bool Stretch() const { return stretch_; }
  void SetStretch(bool value);
  bool Proportional() const { return proportional_; }
  void SetProportional(bool value);
  bool Center() const { return center_; }
  void SetCenter(bool value);

  // Writes the picture into the field now (nothing when unchanged).
  void UpdateRecord();
  void PaintForRecord(HDC dc, int recNo) override;

 protected:
  void CreateParams(TCreateParams& params) override;
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // The picture as it is now.
  void Paint(HDC dc, const RECT& clip) override;

 private:
  void ShowField();
  void PictureChanged();
  // Where a picture of the given size goes in the control's client area.
  TRect PictureRect(int width, int height) const;
  void PaintPicture(HDC dc, const TBitmap& bitmap);
  TPicture picture_;
  bool stretch_ = false;
  bool proportional_ = false;
  bool center_ = true;
  bool loading_ = false;
};
