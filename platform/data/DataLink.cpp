/*
 * Attaches links to a data source and turns the source's events into the link's virtual hooks. The
 * field link finds its field by name, caches it against the dataset's layout version, and passes
 * events on to the control's callbacks. It also tracks whether the control holds input not yet
 * written.
 */
#include "data/DataLink.h"

#include "data/DataSource.h"

// Unregisters from the source so the source does not call this link after it is destroyed.
TDataLink::~TDataLink() {
  if (source_) source_->RemoveLink(this);
}

void TDataLink::SetDataSource(TDataSource* source) {
  // Setting the same source again returns early, so ActiveChanged is not fired for nothing.
  if (source == source_) return;
  if (source_) source_->RemoveLink(this);
  source_ = source;
  if (source_) source_->AddLink(this);
  ActiveChanged();
}

TDataSet* TDataLink::DataSet() const { return source_ ? source_->DataSet() : nullptr; }

bool TDataLink::Active() const {
  return source_ && source_->Enabled() && source_->DataSet() && source_->DataSet()->Active();
}

bool TDataLink::Editing() const {
  if (!Active()) return false;
  const TDataSetState state = source_->DataSet()->State();
  return state == dsEdit || state == dsInsert;
}

bool TDataLink::Edit() {
  if (!Active()) return false;
  // Answers Editing() afterwards instead of assuming success: a read-only link, or a source
  // without AutoEdit, leaves browse state and answers false.
  if (!Editing() && !ReadOnly && source_->AutoEdit) source_->DataSet()->Edit();
  return Editing();
}

void TDataLink::DataEvent(TDataEvent event, TField* field) {
  switch (event) {
    case deActiveChange: ActiveChanged(); break;
    case deLayoutChange: LayoutChanged(); break;
    case deDataSetChange: DataSetChanged(); break;
    case deDataSetScroll: DataSetScrolled(); break;
    case deRecordChange: RecordChanged(field); break;
    case deUpdateState: EditingChanged(); break;
    case deUpdateRecord: UpdateData(); break;
  }
}

void TFieldDataLink::SetFieldName(const UnicodeString& name) {
  fieldName_ = name;
  fieldValid_ = false;
  modified_ = false;
  if (OnDataChange) OnDataChange();
}

TField* TFieldDataLink::Field() {
  if (!Active()) {
    fieldValid_ = false;  // looked up again once the dataset is open
    return nullptr;
  }
  TDataSet* dataSet = DataSet();
  // Looks the field up again when marked stale or when the layout version moved. For example, a
  // field cached under version 3 is found anew once a refresh rebuilt the fields and the dataset
  // reports 4, so a pointer from before the rebuild is not returned.
  if (!fieldValid_ || layoutVersion_ != dataSet->LayoutVersion()) {
    field_ = fieldName_.empty() ? nullptr : dataSet->FindField(fieldName_);
    layoutVersion_ = dataSet->LayoutVersion();
    fieldValid_ = true;
  }
  return field_;
}

bool TFieldDataLink::CanModify() {
  TField* field = Field();
  return field && !ReadOnly && !field->ReadOnly() && DataSet()->CanModify();
}

void TFieldDataLink::Reset() {
  modified_ = false;
  if (OnDataChange) OnDataChange();
}

// Opening, closing or changing the source invalidates both the cached field and any pending input.
void TFieldDataLink::ActiveChanged() {
  fieldValid_ = false;
  modified_ = false;
  if (OnActiveChange) OnActiveChange();
  if (OnDataChange) OnDataChange();
}

void TFieldDataLink::LayoutChanged() {
  fieldValid_ = false;
  modified_ = false;
  if (OnDataChange) OnDataChange();
}

void TFieldDataLink::RecordChanged(TField* field) {
  // An event for some other field leaves this control alone; null means the whole record changed.
  if (field && field != Field()) return;
  modified_ = false;
  if (OnDataChange) OnDataChange();
}

void TFieldDataLink::EditingChanged() {
  if (OnEditingChange) OnEditingChange();
}

void TFieldDataLink::UpdateData() {
  if (!modified_) return;
  if (OnUpdateData) OnUpdateData();
  // Cleared only after OnUpdateData returns: if it raises, the pending mark stays and the next
  // post tries again.
  modified_ = false;
}
