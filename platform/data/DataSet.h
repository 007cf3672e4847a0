#pragma once
// The common dataset: an ordered set of records with a current record, the
// browse/edit/insert states, navigation, fields, blob streams, events, and
// notification of the data sources (and through them the data-aware
// controls) that show it. Tables, queries and virtual tables derive from
// it and supply how records are read and written.
//
// Records are read whole when the dataset opens (and on Refresh); the
// datasets of this system are small (one element row, a few detail rows).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "data/Field.h"
#include "rtl/Streams.h"

class TDataSource;

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

enum TBlobStreamMode { bmRead, bmWrite, bmReadWrite };

// What happened, as data sources pass it on to their links.
enum TDataEvent {
  deActiveChange,   // opened or closed
  deLayoutChange,   // the field list changed (new field objects)
  deDataSetChange,  // the set of records changed (post, cancel, insert, delete, refresh)
  deDataSetScroll,  // the current record moved
  deRecordChange,   // values of the current record changed (info: the field, or null)
  deUpdateState,    // the state changed (browse, edit, insert)
  deUpdateRecord,   // about to post: controls write pending input into their fields
};

using TDataSetNotifyEvent = std::function<void(TDataSet* dataSet)>;

// How a dataset describes one column when it opens.
struct TFieldDef {
  UnicodeString Name;
  TFieldType DataType = ftUnknown;
  int Size = 0;
  bool IgnoreErrors = false;
};

// One record: its values in field order and, for tables, its SQLite rowid.
struct TRecordBuffer {
  std::vector<TFieldValue> Values;
  std::int64_t RowId = 0;
};

class TDataSet {
 public:
  TDataSet();
  virtual ~TDataSet();
  TDataSet(const TDataSet&) = delete;
  TDataSet& operator=(const TDataSet&) = delete;

  // Opening and closing. Open on an open dataset does nothing. Close
  // discards a pending edit (it does not post).
  void Open();
  void Close();
  bool Active() const { return state_ != dsInactive; }
  void SetActive(bool active);
  TDataSetState State() const { return state_; }

  // Navigation. RecNo is 1-based and 0 when there is no record.
  void First();
  void Last();
  void Next();
  void Prior();
  // Moves by distance records (clamped); returns how far it moved.
  int MoveBy(int distance);
  bool Eof() const { return eof_; }
  bool Bof() const { return bof_; }
  bool IsEmpty() const { return RecordCount() == 0; }
  // Records, the one being inserted included.
  int RecordCount() const;
  int RecNo() const;
  // Moves to record recNo (1-based, clamped to 1..RecordCount).
  void SetRecNo(int recNo);

  // Editing. Each one posts a pending edit first where it needs browse
  // state (Insert, Append, moving, Refresh). Edit on an empty dataset
  // inserts. A failing Post raises and leaves the state and the entered
  // values as they were.
  void Edit();
  void Insert();  // a new record before the current one
  void Append();  // a new record after the last
  void Post();
  void Cancel();
  void Delete();  // the current record; in insert state the same as Cancel
  // Posts a pending edit, reads the records again and stays on the same
  // record where it still exists.
  void Refresh();
  // Posts when in edit or insert state; nothing otherwise.
  void CheckBrowseMode();
  // A field value was set since Edit/Insert.
  bool Modified() const { return modified_; }
  // Whether the dataset accepts Edit, Insert and Delete at all.
  virtual bool CanModify() const { return true; }

  // Fields, in column order. FieldByName matches names without regard to
  // case and raises EDatabaseError for an unknown name; FindField answers
  // null instead.
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  TField& Fields(int index) const;
  TField& FieldByName(const UnicodeString& name) const;
  TField* FindField(const UnicodeString& name) const;

  // A stream over a blob field of the current record. bmRead reads the
  // value; bmWrite (dataset in edit or insert state) starts empty and every
  // write goes into the field at once; bmReadWrite starts with the value.
  // A writing stream refuses writes once the record is posted or cancelled;
  // it must not outlive the dataset.
  std::unique_ptr<TStream> CreateBlobStream(TField& field, TBlobStreamMode mode);

