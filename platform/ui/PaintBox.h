#pragma once
// Drawing surfaces: TPaintBox (its owner paints it through OnPaint or at
// any time through its canvas) and TShape (a rectangle or ellipse).

#include "ui/Controls.h"

// A canvas on a control's window: its device context is taken when first
// drawn on and given back when the application next goes idle or the
// window goes; during WM_PAINT it is the paint context.
class TControlCanvas : public TCanvas {
 public:
  explicit TControlCanvas(TControl& control) : control_(control) {}
  ~TControlCanvas() override;
  // Gives the device context back (if one is held).
  void FreeHandle();
  // Gives back every control canvas's context (the application calls this
  // when it goes idle).
  static void FreeDeviceContexts();

 protected:
  HDC AcquireHandle() override;

 private:
  TControl& control_;
  HWND window_ = nullptr;
};

class TPaintBox : public TControl {
 public:
  explicit TPaintBox(TComponent* owner);
  ~TPaintBox() override;
  TCanvas& Canvas() { return *canvas_; }

  // Paints the box; the canvas draws on the paint context meanwhile.
  TNotifyEvent OnPaint;

 protected:
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void HandleDestroying() override;

 private:
  std::unique_ptr<TControlCanvas> canvas_;
};

enum TShapeType { stRectangle, stSquare, stRoundRect, stEllipse, stCircle };

class TShape : public TControl {
 public:
  explicit TShape(TComponent* owner);
  TShapeType Shape() const { return shape_; }
  void SetShape(TShapeType shape);
  TPen Pen;
  TBrush Brush;

 protected:
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  TShapeType shape_ = stRectangle;
};
