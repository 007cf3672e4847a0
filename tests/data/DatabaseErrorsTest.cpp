// Database failures: a clear error, the dataset as it was, nothing lost.

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "ScratchDatabase.h"
#include "data/DataErrors.h"
#include "data/UniConnection.h"
#include "data/UniTable.h"

namespace {

// True when part occurs anywhere in text; used where an error message may carry more than the
// phrase a test checks.
bool Contains(const UnicodeString& text, const wchar_t* part) { return text.find(part) != UnicodeString::npos; }

// Each test starts from a scratch database holding two Elemento rows, G1 'pilar' then G2 'viga',
// with a table open on them. db keeps its own handle, so whatever it locks or deletes acts as
// another connection would.
class DatabaseErrorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db.Exec("INSERT INTO Elemento(Guid, Name) VALUES ('G1', 'pilar'), ('G2', 'viga')");
    connection.SetDatabase(db.Path());
    // Keeps the wait on a locked database short before a write raises.
    connection.BusyTimeout = 50;
    table.SetConnection(&connection);
    table.SetTableName(L"Elemento");
    table.Open();
  }
  // Edits the first row and expects the Post to fail with this message (the
  // engine's or the layer's own; a line of context may follow it), leaving
  // the edit as the user left it.
  void ExpectFailedPostKeepsTheEdit(const wchar_t* expected) {
    table.Edit();
    table.FieldByName(L"Name").SetAsString(L"valor del usuario");
    try {
      table.Post();
      FAIL() << "Post succeeded";
    } catch (const EDatabaseError& error) {
      const UnicodeString& message = error.Message();
      // Only the text before the first newline is compared. With no newline, find gives npos and
      // substr keeps the whole message.
      EXPECT_EQ(message.substr(0, message.find(L'\n')), expected) << UnicodeToUtf8(message);
    }
    // After the failure the dataset is still in edit mode and holds the user's value, so the
    // caller can retry or cancel.
    EXPECT_EQ(table.State(), dsEdit);
    EXPECT_TRUE(table.Modified());
    EXPECT_EQ(table.FieldByName(L"Name").AsString(), L"valor del usuario");
  }

  // Declared in this order so that table is destroyed before the connection it points to, and both
  // before the database's owner.
  ScratchDatabase db;
  TUniConnection connection;
  TUniTable table;
};

// BEGIN EXCLUSIVE on the other handle makes the Post fail. Once COMMIT releases the lock, the same
// pending edit posts unchanged, with no new Edit.
TEST_F(DatabaseErrorsTest, LockedDatabaseFailsThePostAndTheRetrySucceeds) {
  db.Exec("BEGIN EXCLUSIVE");
  ExpectFailedPostKeepsTheEdit(L"database is locked");
  db.Exec("COMMIT");
  table.Post();
  EXPECT_EQ(db.Scalar("SELECT Name FROM Elemento WHERE Guid = 'G1'"), "valor del usuario");
}

// While the Post fails, the pending appended row counts in RecordCount (2 stored + 1 = 3). After
// COMMIT it gets ID_Elemento 3, so the failed attempt used no key.
TEST_F(DatabaseErrorsTest, LockedDatabaseFailsAnInsertWhichKeepsItsValues) {
  db.Exec("BEGIN EXCLUSIVE");
  table.Append();
  table.FieldByName(L"Guid").SetAsString(L"G9");
  EXPECT_THROW(table.Post(), EUniError);
  EXPECT_EQ(table.State(), dsInsert);
  EXPECT_EQ(table.FieldByName(L"Guid").AsString(), L"G9");
  EXPECT_EQ(table.RecordCount(), 3);
  db.Exec("COMMIT");
  table.Post();
  EXPECT_EQ(table.FieldByName(L"ID_Elemento").AsInteger(), 3);
}

