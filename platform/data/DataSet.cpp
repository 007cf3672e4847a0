/*
 * Keeps each record in memory and moves the dataset between inactive, browse, edit and insert.
 * Open and ReloadRecords read the layout and all records through InternalOpen; ApplyLayout
 * rebuilds field objects only when the layout differs. Navigation moves a 0-based current index
 * with bof_/eof_ flags. Edit and Insert put the current or a new record into editBuffer_,
 * SetFieldValue writes there and marks changed_, and Post gives a copy to InternalPost before
 * storing it back. Every change reaches the data sources through DataEvent, which, while controls
 * are disabled, holds back all but deUpdateRecord and keeps only the weightiest event.
 */
#include "data/DataSet.h"

#include <algorithm>

#include "data/DataErrors.h"
#include "data/DataSource.h"
#include "data/detail/BlobStream.h"

namespace {

// Returned by reference for out-of-range reads, so it must outlive every caller.
const TFieldValue kNullValue;

// Compares position by position, names with case, so a reordering or renaming counts as a new
// layout.
bool SameLayout(const std::vector<std::unique_ptr<TField>>& fields, const std::vector<TFieldDef>& defs) {
  if (fields.size() != defs.size()) return false;
  for (size_t i = 0; i < defs.size(); ++i) {
    const TField& f = *fields[i];
    if (f.FieldName() != defs[i].Name || f.DataType() != defs[i].DataType || f.Size() != defs[i].Size ||
        f.IgnoreErrors() != defs[i].IgnoreErrors)
      return false;
  }
  return true;
}

}  // namespace

TDataSet::TDataSet() = default;

TDataSet::~TDataSet() {
  // Iterates a copy so that changes to sources_ made while a source is told cannot disturb the
  // loop.
  const std::vector<TDataSource*> sources = sources_;
  for (TDataSource* source : sources) source->DataSetDestroyed();  // never throws
}

void TDataSet::CheckActive() const {
  if (!Active()) throw EDatabaseError(L"Cannot perform this operation on a closed dataset");
}

const TRecordBuffer* TDataSet::ActiveBuffer() const {
  switch (state_) {
    case dsEdit:
    case dsInsert: return &editBuffer_;
    case dsBrowse: return current_ >= 0 ? &records_[current_] : nullptr;
    case dsInactive: break;
  }
  return nullptr;
}

const TFieldValue& TDataSet::RecordValue(int recNo, int fieldIndex) const {
  if (!Active() || recNo < 1 || recNo > RecordCount() || fieldIndex < 0 || fieldIndex >= FieldCount())
    return kNullValue;
  // While editing, the current row is read from editBuffer_ so a grid shows unposted values. For
  // example, editing record 2 (current_ 1) makes RecordValue(2, f) read the edit buffer.
  const TRecordBuffer& record =
      (state_ != dsBrowse && recNo - 1 == current_) ? editBuffer_ : records_[recNo - 1];
  return fieldIndex < static_cast<int>(record.Values.size()) ? record.Values[fieldIndex] : kNullValue;
}

void TDataSet::SetActive(bool active) { active ? Open() : Close(); }

bool TDataSet::ApplyLayout(std::vector<TFieldDef>& defs) {
  // Keeping the same field objects keeps TField pointers held by links valid.
  if (!fields_.empty() && SameLayout(fields_, defs)) return false;
  fields_.clear();
  fieldIndex_.clear();
  ++layoutVersion_;
  for (size_t i = 0; i < defs.size(); ++i) {
    fields_.push_back(std::make_unique<TField>(*this, static_cast<int>(i), defs[i].Name, defs[i].DataType,
                                               defs[i].Size, defs[i].IgnoreErrors));
    // emplace does not overwrite, so names equal without regard to case all map to the first
    // index.
    fieldIndex_.emplace(LowerCase(defs[i].Name), static_cast<int>(i));  // the first of equal names wins
  }
  return true;
}

