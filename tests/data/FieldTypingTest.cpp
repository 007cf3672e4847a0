// How fields get their types (declared column types, then the connection's
// and the dataset's field-name rules) and how values convert.

#include <gtest/gtest.h>

#include <optional>

#include "ScratchDatabase.h"
#include "data/DataErrors.h"
#include "data/UniConnection.h"
#include "data/UniTable.h"
#include "data/VirtualTable.h"

namespace {

// A bare TEXT gives a memo, while a length in brackets makes a sized string. Every integer
// spelling maps to ftInteger, NUMERIC(10,2) to a float without size, and an empty declaration to
// ftUnknown.
TEST(DeclaredTypes, GiveTheFieldType) {
  struct Case {
    const char* declared;
    TFieldType type;
    int size;
  };
  const Case cases[] = {
      {"INTEGER", ftInteger, 0},        {"int", ftInteger, 0},       {"BIGINT", ftInteger, 0},
      {"TEXT", ftMemo, 0},              {"TEXT(20)", ftString, 20},  {"varchar(40)", ftString, 40},
      {"REAL", ftFloat, 0},             {"DOUBLE", ftFloat, 0},      {"NUMERIC(10,2)", ftFloat, 0},
      {"BLOB", ftBlob, 0},              {"DATETIME", ftDateTime, 0}, {"DATE", ftDate, 0},
      {"TIMESTAMP", ftDateTime, 0},     {"BOOLEAN", ftBoolean, 0},   {"", ftUnknown, 0},
  };
  for (const Case& c : cases) {
    const TFieldDef def = TUniDataSet::DeclaredFieldDef(L"x", c.declared);
    EXPECT_EQ(def.DataType, c.type) << c.declared;
    EXPECT_EQ(def.Size, c.size) << c.declared;
  }
}

// One Fisuracion row is inserted but the table is not opened, so each test can add type rules
// before Open reads them.
class FieldTypingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db.Exec("INSERT INTO Fisuracion(Guid, Fecha_Fisuracion, Longitud_Fisuracion, Texto_Fisuracion) "
            "VALUES ('G1', '2024-05-17', 12.5, 'nota')");
    connection.SetDatabase(db.Path());
    table.SetConnection(&connection);
    table.SetTableName(L"Fisuracion");
  }
  TField& Field(const wchar_t* name) { return table.FieldByName(name); }

  ScratchDatabase db;
  TUniConnection connection;
  TUniTable table;
};

// Guid has a rule on both sides, and the dataset's size 100 beats the connection's 50. Names match
// regardless of case, as texto_fisuracion shows. Columns with no rule keep their declared type.
TEST_F(FieldTypingTest, RulesOfTheDataSetWinOverTheConnectionsAndBothOverDeclaredTypes) {
  connection.DataTypeMap.AddFieldNameRule(L"texto_fisuracion", ftString, 300);
  connection.DataTypeMap.AddFieldNameRule(L"GUID", ftString, 50);
  table.DataTypeMap.AddFieldNameRule(L"Guid", ftString, 100);
  table.DataTypeMap.AddFieldNameRule(L"id_testigo_fisuracion", ftInteger);
  table.DataTypeMap.AddFieldNameRule(L"Fecha_Fisuracion", ftDate);
  table.Open();
  struct Case {
    const wchar_t* field;
    TFieldType type;
    int size;
  };
  const Case cases[] = {
      {L"Texto_Fisuracion", ftString, 300}, {L"Guid", ftString, 100},      {L"ID_Testigo_Fisuracion", ftInteger, 0},
      {L"Fecha_Fisuracion", ftDate, 0},     {L"Longitud_Fisuracion", ftFloat, 0}, {L"Foto_Fisuracion", ftBlob, 0},
      {L"Nombre_Fichero", ftMemo, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Field(c.field).DataType(), c.type) << c.field;
    EXPECT_EQ(Field(c.field).Size(), c.size) << c.field;
  }
}

