// What data-aware controls hear through their links, and the lifetimes of
// datasets, data sources and links in any order.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "data/DataErrors.h"
#include "data/DataSource.h"
#include "data/VirtualTable.h"

namespace {

// A control bound to one field: records what it is told and shows the
// field's text.
struct RecordingControl {
  // The handlers are set before the link gets its field and source, so attaching already runs
  // them; the log is cleared afterwards, and each test sees only what follows.
  explicit RecordingControl(TDataSource* source, const wchar_t* field) {
    link.OnDataChange = [this] {
      log += "data ";
      TField* f = link.Field();
      shown = f ? f->AsString() : L"<none>";
    };
    link.OnEditingChange = [this] { log += link.Editing() ? "editing " : "browsing "; };
    link.OnActiveChange = [this] { log += link.Active() ? "active " : "inactive "; };
    // Runs when the dataset collects pending edits, for example at Post: the typed text is
    // converted only here, so a bad value makes the post fail, not the typing.
    link.OnUpdateData = [this] {
      log += "update ";
      link.Field()->SetAsString(typed);
    };
    link.SetFieldName(field);
    link.SetDataSource(source);
    log.clear();
  }
  // The user types: edit mode first, the text is written when posting.
  bool Type(const UnicodeString& text) {
    // Edit() is false when the source has AutoEdit off, the link is read only or the source is
    // disabled; nothing is then stored as pending.
    if (!link.Edit()) return false;
    typed = text;
    // Marks the link as holding unposted text, which makes the dataset call OnUpdateData before it
    // posts or moves.
    link.Modified();
    return true;
  }

  TFieldDataLink link;
  std::string log;
  UnicodeString shown;
  UnicodeString typed;
};

// Two rows: 1 "uno", 2 "dos".
void FillTwoRows(TVirtualTable& table) {
  table.AddFieldDef(L"Id", ftInteger);
  table.AddFieldDef(L"Texto", ftString, 40);
  table.AppendRecord({std::int64_t{1}, UnicodeString(L"uno")});
  table.AppendRecord({std::int64_t{2}, UnicodeString(L"dos")});
}

class DataLinkTest : public ::testing::Test {
 protected:
  // The table is filled but left closed; declared before source, it is built first and destroyed
  // last.
  void SetUp() override { FillTwoRows(table); }
  TVirtualTable table;
  TDataSource source{&table};
};

TEST_F(DataLinkTest, ControlsHearOpeningScrollingAndClosing) {
  RecordingControl control(&source, L"texto");
  EXPECT_EQ(control.shown, L"<none>");
  table.Open();
  EXPECT_EQ(control.log, "active data ");
  EXPECT_EQ(control.shown, L"uno");
  control.log.clear();
  table.Next();
  EXPECT_EQ(control.log, "data ");
  EXPECT_EQ(control.shown, L"dos");
  table.Next();  // at the end: nothing moves, nothing is said
  EXPECT_EQ(control.log, "data ");
  table.Close();
  EXPECT_EQ(control.shown, L"<none>");
}

TEST_F(DataLinkTest, ASetFieldIsShownByItsControlsOnly) {
  RecordingControl texto(&source, L"Texto");
  RecordingControl id(&source, L"Id");
  table.Open();
  table.Edit();
  texto.log.clear();
  id.log.clear();
  // The field is found whatever the case of its name; only the link bound to it hears, and the Id
  // link's log stays empty.
  table.FieldByName(L"TEXTO").SetAsString(L"cambiado");
  EXPECT_EQ(texto.log, "data ");
  EXPECT_EQ(texto.shown, L"cambiado");
  EXPECT_EQ(id.log, "");
}

TEST_F(DataLinkTest, TypingEditsAndPostingWritesThePendingText) {
  RecordingControl control(&source, L"Texto");
  table.Open();
  control.log.clear();
  ASSERT_TRUE(control.Type(L"escrito"));
  EXPECT_EQ(table.State(), dsEdit);
  EXPECT_EQ(control.log, "editing ");
  table.Post();
  EXPECT_EQ(table.FieldByName(L"Texto").AsString(), L"escrito");
  // Type gave "editing"; Post then asks for the text (update), and the controls hear data, the
  // state change and data again.
  EXPECT_EQ(control.log, "editing update data browsing data ");
  // Moving to another record posts what was typed, too.
  control.Type(L"otra vez");
  table.Next();
  table.Prior();
  // Next posted the pending text on the way out, so returning to the first row reads it back.
  EXPECT_EQ(table.FieldByName(L"Texto").AsString(), L"otra vez");
}

TEST_F(DataLinkTest, TextThatDoesNotConvertStopsThePostAndStaysPending) {
  RecordingControl control(&source, L"Id");
  table.Open();
  control.Type(L"doce");
  // "doce" does not convert to an integer: Post throws, the table stays in edit and the link keeps
  // its pending text, so retyping can still post.
  EXPECT_THROW(table.Post(), EDatabaseError);
  EXPECT_EQ(table.State(), dsEdit);
  EXPECT_TRUE(control.link.IsModified());
  control.Type(L"12");
  table.Post();
  EXPECT_EQ(table.FieldByName(L"Id").AsInteger(), 12);
}

TEST_F(DataLinkTest, CancelDropsPendingTextAndShowsTheStoredValue) {
  RecordingControl control(&source, L"Texto");
  table.Open();
  control.Type(L"descartado");
  table.Cancel();
  // Cancel drops the pending text and shows the stored value again; the Edit and Post after it
  // show that the discarded text is not written.
  EXPECT_FALSE(control.link.IsModified());
  EXPECT_EQ(control.shown, L"uno");
  table.Edit();
  table.Post();
  EXPECT_EQ(table.FieldByName(L"Texto").AsString(), L"uno");
}

// Every way back from edit or insert state to browsing: the controls hear
// the state change (when there was one) before the change of the records,
// AfterDelete comes after both, and Delete while inserting is a Cancel.
TEST(LeavingTheEditState, ControlsHearTheStateThenTheRecords) {
  using Action = void (*)(TDataSet&);
  // Capture-less lambdas convert to the Action function pointer; none is the entering step for
  // cases that start from browsing.
  const Action none = [](TDataSet&) {};
  struct Case {
    const char* name;
    Action enter;
    Action leave;
    const char* heard;
    int records;
    const wchar_t* shown;
  };
  const Case cases[] = {
      {"post an edit", [](TDataSet& t) { t.Edit(); }, [](TDataSet& t) { t.Post(); }, "browsing data ", 2, L"uno"},
      {"cancel an edit", [](TDataSet& t) { t.Edit(); }, [](TDataSet& t) { t.Cancel(); }, "browsing data ", 2,
       L"uno"},
      {"post an append", [](TDataSet& t) { t.Append(); }, [](TDataSet& t) { t.Post(); }, "browsing data ", 3, L""},
      {"cancel an insert", [](TDataSet& t) { t.Insert(); }, [](TDataSet& t) { t.Cancel(); }, "browsing data ", 2,
       L"uno"},
      {"delete while browsing", none, [](TDataSet& t) { t.Delete(); }, "data after-delete ", 1, L"dos"},
      {"delete while editing", [](TDataSet& t) { t.Edit(); }, [](TDataSet& t) { t.Delete(); },
       "browsing data after-delete ", 1, L"dos"},
      {"delete while inserting", [](TDataSet& t) { t.Insert(); }, [](TDataSet& t) { t.Delete(); },
       "browsing data ", 2, L"uno"},
  };
  // Each case builds its own table, source and control so no state crosses cases; SCOPED_TRACE
  // names the failing one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TVirtualTable table;
    FillTwoRows(table);
    TDataSource source(&table);
    RecordingControl control(&source, L"Texto");
    // AfterDelete writes into the control's log so its place among the link events can be checked.
    table.AfterDelete = [&control](TDataSet*) { control.log += "after-delete "; };
    table.Open();
    c.enter(table);
    control.log.clear();
    c.leave(table);
    EXPECT_EQ(control.log, c.heard);
    EXPECT_EQ(table.State(), dsBrowse);
    EXPECT_FALSE(table.Modified());
    EXPECT_EQ(table.RecordCount(), c.records);
    EXPECT_EQ(control.shown, c.shown);
  }
}

