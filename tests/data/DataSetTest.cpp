// The table dataset against a real database file: the editing cycle,
// navigation, filters, blobs, events and transactions.

#include <gtest/gtest.h>

#include <memory>

#include "ScratchDatabase.h"
#include "data/DataErrors.h"
#include "data/UniConnection.h"
#include "data/UniTable.h"

namespace {

// Each test starts with rows G1, G2 and G3 inserted straight into the scratch file (the filter
// tests expect them to get ID_Elemento 1 to 3) and a connected table left closed.
class TableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db.Exec(
        "INSERT INTO Elemento(Guid, Name, Material) VALUES ('G1', 'pilar', 1), ('G2', 'viga', 2), "
        "('G3', 'muro', 3)");
    connection.SetDatabase(db.Path());
    connection.Connect();
    table.SetConnection(&connection);
    table.SetTableName(L"Elemento");
  }

  // Declared in this order, the table and connection are destroyed before the database helper.
  ScratchDatabase db;
  TUniConnection connection;
  TUniTable table;
};

TEST_F(TableTest, OpensWithRowsInIdOrderAndNavigates) {
  table.Open();
  EXPECT_EQ(table.State(), dsBrowse);
  EXPECT_EQ(table.RecordCount(), 3);
  std::wstring seen;
  for (table.First(); !table.Eof(); table.Next()) seen += table.FieldByName(L"Guid").AsString() + L" ";
  EXPECT_EQ(seen, L"G1 G2 G3 ");
  // Next past the last row sets Eof but keeps RecNo at 3; field names match in any case.
  EXPECT_EQ(table.RecNo(), 3);
  table.Prior();
  EXPECT_EQ(table.FieldByName(L"name").AsString(), L"viga");
  table.First();
  // Prior on the first row only sets Bof.
  table.Prior();
  EXPECT_TRUE(table.Bof());
  EXPECT_EQ(table.RecNo(), 1);
  table.SetRecNo(3);
  EXPECT_EQ(table.FieldByName(L"GUID").AsString(), L"G3");
  table.Close();
  EXPECT_EQ(table.State(), dsInactive);
  // A closed table counts no rows and its fields read as null.
  EXPECT_EQ(table.RecordCount(), 0);
  EXPECT_TRUE(table.FieldByName(L"Guid").IsNull());
}

TEST_F(TableTest, EditPostWritesAndCancelRestores) {
  table.Open();
  table.SetRecNo(2);
  table.Edit();
  EXPECT_EQ(table.State(), dsEdit);
  table.FieldByName(L"Descripcion").SetAsString(L"grieta en el apoyo");
  table.FieldByName(L"Familia").SetAsInteger(4);
  EXPECT_TRUE(table.Modified());
  table.Post();
  EXPECT_EQ(table.State(), dsBrowse);
  // Both fields reach the file with one Post, read back concatenated.
  EXPECT_EQ(db.Scalar("SELECT Descripcion || '/' || Familia FROM Elemento WHERE Guid = 'G2'"), "grieta en el apoyo/4");

  table.Edit();
  table.FieldByName(L"Descripcion").SetAsString(L"otra cosa");
  // Cancel brings back the value from before Edit and leaves the file as it was.
  table.Cancel();
  EXPECT_EQ(table.State(), dsBrowse);
  EXPECT_EQ(table.FieldByName(L"Descripcion").AsString(), L"grieta en el apoyo");
  EXPECT_EQ(db.Scalar("SELECT Descripcion FROM Elemento WHERE Guid = 'G2'"), "grieta en el apoyo");
}

TEST_F(TableTest, PostWritesOnlyTheFieldsThatChanged) {
  table.Open();
  table.Edit();
  // Someone else changes another column of the same row meanwhile.
  db.Exec("UPDATE Elemento SET Tag = 'T-9' WHERE Guid = 'G1'");
  table.FieldByName(L"Material").SetAsInteger(5);
  table.Post();
  // "T-9/5": the post updated Material alone, so the Tag written meanwhile from outside the table
  // survives.
  EXPECT_EQ(db.Scalar("SELECT Tag || '/' || Material FROM Elemento WHERE Guid = 'G1'"), "T-9/5");
}

