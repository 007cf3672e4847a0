#pragma once
// TDataSource: the meeting point between one dataset and the data-aware
// controls that show it. A control owns a link (TDataLink, usually a
// TFieldDataLink from data/DataLink.h) and sets the link's data source;
// from then on it is told what happens to the dataset.
//
// Lifetimes: a data source, its dataset and its links may be destroyed in
// any order; whoever goes first detaches itself (a dataset that goes tells
// its sources, which then have no dataset; a source that goes leaves its
// links without a source). Nothing is owned through these pointers.

#include <vector>

#include "data/DataLink.h"
#include "data/DataSet.h"

class TDataSource {
 public:
  TDataSource() = default;
  explicit TDataSource(TDataSet* dataSet) { SetDataSet(dataSet); }
  ~TDataSource();
  TDataSource(const TDataSource&) = delete;
  TDataSource& operator=(const TDataSource&) = delete;

  TDataSet* DataSet() const { return dataSet_; }
  // Attaching or detaching tells every link (ActiveChanged).
  void SetDataSet(TDataSet* dataSet);

  // A disabled source tells its links that nothing is active.
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  // Whether a control may put the dataset into edit mode when the user
  // starts typing (TDataLink::Edit). True by default.
  bool AutoEdit = true;

  // The dataset's state, dsInactive when there is none or when disabled.
  TDataSetState State() const;

  // Puts the dataset into edit mode when AutoEdit allows and it browses.
  void Edit();

 private:
  friend class TDataSet;
  friend class TDataLink;
  void AddLink(TDataLink* link);
  void RemoveLink(TDataLink* link);
  void DataSetDestroyed() noexcept;
  // Passes one event to every link; links may detach during the call.
  void Notify(TDataEvent event, TField* field);

  TDataSet* dataSet_ = nullptr;
  bool enabled_ = true;
  std::vector<TDataLink*> links_;  // null slots while notifying
  int notifying_ = 0;
};
