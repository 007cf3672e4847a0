#pragma once
// Data-aware texts and editors: TDBText shows a field, TDBEdit and
// TDBMemo edit one. Typing puts the dataset into edit mode (as the data
// source's AutoEdit allows); the typed text goes into the field when the
// editor loses the focus and, at the latest, when the dataset posts.

#include "ui/DBControl.h"
#include "ui/Edit.h"
#include "ui/Label.h"

class TDBText : public TDBControl<TLabel> {
 public:
  explicit TDBText(TComponent* owner);
  void PaintForRecord(HDC dc, int recNo) override;

 private:
  void ShowField();
};

// The editing shared by TDBEdit and TDBMemo.
template <typename Editor>
class TDBEditor : public TDBControl<Editor> {
 public:
  explicit TDBEditor(TComponent* owner);
  // Writes typed text into the field now (nothing when none is pending).
  void UpdateRecord();
  void PaintForRecord(HDC dc, int recNo) override;

 protected:
  void Change() override;
  bool HandleReflected(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  void ShowField();
};

class TDBEdit : public TDBEditor<TEdit> {
 public:
  using TDBEditor<TEdit>::TDBEditor;
};

class TDBMemo : public TDBEditor<TMemo> {
 public:
  using TDBEditor<TMemo>::TDBEditor;
};