TEST_F(DataLinkTest, EditingNeedsAutoEditAWritableLinkAndAnEnabledSource) {
  RecordingControl control(&source, L"Texto");
  table.Open();
  source.AutoEdit = false;
  EXPECT_FALSE(control.link.Edit());
  source.AutoEdit = true;
  control.link.ReadOnly = true;
  EXPECT_FALSE(control.link.Edit());
  EXPECT_FALSE(control.link.CanModify());
  control.link.ReadOnly = false;
  EXPECT_TRUE(control.link.CanModify());
  // Disabling the source deactivates its links and reports dsInactive while the table stays open;
  // enabling it again shows the current row.
  source.SetEnabled(false);
  EXPECT_FALSE(control.link.Active());
  EXPECT_EQ(control.shown, L"<none>");
  EXPECT_FALSE(control.link.Edit());
  EXPECT_EQ(source.State(), dsInactive);
  source.SetEnabled(true);
  EXPECT_EQ(control.shown, L"uno");
  EXPECT_TRUE(control.link.Edit());
  EXPECT_EQ(table.State(), dsEdit);
}

TEST_F(DataLinkTest, AnUnknownFieldNameGivesNoField) {
  RecordingControl control(&source, L"NoExiste");
  table.Open();
  EXPECT_EQ(control.link.Field(), nullptr);
  EXPECT_EQ(control.shown, L"<none>");
  control.link.SetFieldName(L"id");
  EXPECT_EQ(control.shown, L"1");
}

