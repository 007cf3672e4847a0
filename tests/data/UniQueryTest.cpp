/*
 * Runs TUniQuery and TUniConnection against a scratch inspection database, and checks the results
 * with ScratchDatabase's own raw connection. The tests cover reading rows and columns, inserting
 * with bound values and reading the new id back, and refusing edits. They also cover refusing any
 * text that holds more than one statement, converting bound UTF-16 text to UTF-8, and matching
 * values to parameters. SetUp points the connection at the scratch file, and the query uses that
 * connection.
 */
#include <gtest/gtest.h>

#include "ScratchDatabase.h"
#include "data/DataErrors.h"
#include "data/UniConnection.h"
#include "data/UniQuery.h"

namespace {

class QueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    connection.SetDatabase(db.Path());
    query.SetConnection(&connection);
  }
  // Declared first, so the file exists before SetUp and is removed only after the query and
  // connection are destroyed.
  ScratchDatabase db;
  TUniConnection connection;
  TUniQuery query;
};

TEST_F(QueryTest, ReadsTheColumnsOfATable) {
  query.SetSQL(L"PRAGMA table_info(Elemento)");
  query.Open();
  std::wstring names;
  for (query.First(); !query.Eof(); query.Next()) names += query.FieldByName(L"name").AsString() + L",";
  EXPECT_EQ(names.substr(0, 32), L"ID_Elemento,Guid,Name,Tag,Materi");
  EXPECT_EQ(query.RecordCount(), 12);
}

TEST_F(QueryTest, FindsCreatesAndReadsTheLastId) {
  // The quote goes in as a bound value, so it needs no escaping; the table is still empty.
  query.SetSQL(L"SELECT Elemento.ID_Elemento FROM Elemento WHERE Elemento.Guid = ?", {UnicodeString(L"a'b")});
  query.Open();
  EXPECT_TRUE(query.IsEmpty());
  query.SetSQL(L"insert into Elemento(GUID,Name,Tag, Material) Values (?,?,?,1)", {L"a'b", L"n", L"t"});
  EXPECT_FALSE(query.Active());  // a new text closes the query
  query.ExecSQL();
  EXPECT_EQ(query.RowsAffected(), 1);
  query.SetSQL(L"select last_insert_rowid() as ID");
  query.Open();
  // The first row inserted into a fresh AUTOINCREMENT table gets id 1.
  EXPECT_EQ(query.FieldByName(L"ID").AsInteger(), 1);
  query.SetSQL(L"SELECT Elemento.ID_Elemento FROM Elemento WHERE Elemento.Guid = ?", {UnicodeString(L"a'b")});
  query.Open();
  ASSERT_EQ(query.RecordCount(), 1);
  EXPECT_EQ(query.FieldByName(L"ID_Elemento").AsInteger(), 1);
  EXPECT_EQ(query.FieldByName(L"ID_Elemento").DataType(), ftInteger);
}

TEST_F(QueryTest, IsReadOnly) {
  // A row is inserted so the query is open on a current record when Edit, Insert and Delete are
  // tried.
  db.Exec("INSERT INTO Elemento(Guid) VALUES ('G1')");
  query.SetSQL(L"SELECT * FROM Elemento");
  query.Open();
  EXPECT_FALSE(query.CanModify());
  EXPECT_THROW(query.Edit(), EDatabaseError);
  EXPECT_THROW(query.Insert(), EDatabaseError);
  EXPECT_THROW(query.Delete(), EDatabaseError);
}

// A text is one statement: anything after it (as a value pasted into the
// text would add) is refused before the first runs, by ExecSQL and by Open.
TEST_F(QueryTest, ATextIsOneStatementAndMoreIsRefusedBeforeAnythingRuns) {
  // This text of the whole schema is compared afterwards, which shows that no table was created,
  // changed or dropped.
  const std::string esquema = db.Scalar("SELECT group_concat(sql, ';') FROM sqlite_master");
  for (const wchar_t* sql : {L"insert into Imagen(GUID) values('G'); update imagen set apartado = 2",
                             L"insert into Imagen(GUID) values('G');CREATE TABLE x(y)",
                             L"insert into Imagen(GUID) values('G') ;nada"}) {
    SCOPED_TRACE(UnicodeToUtf8(sql));
    query.SetSQL(sql);
    EXPECT_THROW(query.ExecSQL(), EDatabaseError);
    // The connection's own ExecSQL applies the same one-statement rule.
    EXPECT_THROW(connection.ExecSQL(sql), EDatabaseError);
  }
  query.SetSQL(L"SELECT count(*) FROM Imagen; DROP TABLE Imagen");
  EXPECT_THROW(query.Open(), EDatabaseError);
  EXPECT_FALSE(query.Active());
  // A count of 0 shows that even the insert before the ";" did not run.
  EXPECT_EQ(db.Scalar("SELECT count(*) FROM Imagen"), "0");
  EXPECT_EQ(db.Scalar("SELECT group_concat(sql, ';') FROM sqlite_master"), esquema);

  // Blanks, comments and ";" after the statement are no second one.
  query.SetSQL(L"insert into Imagen(GUID) values('G');  -- nota\n ; /* fin */");
  query.ExecSQL();
  // A count of 1 shows the insert ran once, with the trailing blanks, comments and ";" ignored.
  EXPECT_EQ(db.Scalar("SELECT count(*) FROM Imagen"), "1");
}