void TDataSet::Open() {
  if (Active()) return;
  std::vector<TFieldDef> defs;
  std::vector<TRecordBuffer> records;
  // Runs before any state changes: if it raises, the dataset stays closed.
  InternalOpen(defs, records);
  ApplyLayout(defs);
  records_ = std::move(records);
  current_ = records_.empty() ? -1 : 0;
  bof_ = true;
  eof_ = records_.empty();
  modified_ = false;
  insertedAt_ = -1;
  state_ = dsBrowse;
  DataEvent(deActiveChange);
}

void TDataSet::Close() {
  if (!Active()) return;
  // Marked inactive first, so InternalClose and the event both see a closed dataset.
  state_ = dsInactive;
  records_.clear();
  DropEditBuffer();
  current_ = -1;
  bof_ = eof_ = true;
  InternalClose();
  DataEvent(deActiveChange);
}

int TDataSet::RecordCount() const { return Active() ? static_cast<int>(records_.size()) : 0; }

int TDataSet::RecNo() const { return Active() ? current_ + 1 : 0; }

void TDataSet::MoveTo(int index) {
  CheckActive();
  CheckBrowseMode();
  // An empty dataset only sets its flags and sends no scroll event.
  if (records_.empty()) {
    bof_ = eof_ = true;
    return;
  }
  // With 5 records, MoveTo(9) lands on index 4 and MoveTo(-3) on index 0.
  index = std::clamp(index, 0, static_cast<int>(records_.size()) - 1);
  if (index == current_) return;
  current_ = index;
  DataEvent(deDataSetScroll);
}

void TDataSet::First() {
  MoveTo(0);
  bof_ = true;
  eof_ = records_.empty();
}

void TDataSet::Last() {
  MoveTo(static_cast<int>(records_.size()) - 1);
  eof_ = true;
  bof_ = records_.empty();
}

void TDataSet::Next() {
  CheckActive();
  // At the last record Next does not move, but it still posts a pending edit and sets eof_.
  if (current_ + 1 < static_cast<int>(records_.size())) {
    MoveTo(current_ + 1);
    bof_ = eof_ = false;
  } else {
    CheckBrowseMode();
    eof_ = true;
  }
}

void TDataSet::Prior() {
  CheckActive();
  if (current_ > 0) {
    MoveTo(current_ - 1);
    bof_ = eof_ = false;
  } else {
    CheckBrowseMode();
    bof_ = true;
  }
}

int TDataSet::MoveBy(int distance) {
  CheckActive();
  const int before = current_;
  MoveTo(current_ + distance);
  // With 5 records at index 3, MoveBy(4) clamps to index 4 and moves 1, not 4, so eof_ is set and
  // 1 is returned.
  bof_ = records_.empty() || (distance < 0 && current_ - before != distance);
  eof_ = records_.empty() || (distance > 0 && current_ - before != distance);
  return current_ - before;
}

void TDataSet::SetRecNo(int recNo) {
  MoveTo(recNo - 1);
  bof_ = eof_ = records_.empty();
}

void TDataSet::CheckBrowseMode() {
  if (Editing()) Post();
}

void TDataSet::CheckCanModify() const {
  if (!CanModify()) throw EDatabaseError(L"Cannot modify a read-only dataset");
}

void TDataSet::Edit() {
  CheckActive();
  if (Editing()) return;
  CheckCanModify();
  // Delegates to Insert, so BeforeInsert runs here too.
  if (records_.empty()) {
    Insert();
    return;
  }
  // records_ stays untouched until Post; Cancel just drops this copy.
  editBuffer_ = records_[current_];
  changed_.assign(fields_.size(), false);
  modified_ = false;
  state_ = dsEdit;
  DataEvent(deUpdateState);
}

void TDataSet::InitNewRecord(TRecordBuffer&, std::vector<bool>&) {}