// GUID and Guid are the same name, so the second rule replaces the first: one rule, with size 100.
TEST_F(FieldTypingTest, ALaterRuleForTheSameNameReplacesTheEarlier) {
  connection.DataTypeMap.AddFieldNameRule(L"Guid", ftString, 20);
  connection.DataTypeMap.AddFieldNameRule(L"GUID", ftString, 100);
  EXPECT_EQ(connection.DataTypeMap.Count(), 1);
  table.Open();
  EXPECT_EQ(Field(L"Guid").Size(), 100);
}

// A rule added while the table is open changes nothing until Close and Open rebuild the fields.
// Clearing the rules and reopening brings back the declared memo.
TEST_F(FieldTypingTest, RulesActWhenTheDataSetNextOpens) {
  table.Open();
  TField* before = &Field(L"Texto_Fisuracion");
  EXPECT_EQ(before->DataType(), ftMemo);
  connection.DataTypeMap.AddFieldNameRule(L"Texto_Fisuracion", ftString, 300);
  EXPECT_EQ(Field(L"Texto_Fisuracion").DataType(), ftMemo);
  table.Close();
  table.Open();
  EXPECT_EQ(Field(L"Texto_Fisuracion").DataType(), ftString);
  connection.DataTypeMap.Clear();
  table.Close();
  table.Open();
  EXPECT_EQ(Field(L"Texto_Fisuracion").DataType(), ftMemo);
}

// Lookups ignore case and return the same field object. FindField answers null for an absent name,
// while FieldByName raises an error naming it.
TEST_F(FieldTypingTest, FieldByNameIgnoresCaseAndNamesTheUnknownField) {
  table.Open();
  EXPECT_EQ(&Field(L"GUID"), &Field(L"guid"));
  EXPECT_EQ(&Field(L"NOMBRE_FICHERO"), &Field(L"Nombre_Fichero"));
  EXPECT_EQ(table.FindField(L"Sin_Columna"), nullptr);
  try {
    table.FieldByName(L"Sin_Columna");
    FAIL() << "no error";
  } catch (const EDatabaseError& error) {
    EXPECT_NE(error.Message().find(L"Sin_Columna"), UnicodeString::npos);
  }
}

// Both columns become date fields by rule. A date field holding a moment reads the whole moment
// but shows only the day. A date-time field holding a bare day reads midnight and shows the
// seconds. On Post, the date field keeps only the day, as text.
TEST_F(FieldTypingTest, DatesInTextColumnsAreIsoTextReadBackFromEitherForm) {
  table.DataTypeMap.AddFieldNameRule(L"Fecha_Fisuracion", ftDate);
  table.DataTypeMap.AddFieldNameRule(L"Texto_Fisuracion", ftDateTime);
  db.Exec("INSERT INTO Fisuracion(Guid, Fecha_Fisuracion, Texto_Fisuracion) "
          "VALUES ('G2', '2024-05-17 13:45:10', '2024-05-17')");
  table.Open();
  const TDateTime day = EncodeDate(2024, 5, 17);
  const TDateTime moment = EncodeDateTime({2024, 5, 17, 13, 45, 10});
  EXPECT_EQ(Field(L"Fecha_Fisuracion").AsDateTime(), day);
  EXPECT_EQ(Field(L"Fecha_Fisuracion").AsString(), L"2024-05-17");
  table.Next();
  EXPECT_EQ(Field(L"Fecha_Fisuracion").AsDateTime(), moment);
  EXPECT_EQ(Field(L"Fecha_Fisuracion").AsString(), L"2024-05-17");
  EXPECT_EQ(Field(L"Texto_Fisuracion").AsDateTime(), day);
  EXPECT_EQ(Field(L"Texto_Fisuracion").AsString(), L"2024-05-17 00:00:00");

  table.Edit();
  Field(L"Fecha_Fisuracion").SetAsDateTime(moment);
  Field(L"Texto_Fisuracion").SetAsDateTime(moment);
  table.Post();
  EXPECT_EQ(db.Scalar("SELECT Fecha_Fisuracion || '|' || Texto_Fisuracion || '|' || typeof(Fecha_Fisuracion) "
                      "FROM Fisuracion WHERE Guid = 'G2'"),
            "2024-05-17|2024-05-17 13:45:10|text");
}

