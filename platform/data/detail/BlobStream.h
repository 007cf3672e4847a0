#pragma once
// The stream CreateBlobStream hands out, over one blob field of the current
// record. Writes go straight into the dataset's edit buffer; the controls
// hear of the change when the stream is released. Used only inside the
// dataset layer.

#include <cstdint>

#include "data/DataSet.h"

class TBlobStream : public TStream {
 public:
  TBlobStream(TDataSet& dataSet, TField& field, TBlobStreamMode mode);
  ~TBlobStream() override;

  size_t Read(void* buffer, size_t count) override;
  void Write(const void* buffer, size_t count) override;
  std::int64_t Size() const override;
  std::int64_t Position() const override;
  void SetPosition(std::int64_t position) override;

 private:
  bool Editing() const;
  // The field's value in the edit buffer; refused once the record was
  // posted or cancelled under the stream.
  TFieldValue& Target();
  const TBytes& Bytes() const;

  TDataSet& dataSet_;
  TField& field_;
  bool writing_;
  bool dirty_ = false;
  TBytes bytes_;  // read mode: the value when the stream was made
  size_t position_ = 0;
};