TEST_F(QueryTest, AFailingStatementIsNamedInTheError) {
  // The engine refuses the unknown column while compiling the text, so the bound value is never
  // used.
  query.SetSQL(L"update imagen set nada = ?", {std::int64_t{1}});
  try {
    query.ExecSQL();
    FAIL() << "no error";
  } catch (const EUniError& error) {
    EXPECT_NE(error.Message().find(L"no such column: nada"), UnicodeString::npos) << UnicodeToUtf8(error.Message());
    EXPECT_NE(error.Message().find(L"update imagen set nada = ?"), UnicodeString::npos);
  }
}

// Texts from outside the code reach the engine as bound values that the
// layer converts to UTF-8 itself: an unpaired surrogate is stored as U+FFFD
// (never merged with the unit after it), quotes and SQL words stay text,
// and the same text finds its row again.
TEST_F(QueryTest, OutsideTextsAreBoundValuesStoredAsUtf8AndFoundAgain) {
  // Each case pairs the UTF-16 text that is bound with the UTF-8 bytes expected in the file.
  const struct {
    const wchar_t* texto;
    const char* utf8;
  } casos[] = {
      {L"T\xD800", "T\xEF\xBF\xBD"},
      {L"T\xD800',1); CREATE TABLE x(y); --", "T\xEF\xBF\xBD',1); CREATE TABLE x(y); --"},
      {L"\xDC00", "\xEF\xBF\xBD"},
      {L"N\xDC00'x", "N\xEF\xBF\xBD'x"},
      {L"\xDC00\xD800", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // two halves in the wrong order are no pair
      {L"\xD83D\xDE00'", "\xF0\x9F\x98\x80'"},         // a true pair is one character
      {L"'; DROP TABLE Elemento; --", "'; DROP TABLE Elemento; --"},
      {L"Viga d'Alba \x00C1", "Viga d'Alba \xC3\x81"},
  };
  const std::string esquema = db.Scalar("SELECT group_concat(sql, ';') FROM sqlite_master");
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.utf8);
    const UnicodeString texto = caso.texto;
    // The same text goes into three columns, so each one is checked for conversion separately.
    query.SetSQL(L"insert into Elemento(GUID,Name,Tag, Material) Values (?,?,?,1)", {texto, texto, texto});
    query.ExecSQL();
    // The row is read back by its rowid over the raw connection, which compares the stored bytes
    // exactly.
    const std::string id = std::to_string(connection.LastInsertId());
    EXPECT_EQ(db.Scalar("SELECT Guid FROM Elemento WHERE rowid = " + id), caso.utf8);
    EXPECT_EQ(db.Scalar("SELECT Name FROM Elemento WHERE rowid = " + id), caso.utf8);
    EXPECT_EQ(db.Scalar("SELECT Tag FROM Elemento WHERE rowid = " + id), caso.utf8);

    // Searching with the same bound text must find exactly this row, so the conversion gives the
    // same bytes on every use.
    query.SetSQL(L"SELECT Elemento.ID_Elemento FROM Elemento WHERE Elemento.Guid = ?", {texto});
    query.Open();
    ASSERT_EQ(query.RecordCount(), 1);
    EXPECT_EQ(std::to_string(query.FieldByName(L"ID_Elemento").AsInteger()), id);
  }
  EXPECT_EQ(db.Scalar("SELECT group_concat(sql, ';') FROM sqlite_master"), esquema);
}

TEST_F(QueryTest, ValuesMustMatchTheParametersOfTheText) {
  // One value for three parameters is refused before anything runs.
  query.SetSQL(L"insert into Elemento(GUID,Name,Tag, Material) Values (?,?,?,1)", {UnicodeString(L"G")});
  EXPECT_THROW(query.ExecSQL(), EDatabaseError);
  // A parameter with no value is refused on Open as well.
  query.SetSQL(L"SELECT * FROM Elemento WHERE Guid = ?");
  EXPECT_THROW(query.Open(), EDatabaseError);
  // A value for a text without parameters is refused too; the zero count shows the DELETE did not
  // run either.
  EXPECT_THROW(connection.ExecSQL(L"DELETE FROM Elemento", {UnicodeString(L"G")}), EDatabaseError);
  EXPECT_EQ(db.Scalar("SELECT count(*) FROM Elemento"), "0");
}

TEST_F(QueryTest, ABadTextRaisesAndLeavesTheQueryClosed) {
  query.SetSQL(L"SELEC nada");
  EXPECT_THROW(query.Open(), EUniError);
  EXPECT_FALSE(query.Active());
  // A text of blanks alone is refused as a database error.
  query.SetSQL(L"  ");
  EXPECT_THROW(query.Open(), EDatabaseError);
}

TEST_F(QueryTest, AddedColumnsShowInTheNextRunOfTheSameText) {
  query.SetSQL(L"PRAGMA table_info(Elemento)");
  query.Open();
  EXPECT_EQ(query.RecordCount(), 12);
  // The column is added through the same connection while the query is still open on the old
  // result.
  connection.ExecSQL(L"ALTER TABLE Elemento ADD COLUMN Tipo_Nueva INTEGER default null");
  query.Close();
  query.Open();
  // Reopening the same text gives 13 rows, so the query does not keep the column list of its
  // earlier run.
  EXPECT_EQ(query.RecordCount(), 13);
  query.Last();
  EXPECT_EQ(query.FieldByName(L"name").AsString(), L"Tipo_Nueva");
}

}  // namespace
