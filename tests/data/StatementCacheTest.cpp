// The prepared statements of a connection: reused by their text, lent to
// one user at a time, the least recently used going when the cache is
// full, and every statement finalized in the end.

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/DataErrors.h"
#include "data/detail/StatementCache.h"

namespace {

class StatementCacheTest : public ::testing::Test {
 protected:
  // Each test gets its own empty in-memory database, so statement texts never clash between tests.
  void SetUp() override { ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK); }
  // A statement left unfinalized would keep the database from closing.
  void TearDown() override {
    cache.FinalizeAll();
    EXPECT_EQ(sqlite3_close(db), SQLITE_OK);
  }
  // Steps once and expects a row, so it suits only single-row SELECTs such as the ones built here.
  TFieldValue FirstValue(TPreparedStatement& statement) {
    EXPECT_TRUE(statement.Step());
    return statement.Column(0);
  }
  // For example, 3 gives "SELECT 3". Each n gives a distinct text, and so a distinct cache entry
  // whose single value is n.
  static UnicodeString Numbered(int n) { return L"SELECT " + std::to_wstring(n); }

  sqlite3* db = nullptr;
  TStatementCache cache;
};

TEST_F(StatementCacheTest, AStatementGivenBackIsReusedFromTheStart) {
  std::uint64_t first = 0;
  {
    TPreparedStatement statement = cache.Prepare(db, L"SELECT ?");
    statement.Bind(1, std::int64_t{7});
    EXPECT_EQ(FirstValue(statement), TFieldValue{std::int64_t{7}});
    // Serial identifies the underlying prepared statement. The statement is handed back when it
    // leaves this block.
    first = statement.Serial();
  }
  TPreparedStatement again = cache.Prepare(db, L"SELECT ?");
  EXPECT_EQ(again.Serial(), first);
  EXPECT_TRUE(IsNullValue(FirstValue(again)));  // rewound, its binding cleared
}

// Both statements are held at once, so the second Prepare cannot reuse the first. Their bindings
// stay apart.
TEST_F(StatementCacheTest, ABorrowedStatementIsNotLentTwice) {
  TPreparedStatement a = cache.Prepare(db, L"SELECT ?");
  TPreparedStatement b = cache.Prepare(db, L"SELECT ?");
  EXPECT_NE(a.Serial(), b.Serial());
  a.Bind(1, std::int64_t{1});
  b.Bind(1, std::int64_t{2});
  EXPECT_EQ(FirstValue(a), TFieldValue{std::int64_t{1}});
  EXPECT_EQ(FirstValue(b), TFieldValue{std::int64_t{2}});
}

TEST_F(StatementCacheTest, TheLeastRecentlyUsedGoesWhenFull) {
  std::vector<std::uint64_t> serials;
  // Each temporary is handed back at the end of its statement, so the cache sees 200 texts used
  // one after another, 199 last.
  for (int n = 0; n < 200; ++n) serials.push_back(cache.Prepare(db, Numbered(n)).Serial());
  EXPECT_EQ(cache.Prepare(db, Numbered(199)).Serial(), serials[199]);
  // Text 0 was used longest ago, so it was evicted and is prepared afresh under a new serial.
  EXPECT_NE(cache.Prepare(db, Numbered(0)).Serial(), serials[0]);
}

TEST_F(StatementCacheTest, StatementsBeyondTheCacheWorkAndAreFinalized) {
  std::vector<TPreparedStatement> borrowed;
  // All 200 are borrowed at once, so some cannot stay in the cache. They must still run, and they
  // must be finalized once released, or the close in TearDown would fail.
  for (int n = 0; n < 200; ++n) borrowed.push_back(cache.Prepare(db, Numbered(n)));
  for (int n = 0; n < 200; ++n) EXPECT_EQ(FirstValue(borrowed[n]), TFieldValue{std::int64_t{n}});
  borrowed.clear();
  TPreparedStatement again = cache.Prepare(db, Numbered(199));
  EXPECT_EQ(FirstValue(again), TFieldValue{std::int64_t{199}});
}

TEST_F(StatementCacheTest, BadTextAndBadBindingsRaise) {
  try {
    cache.Prepare(db, L"SELEC 1");
    FAIL() << "no error";
  } catch (const EUniError& error) {
    EXPECT_NE(error.Message().find(L"SELEC 1"), UnicodeString::npos);
    EXPECT_EQ(error.ErrorCode(), SQLITE_ERROR);
  }
  // A text with nothing but a comment compiles to no statement, and the cache refuses that with a
  // database error.
  EXPECT_THROW(cache.Prepare(db, L"-- only a comment"), EDatabaseError);
  TPreparedStatement statement = cache.Prepare(db, L"SELECT ?");
  try {
    // "SELECT ?" has one parameter, so index 2 is out of range.
    statement.Bind(2, std::int64_t{1});
    FAIL() << "no error";
  } catch (const EUniError& error) {
    EXPECT_NE(error.Message().find(L"binding a value"), UnicodeString::npos);
    EXPECT_EQ(error.ErrorCode(), SQLITE_RANGE);
  }
}

}  // namespace
