// Detail tables that follow the element row on Guid.

#include <gtest/gtest.h>

#include <memory>

#include "ScratchDatabase.h"
#include "data/DataErrors.h"
#include "data/DataSource.h"
#include "data/UniConnection.h"
#include "data/UniTable.h"

namespace {

// Three elements G1 to G3 and five pictures: G1 owns a, c and e, G2 owns b and d, and G3 none.
// pictures follows elements through elementSource, matching its Guid to the element's Guid.
class MasterDetailTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db.Exec(
        "INSERT INTO Elemento(Guid) VALUES ('G1'), ('G2'), ('G3');"
        "INSERT INTO Imagen(Guid, Nombre_Fichero) VALUES ('G1', 'a'), ('G2', 'b'), ('G1', 'c'), ('G2', 'd'), "
        "('G1', 'e');");
    connection.SetDatabase(db.Path());
    elements.SetConnection(&connection);
    elements.SetTableName(L"Elemento");
    pictures.SetConnection(&connection);
    pictures.SetTableName(L"Imagen");
    pictures.SetMasterSource(&elementSource);
    pictures.SetMasterFields(L"Guid");
    pictures.SetDetailFields(L"Guid");
  }
  // Joins the file names of the detail's records in order, reading each record by its number.
  std::wstring Pictures() {
    std::wstring names;
    for (int n = 1; n <= pictures.RecordCount(); ++n)
      names += std::get<UnicodeString>(pictures.FieldByName(L"Nombre_Fichero").ValueAt(n));
    return names;
  }
  // The table is closed to change its filter, then reopened on the single row with that ID.
  void ShowElement(int id) {
    elements.Close();
    elements.SetFilter(L"ID_Elemento=" + std::to_wstring(id));
    elements.SetFiltered(true);
    elements.Open();
  }

  ScratchDatabase db;
  TUniConnection connection;
  TUniTable elements;
  // Constructed after elements, whose address it takes. pictures, declared last, is destroyed
  // before the source it follows.
  TDataSource elementSource{&elements};
  TUniTable pictures;
};

TEST_F(MasterDetailTest, DetailShowsTheRowsOfTheCurrentMasterRow) {
  elements.Open();
  pictures.Open();
  EXPECT_EQ(Pictures(), L"ace");
  elements.Next();
  EXPECT_EQ(Pictures(), L"bd");
  elements.Next();
  // G3 has no pictures, so the detail is open but empty.
  EXPECT_EQ(Pictures(), L"");
  elements.First();
  EXPECT_EQ(Pictures(), L"ace");
}

TEST_F(MasterDetailTest, DetailFollowsTheMasterWhenItIsReopenedOnAnotherRow) {
  ShowElement(1);
  pictures.Open();
  EXPECT_EQ(Pictures(), L"ace");
  ShowElement(2);
  EXPECT_EQ(Pictures(), L"bd");
  elements.Close();
  // Closing the master leaves the detail open with no rows. A later Open on the detail changes
  // nothing, yet it still follows the master's new row.
  EXPECT_TRUE(pictures.Active());
  EXPECT_EQ(pictures.RecordCount(), 0);
  ShowElement(1);
  pictures.Open();  // already open: stays as it is
  EXPECT_EQ(Pictures(), L"ace");
}

TEST_F(MasterDetailTest, DetailOpenedBeforeItsMasterShowsNothingUntilTheMasterOpens) {
  pictures.Open();
  EXPECT_EQ(pictures.RecordCount(), 0);
  // The detail's fields exist even while no rows are shown.
  EXPECT_NE(pictures.FindField(L"Imagen"), nullptr);
  elements.Open();
  EXPECT_EQ(Pictures(), L"ace");
}

TEST_F(MasterDetailTest, InsertIntoTheDetailFillsTheKey) {
  ShowElement(2);
  pictures.Open();
  pictures.Append();
  // Append copies the master's Guid into the new detail row.
  EXPECT_EQ(pictures.FieldByName(L"Guid").AsString(), L"G2");
  pictures.FieldByName(L"Nombre_Fichero").SetAsString(L"f");
  pictures.Post();
  EXPECT_EQ(db.Scalar("SELECT Guid FROM Imagen WHERE Nombre_Fichero = 'f'"), "G2");
  pictures.Refresh();
  EXPECT_EQ(Pictures(), L"bdf");
  pictures.Last();
  // The new row takes ID 6, after the five inserted in SetUp.
  EXPECT_EQ(pictures.FieldByName(L"ID_Imagen").AsInteger(), 6);
}