TEST_F(TableTest, PostWithoutChangesWritesNothing) {
  table.Open();
  table.Edit();
  db.Exec("UPDATE Elemento SET Name = 'cambiado' WHERE Guid = 'G1'");
  // No field changed, so nothing is written and the outside change stays.
  table.Post();
  EXPECT_EQ(db.Scalar("SELECT Name FROM Elemento WHERE Guid = 'G1'"), "cambiado");
}

TEST_F(TableTest, InsertPostReadsBackTheNewKey) {
  // With the AUTOINCREMENT counter at 41 the next key is 42; the pending appended row already
  // counts as the fourth record, its key still null.
  db.Exec("UPDATE sqlite_sequence SET seq = 41 WHERE name = 'Elemento'");
  table.Open();
  table.Append();
  EXPECT_EQ(table.State(), dsInsert);
  EXPECT_EQ(table.RecordCount(), 4);
  EXPECT_TRUE(table.FieldByName(L"ID_Elemento").IsNull());
  table.FieldByName(L"Guid").SetAsString(L"G4");
  table.Post();
  // Post reads the key that the database assigned back into the record.
  EXPECT_EQ(table.FieldByName(L"ID_Elemento").AsInteger(), 42);
  EXPECT_EQ(table.RecNo(), 4);
  EXPECT_EQ(db.Scalar("SELECT Guid FROM Elemento WHERE ID_Elemento = 42"), "G4");

  // The new row can be edited at once (it knows its rowid).
  table.Edit();
  table.FieldByName(L"Name").SetAsString(L"forjado");
  table.Post();
  EXPECT_EQ(db.Scalar("SELECT Name FROM Elemento WHERE ID_Elemento = 42"), "forjado");
}

TEST_F(TableTest, InsertReadsBackColumnDefaults) {
  // Id INTEGER PRIMARY KEY takes the rowid, 1 in this empty table; Post also reads back Nivel,
  // filled by its DEFAULT.
  db.Exec("CREATE TABLE Ajustes (Id INTEGER PRIMARY KEY, Nombre TEXT, Nivel INTEGER DEFAULT 7)");
  table.SetTableName(L"Ajustes");
  table.Open();
  table.Insert();
  table.FieldByName(L"Nombre").SetAsString(L"a");
  table.Post();
  EXPECT_EQ(table.FieldByName(L"Nivel").AsInteger(), 7);
  EXPECT_EQ(table.FieldByName(L"Id").AsInteger(), 1);
}

TEST_F(TableTest, CancelledInsertLeavesNoRecord) {
  table.Open();
  table.SetRecNo(2);
  table.Insert();
  // Insert places the new record at the current position, so RecNo stays 2, and Cancel goes back
  // to G2 with nothing stored.
  EXPECT_EQ(table.RecNo(), 2);
  table.FieldByName(L"Guid").SetAsString(L"nuevo");
  table.Cancel();
  EXPECT_EQ(table.RecordCount(), 3);
  EXPECT_EQ(table.FieldByName(L"Guid").AsString(), L"G2");
  EXPECT_EQ(db.Scalar("SELECT count(*) FROM Elemento"), "3");
}

TEST_F(TableTest, DeleteRemovesTheRowAndCallsAfterDelete) {
  int afterDelete = 0;
  std::string rowsSeen;
  // Records the counts in memory and in the file when AfterDelete runs; "2/2" shows the row is
  // already gone from both.
  table.AfterDelete = [&](TDataSet* dataSet) {
    ++afterDelete;
    rowsSeen = std::to_string(dataSet->RecordCount()) + "/" + db.Scalar("SELECT count(*) FROM Elemento");
  };
  table.Open();
  table.SetRecNo(2);
  table.Delete();
  EXPECT_EQ(afterDelete, 1);
  EXPECT_EQ(rowsSeen, "2/2");
  EXPECT_EQ(table.FieldByName(L"Guid").AsString(), L"G3");  // the next row becomes current
  table.Last();
  // Deleting the last row makes the row before it current.
  table.Delete();
  EXPECT_EQ(table.FieldByName(L"Guid").AsString(), L"G1");
  table.Delete();
  EXPECT_TRUE(table.IsEmpty());
  EXPECT_EQ(afterDelete, 3);
  // Delete on an empty table throws.
  EXPECT_THROW(table.Delete(), EDatabaseError);
}