// The one row is reused. Each accepted text posts, the query reads back its stored type and value,
// and Edit reopens the row for the next case. A refused text throws and posts nothing. The query
// needs no WHERE because the table holds a single row.
TEST_F(FieldTypingTest, TextSetOnTypedFieldsIsConvertedOrRefused) {
  table.DataTypeMap.AddFieldNameRule(L"Fecha_Fisuracion", ftDateTime);
  table.Open();
  table.Edit();
  struct Case {
    const wchar_t* field;
    const wchar_t* text;
    const char* stored;  // typeof and value as SQLite keeps them, or null when refused
  };
  // A comma decimal is read as a point and empty text stores null. Blanks around a whole number
  // are trimmed. A T between date and time is written back as a space, with seconds added.
  const Case cases[] = {
      {L"Longitud_Fisuracion", L"3.25", "real 3.25"},
      {L"Longitud_Fisuracion", L"3,5", "real 3.5"},  // typed under a comma locale
      {L"Longitud_Fisuracion", L"", "null "},
      {L"Longitud_Fisuracion", L"tres", nullptr},
      {L"Apartado", L" 12 ", "integer 12"},
      {L"Apartado", L"1.5", nullptr},
      {L"Fecha_Fisuracion", L"2024-06-01T08:00", "text 2024-06-01 08:00:00"},
      {L"Fecha_Fisuracion", L"01/06/2024", nullptr},
  };
  for (const Case& c : cases) {
    TField& field = Field(c.field);
    // Refused texts skip the Post, so the row keeps the last accepted value.
    if (!c.stored) {
      EXPECT_THROW(field.SetAsString(c.text), EDatabaseError) << c.text;
      continue;
    }
    field.SetAsString(c.text);
    table.Post();
    const std::string column = UnicodeToUtf8(c.field);
    EXPECT_EQ(db.Scalar("SELECT typeof(" + column + ") || ' ' || ifnull(" + column + ", '') FROM Fisuracion"),
              c.stored)
        << c.text;
    table.Edit();
  }
  table.Cancel();
}

TEST_F(FieldTypingTest, ValuesReadInEveryTypedForm) {
  table.Open();
  EXPECT_EQ(Field(L"Longitud_Fisuracion").AsString(), L"12.5");
  // 12.5 read as an integer rounds to 13.
  EXPECT_EQ(Field(L"Longitud_Fisuracion").AsInteger(), 13);
  EXPECT_EQ(Field(L"ID_Testigo_Fisuracion").AsFloat(), 1.0);
  EXPECT_TRUE(Field(L"Apartado").IsNull());
  // A null reads as 0 and as empty text instead of raising.
  EXPECT_EQ(Field(L"Apartado").AsInteger(), 0);
  EXPECT_EQ(Field(L"Apartado").AsString(), L"");
  // 'nota' is no number, so the integer read raises.
  EXPECT_THROW(Field(L"Texto_Fisuracion").AsInteger(), EDatabaseError);
  table.Edit();
  Field(L"Longitud_Fisuracion").SetAsFloat(0.1 + 0.2);
  EXPECT_EQ(Field(L"Longitud_Fisuracion").AsFloat(), 0.1 + 0.2);  // the text form loses nothing
  // Setting the field from its own text gives back the same double, so AsString keeps every digit
  // the value needs.
  Field(L"Longitud_Fisuracion").SetAsString(Field(L"Longitud_Fisuracion").AsString());
  EXPECT_EQ(Field(L"Longitud_Fisuracion").AsFloat(), 0.1 + 0.2);
  Field(L"Apartado").Clear();
  EXPECT_TRUE(Field(L"Apartado").IsNull());
  table.Cancel();
}

