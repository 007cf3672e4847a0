#pragma once
// Links from data-aware controls (and detail datasets) to a data source.
//
// How a control uses them (see TFieldDataLink below):
//   1. It holds a TFieldDataLink, sets its FieldName and data source, and
//      sets the callbacks it needs.
//   2. OnDataChange: show Field()'s value (Field() is null when the dataset
//      is closed or has no such field: show nothing). Called when the
//      dataset opens or closes, scrolls, posts, cancels, refreshes, or when
//      the linked field's value is set (by code or another control).
//   3. OnEditingChange: the dataset entered or left edit/insert state
//      (Editing()), e.g. to enable or disable input.
//   4. When the user types: call Edit() first; it puts the dataset into
//      edit mode (if the source's AutoEdit allows and the link is not
//      read-only) and answers whether editing is possible now; then either
//      write the field right away or call Modified() and write the pending
//      text in OnUpdateData, which the dataset calls before it posts.
//      Edit() can raise (EAbort from a BeforeInsert handler when the dataset
//      is empty, or a database error): catch and show as usual.
//   5. Navigators and grids use DataSet() directly: First/Prior/Next/Last,
//      Insert/Delete/Edit/Post/Cancel/Refresh, RecordCount, RecNo and
//      SetRecNo, TField::ValueAt for painting rows other than the current.

#include <functional>

#include "data/DataSet.h"

class TDataSource;

class TDataLink {
 public:
  TDataLink() = default;
  virtual ~TDataLink();
  TDataLink(const TDataLink&) = delete;
  TDataLink& operator=(const TDataLink&) = delete;

  TDataSource* DataSource() const { return source_; }
  // Attaching, detaching or changing the source calls ActiveChanged.
  void SetDataSource(TDataSource* source);
  // The source's dataset, or null.
  TDataSet* DataSet() const;

  // A dataset is attached through an enabled source and is open.
  bool Active() const;
  // ... and it is in edit or insert state.
  bool Editing() const;
  // A read-only link never puts the dataset into edit mode.
  bool ReadOnly = false;
  // Puts the dataset into edit mode when the link may (see above); answers
  // Editing() afterwards.
  bool Edit();

 protected:
  // Called by the data source; override what the control needs. The default
  // LayoutChanged and DataSetScrolled call DataSetChanged, whose default
  // calls RecordChanged(nullptr).
  virtual void ActiveChanged() {}
  virtual void LayoutChanged() { DataSetChanged(); }
  virtual void DataSetChanged() { RecordChanged(nullptr); }
  virtual void DataSetScrolled() { DataSetChanged(); }
  // field: the one field whose value was set, or null for the whole record.
  virtual void RecordChanged(TField* field) { (void)field; }
  virtual void EditingChanged() {}
  // The dataset is about to post: write pending input into the fields.
  virtual void UpdateData() {}

 private:
  friend class TDataSource;
  void DataEvent(TDataEvent event, TField* field);
  void SourceDestroyed() { source_ = nullptr; }

  TDataSource* source_ = nullptr;
};

// The link of a control bound to one field.
class TFieldDataLink : public TDataLink {
 public:
  const UnicodeString& FieldName() const { return fieldName_; }
  // Finds the field again and calls OnDataChange.
  void SetFieldName(const UnicodeString& name);
  // The bound field (by name, without regard to case), or null when the
  // dataset is closed, the name is empty or unknown.
  TField* Field();

  // The field may be written through this link: active, not read-only,
  // the field exists and is not read-only, the dataset can be modified.
  bool CanModify();

  // The control holds input not yet written to the field. Reset drops that
  // mark and shows the field's value again (OnDataChange).
  void Modified() { modified_ = true; }
  bool IsModified() const { return modified_; }
  void Reset();

  std::function<void()> OnDataChange;     // show the field's value
  std::function<void()> OnEditingChange;  // Editing() changed
  std::function<void()> OnActiveChange;   // Active() changed (OnDataChange follows)
  std::function<void()> OnUpdateData;     // write pending input into Field()

 protected:
  void ActiveChanged() override;
  void LayoutChanged() override;
  void RecordChanged(TField* field) override;
  void EditingChanged() override;
  void UpdateData() override;

 private:
  UnicodeString fieldName_;
  TField* field_ = nullptr;
  bool fieldValid_ = false;  // field_ looked up ...
  unsigned layoutVersion_ = 0;  // ... for this layout of the dataset
  bool modified_ = false;
};