TEST_F(DatabaseErrorsTest, LockedDatabaseFailsADeleteWhichKeepsTheRow) {
  int afterDelete = 0;
  table.AfterDelete = [&](TDataSet*) { ++afterDelete; };
  db.Exec("BEGIN EXCLUSIVE");
  // AfterDelete must not fire for a delete the database refused, and the row count stays at 2.
  EXPECT_THROW(table.Delete(), EUniError);
  EXPECT_EQ(table.RecordCount(), 2);
  EXPECT_EQ(afterDelete, 0);
  db.Exec("COMMIT");
}

// The other handle's UPDATE is uncommitted, so the failed Refresh must keep showing row 2 as
// 'viga'. After COMMIT the refresh shows the new name and keeps the cursor on record 2.
TEST_F(DatabaseErrorsTest, LockedDatabaseFailsARefreshWhichKeepsTheRowsShown) {
  table.Last();
  db.Exec("BEGIN EXCLUSIVE; UPDATE Elemento SET Name = 'ajeno'");
  EXPECT_THROW(table.Refresh(), EUniError);
  EXPECT_EQ(table.State(), dsBrowse);
  EXPECT_EQ(table.RecordCount(), 2);
  EXPECT_EQ(table.FieldByName(L"Name").AsString(), L"viga");
  db.Exec("COMMIT");
  table.Refresh();
  EXPECT_EQ(table.FieldByName(L"Name").AsString(), L"ajeno");
  EXPECT_EQ(table.RecNo(), 2);
}