TEST_F(DataLinkTest, DisabledControlsHearOneChangeAtTheEnd) {
  RecordingControl control(&source, L"Texto");
  table.Open();
  control.log.clear();
  table.DisableControls();
  // Navigation still moves the table while controls are disabled, but the links hear nothing until
  // EnableControls sends a single data event.
  table.Next();
  EXPECT_EQ(table.FieldByName(L"Texto").AsString(), L"dos");
  table.First();
  EXPECT_EQ(control.log, "");
  table.EnableControls();
  EXPECT_EQ(control.log, "data ");
  // Reopened while disabled: the controls look their field up again.
  table.DisableControls();
  table.Close();
  table.Open();
  table.EnableControls();
  EXPECT_EQ(control.shown, L"uno");
}

// A reopen framed by DisableControls (as the window reopens its element
// row): the post still takes the typed text, the controls hear one event
// at the end and then show the new row.
TEST_F(DataLinkTest, AHeldBackReopenPostsTypedTextAndShowsTheNewRowOnce) {
  RecordingControl control(&source, L"Texto");
  table.Open();
  ASSERT_TRUE(control.Type(L"uno bis"));
  control.log.clear();
  table.DisableControls();
  // Posting while held back still asks the link for its text (update) but tells it nothing else.
  table.Post();
  EXPECT_EQ(control.log, "update ");
  table.Close();
  table.Open();
  table.Next();
  table.Edit();
  EXPECT_EQ(control.log, "update ");
  // Close, Open, Next and Edit stay unheard; enabling sends one active and one data event, and no
  // editing word although the table is in edit.
  table.EnableControls();
  EXPECT_EQ(control.log, "update active data ");
  EXPECT_EQ(control.shown, L"dos");
  table.Prior();
  EXPECT_EQ(control.shown, L"uno bis");
}

// Fields made anew while the controls are held back (the table reopened
// with other columns) are looked up again before the controls are told.
TEST_F(DataLinkTest, AFieldAskedForWhileHeldBackIsTheNewLayouts) {
  RecordingControl control(&source, L"Texto");
  table.Open();
  ASSERT_NE(control.link.Field(), nullptr);
  table.DisableControls();
  table.Close();
  table.ClearFieldDefs();
  table.AddFieldDef(L"Id", ftInteger);
  table.AddFieldDef(L"Texto", ftString, 80);
  table.AppendRecord({std::int64_t{3}, UnicodeString(L"tres")});
  table.Open();
  // Asked while still held back, the link already answers with the field of the reopened layout,
  // size 80 instead of 40.
  EXPECT_EQ(control.link.Field(), table.FindField(L"Texto"));
  EXPECT_EQ(control.link.Field()->Size(), 80);
  table.EnableControls();
  EXPECT_EQ(control.shown, L"tres");
}

TEST_F(DataLinkTest, RowsCanBeReadWithoutMoving) {
  table.Open();
  TField& texto = table.FieldByName(L"Texto");
  // ValueAt takes a 1-based row number and reads without moving: row 1 shows its unposted edit,
  // row 3 is past the end and gives a null value, and RecNo stays 1.
  EXPECT_EQ(std::get<UnicodeString>(texto.ValueAt(2)), L"dos");
  table.Edit();
  texto.SetAsString(L"en edición");
  EXPECT_EQ(std::get<UnicodeString>(texto.ValueAt(1)), L"en edición");
  EXPECT_TRUE(IsNullValue(texto.ValueAt(3)));
  EXPECT_EQ(table.RecNo(), 1);
}

TEST_F(DataLinkTest, DataSetSourceAndLinkMayGoInAnyOrder) {
  {
    auto dataSet = std::make_unique<TVirtualTable>();
    dataSet->AddFieldDef(L"a", ftInteger);
    dataSet->Open();
    TDataSource localSource(dataSet.get());
    RecordingControl control(&localSource, L"a");
    // Destroying the dataset first clears the source's DataSet and leaves the link inactive with
    // no field.
    dataSet.reset();
    EXPECT_EQ(localSource.DataSet(), nullptr);
    EXPECT_FALSE(control.link.Active());
    EXPECT_EQ(control.link.Field(), nullptr);
  }
  {
    auto localSource = std::make_unique<TDataSource>(&table);
    RecordingControl control(localSource.get(), L"Texto");
    // Destroying the source first clears the link's DataSource; the Open and Close after it run
    // with no source attached.
    localSource.reset();
    EXPECT_EQ(control.link.DataSource(), nullptr);
    table.Open();  // no source left to tell
    table.Close();
  }
  {
    auto control = std::make_unique<RecordingControl>(&source, L"Texto");
    control.reset();
    table.Open();  // the link is gone from the source
  }
}

TEST_F(DataLinkTest, ALinkMayLeaveWhileTheSourceNotifies) {
  RecordingControl first(&source, L"Texto");
  auto second = std::make_unique<RecordingControl>(&source, L"Texto");
  // Replaces the handler set by the constructor: second is destroyed while the source is notifying
  // activation, and third must still be told.
  first.link.OnActiveChange = [&] { second.reset(); };
  RecordingControl third(&source, L"Id");
  table.Open();
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(third.shown, L"1");
  table.Next();
  EXPECT_EQ(third.shown, L"2");
}

}  // namespace
