#include "data/detail/StatementCache.h"

#include <sqlite3.h>

#include "data/DataErrors.h"

namespace {

// Statements kept per connection; the least recently used goes when the
// cache is full (ad-hoc texts with literal values come and go).
constexpr size_t kCacheSize = 48;

}  // namespace

TPreparedStatement TStatementCache::Prepare(sqlite3* db, const UnicodeString& sql) {
  ++useClock_;
  for (size_t i = 0; i < entries_.size(); ++i) {
    Entry& entry = entries_[i];
    if (!entry.InUse && entry.Sql == sql) {
      entry.InUse = true;
      entry.LastUse = useClock_;
      return TPreparedStatement(this, entry.Stmt, static_cast<int>(i), entry.Serial);
    }
  }
  sqlite3_stmt* stmt = PrepareOneStatement(db, sql);
  static std::uint64_t serials = 0;
  const std::uint64_t serial = ++serials;
  // Keep it: a new slot, or the least recently used free one.
  if (entries_.size() < kCacheSize) {
    entries_.push_back({sql, stmt, true, useClock_, serial});
    return TPreparedStatement(this, stmt, static_cast<int>(entries_.size() - 1), serial);
  }
  int freeSlot = -1;
  std::uint64_t oldest = UINT64_MAX;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (!entries_[i].InUse && entries_[i].LastUse < oldest) {
      oldest = entries_[i].LastUse;
      freeSlot = static_cast<int>(i);
    }
  }
  if (freeSlot < 0) return TPreparedStatement(this, stmt, -1, serial);
  sqlite3_finalize(entries_[freeSlot].Stmt);
  entries_[freeSlot] = {sql, stmt, true, useClock_, serial};
  return TPreparedStatement(this, stmt, freeSlot, serial);
}

void TStatementCache::GiveBack(int slot) {
  if (slot >= 0 && slot < static_cast<int>(entries_.size())) entries_[slot].InUse = false;
}

void TStatementCache::FinalizeAll() {
  for (Entry& entry : entries_) sqlite3_finalize(entry.Stmt);
  entries_.clear();
}