TEST_F(MasterDetailTest, PendingDetailEditIsPostedBeforeTheDetailFollows) {
  elements.Open();
  pictures.Open();
  pictures.Edit();
  pictures.FieldByName(L"Nombre_Fichero").SetAsString(L"A");
  // Moving the master posts the pending edit to picture 1, 'a', before the detail reads G2's rows.
  elements.Next();
  EXPECT_EQ(pictures.State(), dsBrowse);
  EXPECT_EQ(db.Scalar("SELECT Nombre_Fichero FROM Imagen WHERE ID_Imagen = 1"), "A");
}

TEST_F(MasterDetailTest, EditingTheMasterLeavesTheDetailAlone) {
  elements.Open();
  pictures.Open();
  pictures.Last();
  elements.Edit();
  elements.FieldByName(L"Name").SetAsString(L"pilar");
  elements.Post();
  // Record 3 is the last of G1's three pictures. The master's Guid did not change, so the detail
  // keeps its position.
  EXPECT_EQ(pictures.RecNo(), 3);  // not read again: same key
}

TEST_F(MasterDetailTest, ABlobWrittenIntoANewDetailRowIsPostedByRefresh) {
  // The photograph road: the row is made by SQL, then the picture goes in
  // through a blob stream and a refresh posts it.
  ShowElement(3);
  pictures.Open();
  connection.ExecSQL(L"insert into Imagen(GUID) values('G3')");
  pictures.Refresh();
  pictures.Last();
  pictures.Edit();
  const TBytes bmp(40000, 0x42);
  {
    // The stream lives in its own scope, so it is destroyed before the Refresh that posts the row.
    auto blob = pictures.CreateBlobStream(pictures.FieldByName(L"IMAGEN"), bmWrite);
    blob->Write(bmp.data(), bmp.size());
  }
  pictures.Refresh();
  EXPECT_EQ(pictures.State(), dsBrowse);
  EXPECT_EQ(pictures.RecordCount(), 1);
  EXPECT_EQ(pictures.FieldByName(L"Imagen").AsBytes(), bmp);
  // The new row is the detail's only one and holds all 40000 bytes.
  EXPECT_EQ(db.Scalar("SELECT length(Imagen) FROM Imagen WHERE Guid = 'G3'"), "40000");
}

TEST_F(MasterDetailTest, MasterGoingAwayPostsThePendingDetailEditOrKeepsIt) {
  connection.BusyTimeout = 20;
  // Pass one posts 'P' as the master is destroyed. Pass two locks the database so that post fails;
  // after COMMIT, an explicit Post writes 'L'. Each pass closes pictures and links it to a new
  // source.
  for (const bool locked : {false, true}) {
    auto master = std::make_unique<TUniTable>();
    master->SetConnection(&connection);
    master->SetTableName(L"Elemento");
    auto source = std::make_unique<TDataSource>(master.get());
    pictures.SetMasterSource(source.get());
    master->Open();
    pictures.Open();
    pictures.Edit();
    pictures.FieldByName(L"Nombre_Fichero").SetAsString(locked ? L"L" : L"P");
    if (locked) db.Exec("BEGIN EXCLUSIVE");
    master.reset();  // the dataset goes first, then its source
    source.reset();
    if (locked) {
      // The post failed while the master went away: the edit is still there.
      EXPECT_EQ(pictures.State(), dsEdit);
      db.Exec("COMMIT");
      pictures.Post();
    }
    EXPECT_EQ(pictures.State(), dsBrowse);
    // Picture 1 is G1's first picture, and G1 is the master's first row on opening.
    EXPECT_EQ(db.Scalar("SELECT Nombre_Fichero FROM Imagen WHERE ID_Imagen = 1"), locked ? "L" : "P");
    pictures.Close();
  }
}

TEST_F(MasterDetailTest, DisconnectingClosesMasterAndDetailWritingNothing) {
  elements.Open();
  pictures.Open();
  pictures.Edit();
  pictures.FieldByName(L"Nombre_Fichero").SetAsString(L"descartado");
  // Disconnect closes both tables and drops the pending edit, so row 1 keeps 'a'.
  connection.Disconnect();
  EXPECT_FALSE(elements.Active());
  EXPECT_FALSE(pictures.Active());
  EXPECT_EQ(db.Scalar("SELECT Nombre_Fichero FROM Imagen WHERE ID_Imagen = 1"), "a");
}

}  // namespace
