#include "data/DataSource.h"

#include <algorithm>

TDataSource::~TDataSource() {
  try {
    SetDataSet(nullptr);
  } catch (...) {
    // A link that fails while its source goes away (a detail that cannot
    // post) must not end the program; the source goes all the same.
  }
  for (TDataLink* link : links_)
    if (link) link->SourceDestroyed();
}

void TDataSource::SetDataSet(TDataSet* dataSet) {
  if (dataSet == dataSet_) return;
  if (dataSet_) std::erase(dataSet_->sources_, this);
  dataSet_ = dataSet;
  if (dataSet_) dataSet_->sources_.push_back(this);
  Notify(deActiveChange, nullptr);
}

void TDataSource::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Notify(deActiveChange, nullptr);  // links see Active() change either way
}

TDataSetState TDataSource::State() const {
  return dataSet_ && enabled_ ? dataSet_->State() : dsInactive;
}

void TDataSource::Edit() {
  if (AutoEdit && State() == dsBrowse) dataSet_->Edit();
}

void TDataSource::AddLink(TDataLink* link) {
  if (std::find(links_.begin(), links_.end(), link) == links_.end()) links_.push_back(link);
}

void TDataSource::RemoveLink(TDataLink* link) {
  auto found = std::find(links_.begin(), links_.end(), link);
  if (found == links_.end()) return;
  if (notifying_ > 0)
    *found = nullptr;  // compacted when the notification ends
  else
    links_.erase(found);
}

void TDataSource::DataSetDestroyed() noexcept {
  dataSet_ = nullptr;
  try {
    Notify(deActiveChange, nullptr);
  } catch (...) {
    // As in the destructor: the dataset is gone whatever a link says.
  }
}

void TDataSource::Notify(TDataEvent event, TField* field) {
  if (!enabled_ && event != deActiveChange) return;
  ++notifying_;
  try {
    for (size_t i = 0; i < links_.size(); ++i)
      if (TDataLink* link = links_[i]) link->DataEvent(event, field);
  } catch (...) {
    if (--notifying_ == 0) std::erase(links_, nullptr);
    throw;
  }
  if (--notifying_ == 0) std::erase(links_, nullptr);
}