  // While controls are disabled no data source is told anything but
  // deUpdateRecord (a post still takes the controls' pending input); the
  // last EnableControls sends one event for all that happened
  // (deActiveChange when the dataset was opened or closed, deLayoutChange
  // when its fields changed, else deDataSetChange). Calls nest. A reopen
  // framed by them refreshes every bound control once instead of once per
  // close, open and state change.
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return disableCount_ > 0; }

  // Events. A handler may raise EAbort to stop the action silently (the
  // caller of Insert then sees EAbort; data-aware controls swallow it).
  TDataSetNotifyEvent BeforeInsert;
  TDataSetNotifyEvent AfterDelete;

  // Changes whenever the field objects are made anew: a link that looked
  // its field up under another number looks it up again, even when the
  // layout change was held back by DisableControls.
  unsigned LayoutVersion() const { return layoutVersion_; }

  // Reads a field value of record recNo (1-based); TField::ValueAt.
  const TFieldValue& RecordValue(int recNo, int fieldIndex) const;

 protected:
  // Hooks of the concrete datasets.
  // Reads the column layout and all records.
  virtual void InternalOpen(std::vector<TFieldDef>& defs, std::vector<TRecordBuffer>& records) = 0;
  virtual void InternalClose() {}
  // Writes a record: inserting or updating; changed[i] tells which fields
  // were set. May update record (rowid, defaults read back). Raises on
  // failure, leaving nothing half-written.
  virtual void InternalPost(TRecordBuffer& record, bool inserting, const std::vector<bool>& changed) = 0;
  virtual void InternalDelete(const TRecordBuffer& record) = 0;
  // Fills a new record before the user sets values (detail keys); may mark
  // fields as changed.
  virtual void InitNewRecord(TRecordBuffer& record, std::vector<bool>& changed);

  // Tells every data source (unless controls are disabled).
  void DataEvent(TDataEvent event, TField* field = nullptr);
  // Re-reads the records in place (open state kept); used by Refresh and by
  // detail datasets following their master. Keeps the current rowid when
  // keepPosition is set and the record is still there.
  void ReloadRecords(bool keepPosition);
  // Raises unless the dataset is open.
  void CheckActive() const;
  const TRecordBuffer* ActiveBuffer() const;

 private:
  friend class TField;
  friend class TDataSource;
  friend class TBlobStream;
  void SetFieldValue(TField& field, TFieldValue value);
  // Makes the fields of defs; keeps the field objects when nothing changed.
  bool ApplyLayout(std::vector<TFieldDef>& defs);
  void MoveTo(int index);  // 0-based, clamped, with scroll notification
  void BeginInsert(bool append);
  void UpdateRecordFromControls();
  bool Editing() const { return state_ == dsEdit || state_ == dsInsert; }
  void CheckCanModify() const;
  // Drops the record being edited or inserted and its marks.
  void DropEditBuffer();
  // Leaves edit or insert state for browse (the record buffers already
  // settled by the caller): drops the edit buffer, then tells the sources
  // of the state change (when there was one) and that the records changed.
  void ReturnToBrowse();

  TDataSetState state_ = dsInactive;
  std::vector<std::unique_ptr<TField>> fields_;
  std::unordered_map<UnicodeString, int> fieldIndex_;  // lower-cased name -> index
  std::vector<TRecordBuffer> records_;
  int current_ = -1;  // 0-based, -1 when empty
  bool bof_ = true;
  bool eof_ = true;
  // Edit and insert state: the record being edited and which fields changed.
  TRecordBuffer editBuffer_;
  std::vector<bool> changed_;
  bool modified_ = false;
  int insertedAt_ = -1;  // index of the placeholder record in insert state
  unsigned layoutVersion_ = 0;
  int disableCount_ = 0;
  // The weightiest event held back while controls are disabled.
  std::optional<TDataEvent> pendingWhileDisabled_;
  std::vector<TDataSource*> sources_;
};
