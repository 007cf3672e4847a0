/*
 * Exercises TVirtualTable, an in-memory table whose fields are defined while it is closed and
 * whose rows are appended as value lists. SetUp defines two fields, adds three rows and opens the
 * table. The tests then walk the rows in order, look fields up by name in any case, and edit,
 * append and delete rows in memory. They check that rows survive Close and Open, and that field
 * definitions and row widths are enforced.
 */
#include <gtest/gtest.h>

#include "data/DataErrors.h"
#include "data/VirtualTable.h"

namespace {

class VirtualTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table.AddFieldDef(L"ID_Material", ftInteger);
    table.AddFieldDef(L"Descripcion_Material", ftString, 20);
    table.AppendRecord({std::int64_t{1}, UnicodeString(L"Hormigón")});
    table.AppendRecord({std::int64_t{2}, UnicodeString(L"Metálico")});
    table.AppendRecord({std::int64_t{3}, UnicodeString(L" Madera")});
    table.Open();
  }
  TVirtualTable table;
};

TEST_F(VirtualTableTest, ListsItsRowsInOrder) {
  std::wstring seen;
  // "id_material" finds ID_Material, so field names match without regard to case.
  for (table.First(); !table.Eof(); table.Next())
    seen += table.FieldByName(L"id_material").AsString() + L"=" + table.FieldByName(L"Descripcion_Material").AsString() + L";";
  EXPECT_EQ(seen, L"1=Hormigón;2=Metálico;3= Madera;");
  EXPECT_EQ(table.FieldByName(L"Descripcion_Material").Size(), 20);
}

TEST_F(VirtualTableTest, EditsInsertsAndDeletesInMemoryAndKeepsRowsWhenClosed) {
  // Record numbers start at 1, so this selects the second row, "Metálico".
  table.SetRecNo(2);
  table.Edit();
  table.FieldByName(L"Descripcion_Material").SetAsString(L"Acero");
  table.Post();
  table.Append();
  // The appended row sets only its id, so its description is empty and shows as "" in the result
  // below.
  table.FieldByName(L"ID_Material").SetAsInteger(4);
  table.Post();
  table.First();
  // Deletes the first row, "Hormigón". What remains is "Acero", " Madera" and the empty row, hence
  // "Acero; Madera;;".
  table.Delete();
  table.Close();
  table.Open();
  std::wstring seen;
  for (table.First(); !table.Eof(); table.Next()) seen += table.FieldByName(L"Descripcion_Material").AsString() + L";";
  EXPECT_EQ(seen, L"Acero; Madera;;");
}

TEST_F(VirtualTableTest, RowsAddedWhileOpenShowAtOnceAndFieldsNeedAClosedTable) {
  // The table is open here, and the new row counts at once: 3 + 1 = 4.
  table.AppendRecord({std::int64_t{5}, UnicodeString(L"Otro")});
  EXPECT_EQ(table.RecordCount(), 4);
  EXPECT_THROW(table.AddFieldDef(L"x", ftInteger), EDatabaseError);
  // Three values for a table of two fields are refused.
  EXPECT_THROW(table.AppendRecord({std::int64_t{1}, UnicodeString(L"a"), UnicodeString(L"b")}), EDatabaseError);
}

}  // namespace