void TDataSet::BeginInsert(bool append) {
  CheckActive();
  CheckCanModify();
  CheckBrowseMode();
  // Runs after any pending edit was posted but before anything is inserted, so raising leaves the
  // records unchanged.
  if (BeforeInsert) BeforeInsert(this);
  TRecordBuffer record;
  record.Values.resize(fields_.size());
  std::vector<bool> changed(fields_.size(), false);
  InitNewRecord(record, changed);
  // For example, with 3 records and current_ 1, Insert puts the new record at index 1 and the old
  // one moves to index 2. Append, or an empty dataset, puts it at the end.
  insertedAt_ = append || current_ < 0 ? static_cast<int>(records_.size()) : current_;
  // The placeholder makes RecordCount and grids see the new row; values still go to editBuffer_.
  records_.insert(records_.begin() + insertedAt_, record);
  current_ = insertedAt_;
  editBuffer_ = std::move(record);
  changed_ = std::move(changed);
  modified_ = false;
  bof_ = eof_ = false;
  state_ = dsInsert;
  DataEvent(deDataSetChange);
  DataEvent(deUpdateState);
}

void TDataSet::Insert() { BeginInsert(false); }

void TDataSet::Append() { BeginInsert(true); }

void TDataSet::UpdateRecordFromControls() { DataEvent(deUpdateRecord); }

void TDataSet::Post() {
  CheckActive();
  if (!Editing()) throw EDatabaseError(L"Dataset not in edit or insert mode");
  // Controls write their pending input while the state is still edit or insert, as SetFieldValue
  // requires.
  UpdateRecordFromControls();
  const bool inserting = state_ == dsInsert;
  // Written from a copy: a failure leaves the edit buffer as the user left it.
  TRecordBuffer written = editBuffer_;
  // InternalPost may fill in the rowid or read-back defaults, so the stored record matches what
  // was written.
  InternalPost(written, inserting, changed_);
  // Any move posts first, so current_ still points at the edited record or at the placeholder.
  records_[current_] = std::move(written);
  ReturnToBrowse();
}

void TDataSet::Cancel() {
  if (!Editing()) return;
  if (state_ == dsInsert) {
    records_.erase(records_.begin() + insertedAt_);
    // For example, a placeholder appended at index 3 after 3 records is erased and current_
    // becomes min(3, 2) = 2; an emptied dataset gets -1.
    current_ = std::min(insertedAt_, static_cast<int>(records_.size()) - 1);
    eof_ = records_.empty();
    bof_ = records_.empty();
  }
  ReturnToBrowse();
}

void TDataSet::Delete() {
  CheckActive();
  // A record never posted is only discarded; InternalDelete is not called.
  if (state_ == dsInsert) {
    Cancel();
    return;
  }
  if (records_.empty()) throw EDatabaseError(L"Cannot perform this operation on an empty dataset");
  CheckCanModify();
  // Called before erasing, so a failure leaves the record in place.
  InternalDelete(records_[current_]);
  records_.erase(records_.begin() + current_);
  current_ = std::min(current_, static_cast<int>(records_.size()) - 1);
  bof_ = records_.empty();
  eof_ = records_.empty();
  ReturnToBrowse();
  // Runs after the sources were told of the change.
  if (AfterDelete) AfterDelete(this);
}

void TDataSet::DropEditBuffer() {
  editBuffer_ = {};
  changed_.clear();
  modified_ = false;
  insertedAt_ = -1;
}

void TDataSet::ReturnToBrowse() {
  const bool wasEditing = Editing();
  DropEditBuffer();
  state_ = dsBrowse;
  // deUpdateState goes out only when the state really changed; a delete in browse state sends just
  // deDataSetChange.
  if (wasEditing) DataEvent(deUpdateState);
  DataEvent(deDataSetChange);
}

void TDataSet::Refresh() {
  CheckActive();
  CheckBrowseMode();
  ReloadRecords(true);
}