TEST_F(TableTest, BeforeInsertCanAbortSilently) {
  int calls = 0;
  // EAbort from BeforeInsert leaves Insert and Append and reaches the caller; the edit pending at
  // that moment had already been posted.
  table.BeforeInsert = [&](TDataSet*) {
    ++calls;
    throw EAbort();
  };
  table.Open();
  table.SetRecNo(2);
  table.Edit();
  table.FieldByName(L"Tag").SetAsString(L"T-2");
  EXPECT_THROW(table.Insert(), EAbort);
  EXPECT_THROW(table.Append(), EAbort);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(table.State(), dsBrowse);  // the pending edit was posted first
  EXPECT_EQ(table.RecordCount(), 3);
  EXPECT_EQ(table.RecNo(), 2);
  EXPECT_EQ(db.Scalar("SELECT Tag FROM Elemento WHERE Guid = 'G2'"), "T-2");
}

TEST_F(TableTest, EditOnAnEmptyTableInserts) {
  db.Exec("DELETE FROM Elemento");
  table.Open();
  // With no row to edit, Edit turns into an insert.
  table.Edit();
  EXPECT_EQ(table.State(), dsInsert);
}

TEST_F(TableTest, RefreshPostsPendingEditsAndKeepsTheCurrentRow) {
  table.Open();
  table.SetRecNo(2);
  table.Edit();
  table.FieldByName(L"Name").SetAsString(L"viga 2");
  // Refresh posts the pending edit, then reloads: G1 is gone and G0 added, the current row is
  // still G2, now first, and G0 comes last.
  db.Exec("INSERT INTO Elemento(Guid) VALUES ('G0'); DELETE FROM Elemento WHERE Guid = 'G1'");
  table.Refresh();
  EXPECT_EQ(table.State(), dsBrowse);
  EXPECT_EQ(table.RecordCount(), 3);
  EXPECT_EQ(table.FieldByName(L"Name").AsString(), L"viga 2");
  EXPECT_EQ(table.RecNo(), 1);
  table.Last();
  EXPECT_EQ(table.FieldByName(L"Guid").AsString(), L"G0");
  EXPECT_EQ(db.Scalar("SELECT Name FROM Elemento WHERE Guid = 'G2'"), "viga 2");
}

TEST_F(TableTest, FilterShowsTheMatchingRowsOnly) {
  struct Case {
    const wchar_t* filter;
    const wchar_t* guids;
  };
  // Field names match in any case, "and" and "AND" both join two conditions, and an empty filter
  // lets every row through.
  const Case cases[] = {
      {L"ID_Elemento=2", L"G2 "},
      {L"id_elemento = 3", L"G3 "},
      {L"Guid='G1'", L"G1 "},
      {L"Material=2 and Name='viga'", L"G2 "},
      {L"Material=2 AND Name='pilar'", L""},
      {L"ID_Elemento=99", L""},
      {L"", L"G1 G2 G3 "},
  };
  for (const Case& c : cases) {
    // The table is closed around each filter change and reopened to apply it.
    table.Close();
    table.SetFilter(c.filter);
    table.SetFiltered(true);
    table.Open();
    std::wstring seen;
    for (table.First(); !table.Eof(); table.Next()) seen += table.FieldByName(L"Guid").AsString() + L" ";
    EXPECT_EQ(seen, c.guids) << c.filter;
  }
  table.SetFiltered(false);  // while open: all rows again
  EXPECT_EQ(table.RecordCount(), 3);
}

TEST_F(TableTest, FilterTextWithQuotesMatchesTheQuotedValue) {
  // A doubled quote inside the filter's quoted value stands for one quote, and the semicolon is
  // part of the value.
  db.Exec("INSERT INTO Elemento(Guid) VALUES ('O''Brien;x')");
  table.SetFilter(L"Guid='O''Brien;x'");
  table.SetFiltered(true);
  table.Open();
  ASSERT_EQ(table.RecordCount(), 1);
  EXPECT_EQ(table.FieldByName(L"Guid").AsString(), L"O'Brien;x");
}