TEST_F(DatabaseErrorsTest, ReadOnlyFileFailsThePost) {
  // Another program holds the file open and lets others only read it: SQLite
  // can open it read-only and no more, for any user (the read-only
  // attribute would not stop root under Wine).
  connection.Disconnect();
  // Both handles are closed first, because Windows refuses a handle that shares only reading while
  // another handle can write.
  db.CloseRaw();
  HANDLE reader = CreateFileW(db.Path().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  // The table reopens and reads its rows; only the write made by the Post is refused.
  table.Open();
  ExpectFailedPostKeepsTheEdit(L"attempt to write a readonly database");
  // Cancel leaves edit mode before the connection goes, and the file handle is released last.
  table.Cancel();
  connection.Disconnect();
  CloseHandle(reader);
}

TEST_F(DatabaseErrorsTest, FolderThatTakesNoJournalFailsThePost) {
  // Writing needs a rollback journal next to the file; a folder in its
  // place makes every write fail, as an unwritable folder does.
  const UnicodeString journal = db.Path() + L"-journal";
  // A directory at the journal's path stops SQLite from creating its rollback journal. Once the
  // directory is removed, the kept edit posts.
  ASSERT_TRUE(CreateDirectoryW(journal.c_str(), nullptr));
  ExpectFailedPostKeepsTheEdit(L"unable to open database file");
  RemoveDirectoryW(journal.c_str());
  table.Post();
  EXPECT_EQ(db.Scalar("SELECT Name FROM Elemento WHERE Guid = 'G1'"), "valor del usuario");
}

TEST_F(DatabaseErrorsTest, ConstraintFailureKeepsTheEditUntilCorrected) {
  table.Edit();
  // Clearing Guid sets it to null, so the UPDATE breaks the column's NOT NULL constraint and the
  // engine's message names it.
  table.FieldByName(L"Guid").Clear();
  try {
    table.Post();
    FAIL() << "Post succeeded";
  } catch (const EUniError& error) {
    EXPECT_TRUE(Contains(error.Message(), L"NOT NULL")) << UnicodeToUtf8(error.Message());
  }
  EXPECT_EQ(table.State(), dsEdit);
  // The corrected value posts from the same edit, without calling Edit again.
  table.FieldByName(L"Guid").SetAsString(L"G1b");
  table.Post();
  EXPECT_EQ(db.Scalar("SELECT Guid FROM Elemento WHERE ID_Elemento = 1"), "G1b");
}

TEST_F(DatabaseErrorsTest, RowDeletedByAnotherConnectionFailsTheUpdateInsteadOfLosingIt) {
  // The row is gone when the UPDATE runs, so the UPDATE changes nothing. The layer raises its own
  // error instead of treating the post as done.
  db.Exec("DELETE FROM Elemento WHERE Guid = 'G1'");
  ExpectFailedPostKeepsTheEdit(
      L"The record to update was not found in table Elemento (another user may have deleted it)");
}

TEST(ConnectionErrors, FileThatIsNoDatabaseIsRefusedAtConnect) {
  ScratchDatabase db;
  const UnicodeString path = db.Folder() + L"texto.db";
  {
    std::ofstream file(UnicodeToUtf8(path), std::ios::binary);
    // 200 lines of text make a non-empty file whose header is not SQLite's. Connect must refuse it
    // and name it by its path.
    for (int i = 0; i < 200; ++i) file << "this is not a database file at all\n";
  }
  TUniConnection connection;
  connection.SetDatabase(path);
  try {
    connection.Connect();
    FAIL() << "connected";
  } catch (const EUniError& error) {
    EXPECT_TRUE(Contains(error.Message(), L"not a database")) << UnicodeToUtf8(error.Message());
    EXPECT_TRUE(Contains(error.Message(), path.c_str()));
  }
  EXPECT_FALSE(connection.Connected());
}

TEST(ConnectionErrors, DamagedPagesRaiseWhenReadAndTheConnectionStaysUsable) {
  ScratchDatabase db;
  db.Exec("CREATE TABLE Relleno (Texto TEXT)");
  // Fifty rows of 600 hex characters each give the table real content to damage.
  for (int i = 0; i < 50; ++i) db.Exec("INSERT INTO Relleno VALUES (hex(randomblob(300)))");
  const int rootPage = std::stoi(db.Scalar("SELECT rootpage FROM sqlite_master WHERE name = 'Relleno'"));
  const int pageSize = std::stoi(db.Scalar("PRAGMA page_size"));
  {
    // Scribble over the table's root page, leaving the rest of the file.
    std::fstream file(UnicodeToUtf8(db.Path()), std::ios::in | std::ios::out | std::ios::binary);
    // Pages are numbered from 1, so page n starts at (n - 1) * pageSize. For example, root page 3
    // with 4096-byte pages starts at byte 8192.
    file.seekp(static_cast<std::streamoff>(rootPage - 1) * pageSize);
    const std::string junk(static_cast<size_t>(pageSize), '\x5A');
    file.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }
  TUniConnection connection;
  connection.SetDatabase(db.Path());
  connection.Connect();  // the schema itself is intact
  TUniTable damaged;
  damaged.SetConnection(&connection);
  damaged.SetTableName(L"Relleno");
  try {
    // Reading the overwritten page fails with SQLite's 'malformed' error and leaves the table
    // closed.
    damaged.Open();
    FAIL() << "opened";
  } catch (const EUniError& error) {
    EXPECT_TRUE(Contains(error.Message(), L"malformed")) << UnicodeToUtf8(error.Message());
  }
  EXPECT_FALSE(damaged.Active());
  TUniTable intact;  // other tables still read and write
  intact.SetConnection(&connection);
  intact.SetTableName(L"Imagen");
  intact.Open();
  intact.Append();
  intact.FieldByName(L"Guid").SetAsString(L"G");
  intact.Post();
  EXPECT_EQ(db.Scalar("SELECT count(*) FROM Imagen"), "1");
}

TEST(ConnectionErrors, MissingTableIsNamedWhenTheTableOpens) {
  ScratchDatabase db;
  TUniConnection connection;
  connection.SetDatabase(db.Path());
  TUniTable table;
  table.SetConnection(&connection);
  table.SetTableName(L"Inexistente");
  try {
    // Opening an absent table raises an error that names it, and the table stays inactive.
    table.Open();
    FAIL() << "opened";
  } catch (const EUniError& error) {
    EXPECT_TRUE(Contains(error.Message(), L"no such table: Inexistente")) << UnicodeToUtf8(error.Message());
  }
  EXPECT_FALSE(table.Active());
}

}  // namespace
