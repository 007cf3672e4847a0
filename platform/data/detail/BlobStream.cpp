/*
 * Exposes one blob field as a stream. A reading stream copies the field's bytes once, at
 * construction. A writing stream works on the bytes in the dataset's edit buffer and marks the
 * field changed as soon as it is made. When destroyed, it sends a record-change event if anything
 * was written while the record is still being edited.
 */
#include "data/detail/BlobStream.h"

#include <algorithm>

#include "data/DataErrors.h"

TBlobStream::TBlobStream(TDataSet& dataSet, TField& field, TBlobStreamMode mode)
    : dataSet_(dataSet), field_(field), writing_(mode != bmRead) {
  if (writing_) {
    if (!dataSet.Editing())
      throw EDatabaseError(L"Dataset not in edit or insert mode: cannot write field '" + field.FieldName() + L"'");
    if (field.ReadOnly()) throw EDatabaseError(L"Field '" + field.FieldName() + L"' cannot be modified");
    TFieldValue& value = dataSet.editBuffer_.Values[field.Index()];
    if (mode == bmWrite) {
      // bmWrite starts from empty bytes. Other writing modes convert the current value to bytes
      // once, so writes extend or overwrite it.
      value = TBytes{};
    } else if (!std::holds_alternative<TBytes>(value)) {
      TBytes bytes = field.AsBytes();
      value = std::move(bytes);
    }
    dataSet.changed_[field.Index()] = true;
    dataSet.modified_ = true;
  } else {
    bytes_ = field.AsBytes();
  }
}

TBlobStream::~TBlobStream() {
  if (!writing_ || !dirty_ || !Editing()) return;
  try {
    dataSet_.DataEvent(deRecordChange, &field_);
  } catch (...) {
    // A control that fails to show the new value must not undo the write.
  }
}

size_t TBlobStream::Read(void* buffer, size_t count) {
  const TBytes& bytes = Bytes();
  if (position_ >= bytes.size()) return 0;
  count = std::min(count, bytes.size() - position_);
  std::copy_n(bytes.data() + position_, count, static_cast<std::uint8_t*>(buffer));
  position_ += count;
  return count;
}

void TBlobStream::Write(const void* buffer, size_t count) {
  if (!writing_) throw EStreamError(L"The blob stream of field '" + field_.FieldName() + L"' is read-only");
  TBytes& bytes = std::get<TBytes>(Target());
  // Writing past the end grows the buffer and zero-fills any gap. Example: with 4 bytes, position
  // 10 and 2 bytes written, the result is 12 bytes, with bytes 4 to 9 zero.
  if (position_ + count > bytes.size()) bytes.resize(position_ + count);
  std::copy_n(static_cast<const std::uint8_t*>(buffer), count, bytes.data() + position_);
  position_ += count;
  dirty_ = true;
}

std::int64_t TBlobStream::Size() const { return static_cast<std::int64_t>(Bytes().size()); }

std::int64_t TBlobStream::Position() const { return static_cast<std::int64_t>(position_); }

void TBlobStream::SetPosition(std::int64_t position) {
  // Negative positions clamp to 0; a position past the end reads nothing.
  position_ = static_cast<size_t>(std::max<std::int64_t>(0, position));
}

bool TBlobStream::Editing() const {
  // The index test guards against an edit buffer that no longer holds this field.
  return dataSet_.Editing() && field_.Index() < static_cast<int>(dataSet_.editBuffer_.Values.size());
}

TFieldValue& TBlobStream::Target() {
  if (!Editing()) throw EStreamError(L"The record of field '" + field_.FieldName() + L"' is no longer being edited");
  TFieldValue& value = dataSet_.editBuffer_.Values[field_.Index()];
  if (!std::holds_alternative<TBytes>(value)) value = TBytes{};
  return value;
}

const TBytes& TBlobStream::Bytes() const {
  static const TBytes none;
  if (!writing_) return bytes_;
  if (!Editing()) return none;
  const auto* bytes = std::get_if<TBytes>(&dataSet_.editBuffer_.Values[field_.Index()]);
  return bytes ? *bytes : none;
}