TEST_F(TableTest, UnreadableFilterRaisesAtOpen) {
  // A bare name, a missing value, an unterminated quote, an or-joined condition and a missing
  // name: Open throws for each and the table stays closed.
  for (const wchar_t* filter : {L"ID_Elemento", L"ID_Elemento=", L"Guid='abc", L"a=1 or b=2", L"=3"}) {
    table.SetFilter(filter);
    table.SetFiltered(true);
    EXPECT_THROW(table.Open(), EDatabaseError) << filter;
    EXPECT_FALSE(table.Active());
  }
}

TEST_F(TableTest, QuotesAndLongTextSurviveTheRoundTrip) {
  // Quotes, semicolons, SQL comment marks and non-ASCII characters must come back unchanged.
  const UnicodeString quoted = L"it's \"quoted\"; O'Brien -- DROP TABLE Elemento; ñ€";
  const UnicodeString longText(5000, L'x');
  // Declares Name as a 10-character string; the field reports that size, yet the 5000-character
  // text below is stored whole.
  connection.DataTypeMap.AddFieldNameRule(L"Name", ftString, 10);
  table.Open();
  EXPECT_EQ(table.FieldByName(L"Name").Size(), 10);
  table.Edit();
  table.FieldByName(L"Descripcion").SetAsString(quoted);
  table.FieldByName(L"Name").SetAsString(longText);
  table.Post();
  table.Close();
  table.Open();
  EXPECT_EQ(table.FieldByName(L"Descripcion").AsString(), quoted);
  EXPECT_EQ(table.FieldByName(L"Name").AsString(), longText);
  EXPECT_EQ(db.Scalar("SELECT length(Name) FROM Elemento WHERE Guid = 'G1'"), "5000");
}

TEST_F(TableTest, BlobStreamsRoundTripLargePictures) {
  // 300 KiB plus 17 bytes, so the last of the 64 KiB pieces below is a short one.
  TBytes picture(300 * 1024 + 17);
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<std::uint8_t>(i * 31 + i / 7);
  table.Open();
  table.Edit();
  {
    std::unique_ptr<TStream> blob =
        table.CreateBlobStream(table.FieldByName(L"Elemento_Estructural_Imagen"), bmWrite);
    // Written in pieces, as a file copy does it.
    for (size_t at = 0; at < picture.size(); at += 65536)
      blob->Write(picture.data() + at, std::min<size_t>(65536, picture.size() - at));
  }
  table.Post();
  EXPECT_EQ(db.Scalar("SELECT length(Elemento_Estructural_Imagen) FROM Elemento WHERE Guid = 'G1'"),
            std::to_string(picture.size()));
  table.Close();
  table.Open();
  std::unique_ptr<TStream> blob = table.CreateBlobStream(table.FieldByName(L"Elemento_Estructural_Imagen"), bmRead);
  // Reopened, the stored blob reads back with the same size and bytes, both by stream and through
  // AsBytes.
  ASSERT_EQ(blob->Size(), static_cast<std::int64_t>(picture.size()));
  TBytes read(picture.size());
  EXPECT_EQ(blob->Read(read.data(), read.size()), picture.size());
  EXPECT_EQ(read, picture);
  EXPECT_EQ(table.FieldByName(L"Elemento_Estructural_Imagen").AsBytes(), picture);
}

