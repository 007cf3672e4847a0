#pragma once
// Internal to the dataset layer: the prepared statements of one connection,
// kept for reuse by SQL text. Datasets run the same few texts again and
// again (open, refresh, post); preparing each once saves most of the work.

#include <cstdint>
#include <vector>

#include "data/detail/PreparedStatement.h"

class TStatementCache {
 public:
  TStatementCache() = default;
  ~TStatementCache() { FinalizeAll(); }
  TStatementCache(const TStatementCache&) = delete;
  TStatementCache& operator=(const TStatementCache&) = delete;

  // A statement for sql on db: a free cached one with the same text, or one
  // prepared now and kept (in place of the least recently used when the
  // cache is full; not kept when every slot is in use). Raises as
  // PrepareOneStatement: sql must hold exactly one statement.
  TPreparedStatement Prepare(sqlite3* db, const UnicodeString& sql);
  // Finalizes every cached statement (the connection is closing).
  void FinalizeAll();

 private:
  friend class TPreparedStatement;
  void GiveBack(int slot);

  struct Entry {
    UnicodeString Sql;
    sqlite3_stmt* Stmt = nullptr;
    bool InUse = false;
    std::uint64_t LastUse = 0;
    std::uint64_t Serial = 0;
  };
  std::vector<Entry> entries_;
  std::uint64_t useClock_ = 0;
};
