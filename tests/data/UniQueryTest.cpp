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
  query.SetSQL(L"SELECT Elemento.ID_Elemento FROM Elemento WHERE Elemento.Guid = 'a''b'");
  query.Open();
  EXPECT_TRUE(query.IsEmpty());
  query.SetSQL(L"insert into Elemento(GUID,Name,Tag, Material) Values ('a''b','n','t',1)");
  EXPECT_FALSE(query.Active());  // a new text closes the query
  query.ExecSQL();
  EXPECT_EQ(query.RowsAffected(), 1);
  query.SetSQL(L"select last_insert_rowid() as ID");
  query.Open();
  EXPECT_EQ(query.FieldByName(L"ID").AsInteger(), 1);
  query.SetSQL(L"SELECT Elemento.ID_Elemento FROM Elemento WHERE Elemento.Guid = 'a''b'");
  query.Open();
  ASSERT_EQ(query.RecordCount(), 1);
  EXPECT_EQ(query.FieldByName(L"ID_Elemento").AsInteger(), 1);
  EXPECT_EQ(query.FieldByName(L"ID_Elemento").DataType(), ftInteger);
}

TEST_F(QueryTest, IsReadOnly) {
  db.Exec("INSERT INTO Elemento(Guid) VALUES ('G1')");
  query.SetSQL(L"SELECT * FROM Elemento");
  query.Open();
  EXPECT_FALSE(query.CanModify());
  EXPECT_THROW(query.Edit(), EDatabaseError);
  EXPECT_THROW(query.Insert(), EDatabaseError);
  EXPECT_THROW(query.Delete(), EDatabaseError);
}

TEST_F(QueryTest, ExecSQLRunsEveryStatementAndNamesTheFailingOne) {
  query.SetSQL(L"insert into Imagen(GUID) values('G'); update imagen set apartado =2 where ID_Imagen = 1;");
  query.ExecSQL();
  EXPECT_EQ(db.Scalar("SELECT Guid || Apartado FROM Imagen"), "G2");
  query.SetSQL(L"insert into Imagen(GUID) values('H');\nupdate imagen set nada = 1");
  try {
    query.ExecSQL();
    FAIL() << "no error";
  } catch (const EUniError& error) {
    EXPECT_NE(error.Message().find(L"no such column: nada"), UnicodeString::npos) << error.Message();
    EXPECT_NE(error.Message().find(L"update imagen set nada = 1"), UnicodeString::npos);
  }
  EXPECT_EQ(db.Scalar("SELECT count(*) FROM Imagen"), "2");  // the statement before it stays done
}

TEST_F(QueryTest, ABadTextRaisesAndLeavesTheQueryClosed) {
  query.SetSQL(L"SELEC nada");
  EXPECT_THROW(query.Open(), EUniError);
  EXPECT_FALSE(query.Active());
  query.SetSQL(L"  ");
  EXPECT_THROW(query.Open(), EDatabaseError);
}

TEST_F(QueryTest, AddedColumnsShowInTheNextRunOfTheSameText) {
  query.SetSQL(L"PRAGMA table_info(Elemento)");
  query.Open();
  EXPECT_EQ(query.RecordCount(), 12);
  connection.ExecSQL(L"ALTER TABLE Elemento ADD COLUMN Tipo_Nueva INTEGER default null");
  query.Close();
  query.Open();
  EXPECT_EQ(query.RecordCount(), 13);
  query.Last();
  EXPECT_EQ(query.FieldByName(L"name").AsString(), L"Tipo_Nueva");
}

}  // namespace