void TDataSet::ReloadRecords(bool keepPosition) {
  // Remembered before reading again; 0 when there is no current record.
  const std::int64_t rowId = current_ >= 0 ? records_[current_].RowId : 0;
  const int oldIndex = current_;
  std::vector<TFieldDef> defs;
  std::vector<TRecordBuffer> records;
  InternalOpen(defs, records);
  const bool layoutChanged = ApplyLayout(defs);
  records_ = std::move(records);
  current_ = records_.empty() ? -1 : 0;
  if (keepPosition && !records_.empty()) {
    auto found = std::find_if(records_.begin(), records_.end(),
                              [rowId](const TRecordBuffer& r) { return r.RowId == rowId; });
    // When the rowid is gone, the old index is clamped. For example, old index 7 with 5 records
    // gives 4, and -1 gives 0.
    current_ = found != records_.end() ? static_cast<int>(found - records_.begin())
                                       : std::clamp(oldIndex, 0, static_cast<int>(records_.size()) - 1);
  }
  bof_ = current_ <= 0;
  eof_ = records_.empty();
  // A layout change is sent instead of a data change, so links look their fields up again.
  DataEvent(layoutChanged ? deLayoutChange : deDataSetChange);
}

TField& TDataSet::Fields(int index) const {
  if (index < 0 || index >= FieldCount())
    throw EDatabaseError(L"Field index out of range (" + std::to_wstring(index) + L")");
  return *fields_[index];
}

TField* TDataSet::FindField(const UnicodeString& name) const {
  auto found = fieldIndex_.find(LowerCase(name));
  return found == fieldIndex_.end() ? nullptr : fields_[found->second].get();
}

TField& TDataSet::FieldByName(const UnicodeString& name) const {
  if (TField* field = FindField(name)) return *field;
  throw EDatabaseError(L"Field '" + name + L"' not found");
}

void TDataSet::SetFieldValue(TField& field, TFieldValue value) {
  CheckActive();
  if (!Editing())
    throw EDatabaseError(L"Dataset not in edit or insert mode: cannot set field '" + field.FieldName() + L"'");
  if (field.ReadOnly()) throw EDatabaseError(L"Field '" + field.FieldName() + L"' cannot be modified");
  editBuffer_.Values[field.Index()] = std::move(value);
  changed_[field.Index()] = true;
  modified_ = true;
  // Passes the field, so TFieldDataLink::RecordChanged refreshes only the controls bound to it.
  DataEvent(deRecordChange, &field);
}

std::unique_ptr<TStream> TDataSet::CreateBlobStream(TField& field, TBlobStreamMode mode) {
  CheckActive();
  if (&field.DataSet() != this)
    throw EDatabaseError(L"Field '" + field.FieldName() + L"' belongs to another dataset");
  return std::make_unique<TBlobStream>(*this, field, mode);
}

void TDataSet::DisableControls() { ++disableCount_; }

void TDataSet::EnableControls() {
  // An EnableControls without a matching DisableControls is ignored.
  if (disableCount_ == 0) return;
  if (--disableCount_ == 0 && pendingWhileDisabled_) {
    // Opening or closing outweighs a layout change, which outweighs the rest.
    const TDataEvent pending = *pendingWhileDisabled_;
    pendingWhileDisabled_.reset();
    // Held-back scrolls, record changes and state changes become deDataSetChange, which makes
    // links show everything again.
    DataEvent(pending == deActiveChange || pending == deLayoutChange ? pending : deDataSetChange);
  }
}

void TDataSet::DataEvent(TDataEvent event, TField* field) {
  // deUpdateRecord passes through even while disabled, because a post must still collect the
  // controls' input.
  if (disableCount_ > 0 && event != deUpdateRecord) {
    // deActiveChange always replaces what is held, and deLayoutChange replaces anything but
    // deActiveChange. Other events are kept only when nothing is held; for example, a scroll
    // followed by a layout change leaves deLayoutChange.
    if (event == deActiveChange || !pendingWhileDisabled_ ||
        (event == deLayoutChange && *pendingWhileDisabled_ != deActiveChange))
      pendingWhileDisabled_ = event;
    return;
  }
  if (sources_.empty()) return;
  // A source may go away while an earlier one is notified.
  const std::vector<TDataSource*> sources = sources_;
  for (TDataSource* source : sources)
    if (std::find(sources_.begin(), sources_.end(), source) != sources_.end()) source->Notify(event, field);
}