TEST_F(TableTest, BlobStreamForWritingNeedsEditMode) {
  table.Open();
  // A write stream outside edit mode throws; a read stream works, reports size 0 for the empty
  // blob and refuses writes.
  EXPECT_THROW(table.CreateBlobStream(table.FieldByName(L"Elemento_Estructural_Imagen"), bmWrite),
               EDatabaseError);
  std::unique_ptr<TStream> reader = table.CreateBlobStream(table.FieldByName(L"Elemento_Estructural_Imagen"), bmRead);
  EXPECT_EQ(reader->Size(), 0);
  const std::uint8_t byte = 1;
  EXPECT_THROW(reader->Write(&byte, 1), EStreamError);

  // A writer left over after the post writes nothing more.
  table.Edit();
  std::unique_ptr<TStream> writer = table.CreateBlobStream(table.FieldByName(L"Elemento_Estructural_Imagen"), bmWrite);
  writer->Write(&byte, 1);
  table.Post();
  // After Post the leftover writer throws, and the file holds only the byte written before.
  EXPECT_THROW(writer->Write(&byte, 1), EStreamError);
  writer.reset();
  EXPECT_EQ(db.Scalar("SELECT length(Elemento_Estructural_Imagen) FROM Elemento WHERE Guid = 'G1'"), "1");

  // Read-write starts from the stored value and appends.
  table.Edit();
  writer = table.CreateBlobStream(table.FieldByName(L"Elemento_Estructural_Imagen"), bmReadWrite);
  EXPECT_EQ(writer->Size(), 1);
  // bmReadWrite opens with the stored byte; moving to its end and writing appends, giving the two
  // bytes 0101 in hex.
  writer->SetPosition(1);
  writer->Write(&byte, 1);
  writer.reset();
  table.Post();
  EXPECT_EQ(db.Scalar("SELECT hex(Elemento_Estructural_Imagen) FROM Elemento WHERE Guid = 'G1'"), "0101");
}

TEST_F(TableTest, SettingAFieldNeedsEditModeAndAWritableField) {
  table.Open();
  // Setting a field in browse mode throws, and so does setting a read-only field in edit mode.
  EXPECT_THROW(table.FieldByName(L"Name").SetAsString(L"x"), EDatabaseError);
  table.Edit();
  table.FieldByName(L"Tag").SetReadOnly(true);
  EXPECT_THROW(table.FieldByName(L"Tag").SetAsString(L"x"), EDatabaseError);
}

TEST_F(TableTest, TransactionsCommitOrRollBack) {
  table.Open();
  connection.StartTransaction();
  EXPECT_TRUE(connection.InTransaction());
  table.Edit();
  table.FieldByName(L"Name").SetAsString(L"provisional");
  table.Post();
  // Rollback takes back a change already posted through the table; the second round commits and
  // keeps it.
  connection.Rollback();
  EXPECT_FALSE(connection.InTransaction());
  EXPECT_EQ(db.Scalar("SELECT Name FROM Elemento WHERE Guid = 'G1'"), "pilar");

  connection.StartTransaction();
  table.Edit();
  table.FieldByName(L"Name").SetAsString(L"definitivo");
  table.Post();
  connection.Commit();
  EXPECT_EQ(db.Scalar("SELECT Name FROM Elemento WHERE Guid = 'G1'"), "definitivo");
}

TEST_F(TableTest, DisconnectClosesTheTablesAndDiscardsPendingEdits) {
  table.Open();
  table.Edit();
  table.FieldByName(L"Name").SetAsString(L"sin guardar");
  // Disconnect closes the table and drops the unposted edit; the next Open connects again by
  // itself.
  connection.Disconnect();
  EXPECT_FALSE(table.Active());
  EXPECT_EQ(db.Scalar("SELECT Name FROM Elemento WHERE Guid = 'G1'"), "pilar");
  table.Open();  // connects again on demand
  EXPECT_TRUE(connection.Connected());
  EXPECT_EQ(table.RecordCount(), 3);
}

TEST(Connection, CreatesAMissingFileOnlyWhenAsked) {
  ScratchDatabase db;
  const UnicodeString path = db.Folder() + L"nuevo.db";
  TUniConnection connection;
  connection.SetDatabase(path);
  // The file does not exist: Connect throws until the ForceCreateDatabase option asks for it to be
  // created.
  EXPECT_THROW(connection.Connect(), EUniError);
  EXPECT_FALSE(connection.Connected());
  connection.SpecificOptions.Add(L"SQLite.ForceCreateDatabase=True");
  connection.Connect();
  EXPECT_TRUE(connection.Connected());
  connection.ExecSQL(L"CREATE TABLE t (a INTEGER)");
  connection.ExecSQL(L"INSERT INTO t VALUES (1)");
  connection.ExecSQL(L"INSERT INTO t VALUES (?)", {std::int64_t{2}});
  // LastInsertId is the rowid of the parameterised insert, the second row.
  EXPECT_EQ(connection.LastInsertId(), 2);
  connection.SetDatabase(db.Path());  // another file: disconnects
  EXPECT_FALSE(connection.Connected());
}

}  // namespace