TEST_F(FieldTypingTest, IgnoringErrorsReadsBadValuesAsEmpty) {
  db.Exec("UPDATE Fisuracion SET Longitud_Fisuracion = 'mucho'");
  table.Open();
  EXPECT_THROW(Field(L"Longitud_Fisuracion").AsFloat(), EDatabaseError);
  table.Close();
  // The rule's last argument makes bad values read as empty. The rule acts only at the next Open,
  // which is why the table was closed first.
  table.DataTypeMap.AddFieldNameRule(L"Longitud_Fisuracion", ftFloat, 0, true);
  table.Open();
  EXPECT_EQ(Field(L"Longitud_Fisuracion").AsFloat(), 0.0);
}

// One field of a type holding one stored value, open on its row.
struct OneValue {
  // Builds an in-memory table with one field named Valor, a string sized 20 or any other type
  // unsized. It appends the stored value as the only record and opens on it.
  OneValue(TFieldType type, const TFieldValue& stored) {
    table.AddFieldDef(L"Valor", type, type == ftString ? 20 : 0);
    table.AppendRecord({stored});
    table.Open();
  }
  TField& Field() { return table.Fields(0); }
  TVirtualTable table;
};

// Reading is lenient with text: a whole number may be written as a real, a
// date as a day count; blank text reads as nothing.
TEST(FieldValues, ReadInTheAskedForm) {
  using Reader = double (*)(const TField&);
  // Every reader returns a double so that one case table can check integer, real, date and boolean
  // reads; a boolean maps to 1 or 0.
  const Reader integer = [](const TField& f) { return static_cast<double>(f.AsLargeInt()); };
  const Reader real = [](const TField& f) { return f.AsFloat(); };
  const Reader date = [](const TField& f) { return f.AsDateTime(); };
  const Reader boolean = [](const TField& f) { return f.AsBoolean() ? 1.0 : 0.0; };
  struct Case {
    const char* name;
    TFieldType type;
    TFieldValue stored;
    Reader read;
    std::optional<double> expected;  // none: refused
  };
  // 1e19 is above the largest 64-bit integer, about 9.22e18, so it is refused. ISO text counts as
  // a date only on a date field. Boolean text is trimmed and matched regardless of case, and any
  // nonzero whole number reads true.
  const Case cases[] = {
      {"a real's text, rounded", ftInteger, UnicodeString(L"12.5"), integer, 13},
      {"blank text", ftInteger, UnicodeString(L"  "), integer, 0},
      {"a real beyond 64 bits", ftLargeint, 1e19, integer, std::nullopt},
      {"bytes as a number", ftInteger, TBytes{1}, integer, std::nullopt},
      {"a day count's text", ftDate, UnicodeString(L"45000.5"), date, 45000.5},
      {"a whole number as a date", ftDateTime, std::int64_t{45000}, date, 45000},
      {"ISO text on a date field", ftDate, UnicodeString(L"2024-05-17"), real, EncodeDate(2024, 5, 17)},
      {"ISO text on a text field", ftMemo, UnicodeString(L"2024-05-17"), real, std::nullopt},
      {"TRUE with blanks", ftBoolean, UnicodeString(L" TRUE "), boolean, 1},
      {"False", ftBoolean, UnicodeString(L"False"), boolean, 0},
      {"a whole number but zero", ftBoolean, std::int64_t{2}, boolean, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OneValue one(c.type, c.stored);
    // An expected value means the read must equal it; none means the read must raise.
    if (c.expected)
      EXPECT_EQ(c.read(one.Field()), *c.expected);
    else
      EXPECT_THROW(c.read(one.Field()), EDatabaseError);
  }
  // Day 45000 is 2023-03-15. A double in a memo shows the digits that give it back exactly. Blob
  // bytes read as UTF-8 text.
  EXPECT_EQ(OneValue(ftDateTime, std::int64_t{45000}).Field().AsString(), L"2023-03-15 00:00:00");
  EXPECT_EQ(OneValue(ftMemo, 0.1 + 0.2).Field().AsString(), L"0.30000000000000004");
  EXPECT_EQ(OneValue(ftBlob, TBytes{0xC3, 0xA9}).Field().AsString(), L"\u00e9");
}

// Writing converts to the field's stored form and takes only each type's
// own text: what a field keeps, or refuses with an error.
TEST(FieldValues, WrittenInTheFieldsForm) {
  struct Case {
    const char* name;
    TFieldType type;
    TFieldValue set;
    std::optional<TFieldValue> stored;  // none: refused
  };
  // Writing is stricter than reading: '1.5' is refused on an integer field, though a read rounds
  // '12.5'. A day count's text is refused on a date field, though a read accepts it. 2.5 stores as
  // 3, a moment on a date field keeps only its day as text, and blank text on a boolean stores
  // null.
  const Case cases[] = {
      {"a real, rounded", ftInteger, 2.5, std::int64_t{3}},
      {"a real's text", ftInteger, UnicodeString(L"1.5"), std::nullopt},
      {"bytes as a number", ftInteger, TBytes{1}, std::nullopt},
      {"a whole number as a truth", ftBoolean, std::int64_t{5}, std::int64_t{1}},
      {"True with blanks", ftBoolean, UnicodeString(L" True "), std::int64_t{1}},
      {"a zero's text", ftBoolean, UnicodeString(L"0"), std::int64_t{0}},
      {"blank text as a truth", ftBoolean, UnicodeString(L""), TFieldValue{}},
      {"yes", ftBoolean, UnicodeString(L"yes"), std::nullopt},
      {"a whole number as a real", ftFloat, std::int64_t{3}, 3.0},
      {"a moment on a date field", ftDate, 45000.75, UnicodeString(L"2023-03-15")},
      {"a day count's text on a date field", ftDate, UnicodeString(L"45000"), std::nullopt},
      {"a whole number as text", ftString, std::int64_t{42}, UnicodeString(L"42")},
      {"a real as text", ftString, 0.5, UnicodeString(L"0.5")},
      {"blank text as text", ftString, UnicodeString(L""), UnicodeString(L"")},
      {"text as bytes", ftBlob, UnicodeString(L"\u00e9"), TBytes{0xC3, 0xA9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a null value, so a refused write is seen to leave it null.
    OneValue one(c.type, TFieldValue{});
    one.table.Edit();
    if (c.stored) {
      one.Field().SetValue(c.set);
      EXPECT_TRUE(one.Field().Value() == *c.stored);
    } else {
      EXPECT_THROW(one.Field().SetValue(c.set), EDatabaseError);
      EXPECT_TRUE(one.Field().IsNull());
    }
  }
  OneValue one(ftFloat, TFieldValue{});
  one.table.Edit();
  try {
    one.Field().SetAsString(L"tres");
    FAIL() << "no error";
  } catch (const EDatabaseError& error) {
    // The message quotes the refused text and names the field.
    EXPECT_EQ(error.Message(), L"'tres' is not a valid floating point value for field 'Valor'");
  }
}

TEST_F(FieldTypingTest, FieldObjectsStayWhileTheLayoutStays) {
  table.Open();
  TField* guid = &Field(L"Guid");
  table.Close();
  table.Open();
  // The same field object comes back after reopening, so pointers to fields stay valid while the
  // columns are unchanged.
  EXPECT_EQ(&Field(L"Guid"), guid);
  // A column added while open shows after the next opening.
  db.Exec("ALTER TABLE Fisuracion ADD COLUMN Extra TEXT default null");
  EXPECT_EQ(table.FindField(L"Extra"), nullptr);
  table.Close();
  table.Open();
  ASSERT_NE(table.FindField(L"Extra"), nullptr);
  // The count includes the new Extra column.
  EXPECT_EQ(table.FieldCount(), 10);
}

}  // namespace
