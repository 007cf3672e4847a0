// The text routines: conversions, narrow buffer editing and the line reader.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "ui/Dialogs.h"
#include "workbench/OperacionesCadena.h"

namespace {

const UnicodeString kErrorAplicacion = L"Error en la aplicación";

// Records the texts of the message boxes instead of showing them.
struct MessageRecorder : TModalSeam {
  MessageRecorder() : previous(SetModalSeam(this)) {}
  ~MessageRecorder() override { SetModalSeam(previous); }
  int ShowMessageBox(const TMessageRequest& request) override {
    texts.push_back(request.Text);
    return mrOk;
  }
  std::vector<UnicodeString> texts;
  TModalSeam* previous;
};

// Restores the process's decimal separator after a test changes it.
struct SeparatorScope {
  explicit SeparatorScope(wchar_t separator) : previous(SeparadorDecimal()) { FijaSeparadorDecimal(separator); }
  ~SeparatorScope() { FijaSeparadorDecimal(previous); }
  wchar_t previous;
};

TEST(DaReal, ReadsEitherDecimalSignWhateverTheSystemUses) {
  const struct {
    wchar_t Separator;
    const wchar_t* Text;
    double Expected;
  } cases[] = {
      {L',', L"1.234,5", 1234.5},
      {L',', L"3.5", 3.5},
      {L',', L"3,5", 3.5},
      {L'.', L"1,234.5", 1234.5},
      {L'.', L"12,5", 12.5},
      {L'.', L"1.234,5", 1.2345},
      {L'.', L"1\\2", 12.0},
      {L',', L"1\\,5", 1.5},
      {L'.', L" -2.5e3 ", -2500.0},
      {L'.', L"", 0.0},
      {L',', L"", 0.0},
      {L'.', L"abc", 0.0},
      {L'.', L"1.2.3", 0.0},
      {L'.', L"12abc", 0.0},
      {L'.', L"1e999", 0.0},
      {L'.', L"\\", 0.0},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(testing::Message() << "separator '" << static_cast<char>(test.Separator) << "' text \""
                                    << UnicodeToUtf8(test.Text) << "\"");
    SeparatorScope scope(test.Separator);
    EXPECT_DOUBLE_EQ(DaReal(test.Text), test.Expected);
  }
}

// Gives the user's number format another decimal separator for one test
// and puts the user's own back after it.
struct UserSeparatorScope {
  explicit UserSeparatorScope(const wchar_t* separator) {
    wchar_t buffer[8] = {};
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, buffer, 8) > 1) previous = buffer;
    changed = !previous.empty() && SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator);
  }
  ~UserSeparatorScope() {
    if (changed) SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, previous.c_str());
  }
  std::wstring previous;
  bool changed = false;
};

TEST(DaReal, StartsFromTheUserLocalesSeparator) {
  // The user's separator is ',' here, not that of the locale the tests run
  // in: a separator taken from anywhere but the user's format shows.
  SeparatorScope process(L'\0');  // read again on the next use
  UserSeparatorScope user(L",");
  ASSERT_TRUE(user.changed) << "the user's decimal separator cannot be set";
  EXPECT_EQ(SeparadorDecimal(), L',');
  EXPECT_DOUBLE_EQ(DaReal(L"1.234,5"), 1234.5);
}

TEST(DaEntero, ConvertsIntegersAndGivesZeroForAnythingElse) {
  const struct {
    const wchar_t* Text;
    int Expected;
  } cases[] = {
      {L"42", 42},     {L" -7 ", -7},         {L"+5", 5},          {L"2147483647", 2147483647},
      {L"12a", 0},     {L"", 0},              {L"-", 0},           {L"2147483648", 0},
      {L"1.5", 0},     {L"99999999999", 0},   {L"-2147483648", -2147483647 - 1},
      {L"00000000042", 42},                   {L"-0000000000002147483648", -2147483647 - 1},
      {L"000000000002147483648", 0},
  };
  for (const auto& test : cases) EXPECT_EQ(DaEntero(test.Text), test.Expected) << UnicodeToUtf8(test.Text);
}

TEST(ApplicationMessageBox, ShowsTheAnsiTextAloneAndAnswersOne) {
  MessageRecorder recorder;
  const std::string text = UnicodeToAnsi(L"Atención: revisar");
  EXPECT_EQ(ApplicationMessageBox(text.c_str(), "Título", 0x30), 1);
  EXPECT_EQ(recorder.texts, std::vector<UnicodeString>{L"Atención: revisar"});
}

TEST(NarrowText, InstrFindsTheFirstOccurrence) {
  const struct {
    const char* Text;
    const char* Sought;
    int Expected;
  } cases[] = {
      {"abcabc", "ca", 2}, {"abc", "x", -1}, {"abc", "abc", 0}, {"abc", "abcd", -1},
      {"", "a", -1},       {"abc", "", 0},   {"aab", "ab", 1},
  };
  for (const auto& test : cases) EXPECT_EQ(instr(test.Text, test.Sought), test.Expected) << test.Text;
}

TEST(NarrowText, LimpiaTrimsTabsSpacesAndAFinalNewline) {
  const struct {
    const char* Text;
    int Mode;
    const char* Expected;
  } cases[] = {
      {"\t  a\tb\n", 0, "a b"},
      {"  a b   ", 0, "a b"},
      {"\"x\"\t\"y\" ", 1, "'x' 'y'"},
      {"\"x\"", 0, "\"x\""},
      {"a\nb\n", 0, "a\nb\n"},   // the first newline is not the last character
      {"a\n  ", 0, "a\n"},       // a newline that had spaces after it stays
      {"a \n", 0, "a "},
      {" \t ", 0, ""},
      {"", 1, ""},
  };
  for (const auto& test : cases) {
    char buffer[32];
    std::strcpy(buffer, test.Text);
    EXPECT_EQ(limpia(buffer, test.Mode), buffer);
    EXPECT_STREQ(buffer, test.Expected) << "text \"" << test.Text << "\" mode " << test.Mode;
  }
}

// Buffers of 9 characters: "abcdef" and 2 to spare, its zero included. A
// result that would not fit leaves the text as it was.
TEST(NarrowText, CReplacesTheFirstOccurrenceWithinTheBuffer) {
  const struct {
    const char* Text;
    const char* Old;
    const char* New;
    const char* Expected;
  } cases[] = {
      {"a-b-c", "-", "+=", "a+=b-c"},
      {"abcdef", "bcd", "X", "aXef"},
      {"abcdef", "bcd", "", "aef"},
      {"abc", "c", "xyz", "abxyz"},
      {"abc", "x", "y", "abc"},
      {"abc", "", "y", "abc"},
      {"abcdef", "b", "XYZ", "aXYZcdef"},  // 8 characters and the zero: fits exactly
      {"abcdef", "b", "WXYZ", "abcdef"},   // one too many
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(testing::Message() << test.Text << " " << test.Old << " -> " << test.New);
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    std::strcpy(buffer, test.Text);
    EXPECT_EQ(c(buffer, 9, test.Old, test.New), std::strcmp(test.Text, test.Expected) != 0);
    EXPECT_STREQ(buffer, test.Expected);
    EXPECT_EQ(std::string(buffer + 9, 7), std::string(7, '#'));  // nothing past the buffer
  }
}

TEST(NarrowText, InsertAddsSpacesWithinTheTextAndTheBuffer) {
  const struct {
    const char* Text;
    int Position, Count;
    const char* Expected;
  } cases[] = {
      {"abc", 1, 2, "a  bc"}, {"abc", 0, 1, " abc"}, {"abc", 3, 1, "abc "},
      {"abc", 4, 1, "abc"},   {"abc", -1, 1, "abc"}, {"abc", 1, 0, "abc"},
      {"abc", 1, 5, "a     bc"},  // 8 characters and the zero: fits exactly
      {"abc", 1, 6, "abc"},       // one too many
      {"abc", 1, 2147483647, "abc"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(testing::Message() << test.Position << " " << test.Count);
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    std::strcpy(buffer, test.Text);
    EXPECT_EQ(insert(buffer, 9, test.Position, test.Count), std::strcmp(test.Text, test.Expected) != 0);
    EXPECT_STREQ(buffer, test.Expected);
    EXPECT_EQ(std::string(buffer + 9, 7), std::string(7, '#'));
  }
}

TEST(NarrowText, DeleteCadenaRemovesOrReportsABadRequest) {
  const struct {
    const char* Text;
    int Position, Count;
    const char* Expected;
    bool Reported;
  } cases[] = {
      {"abcdef", 1, 2, "adef", false},
      {"abc", 0, 3, "", false},
      {"abc", 2, 1, "ab", false},
      {"abc", 1, 0, "abc", false},
      {"abc", 1, -2, "abc", false},
      {"abc", 2, 2, "abc", true},    // end beyond the text
      {"abc", 4, 0, "abc", true},
      {"abc", -1, 1, "abc", true},   // negative position
      {"abc", 1, 2147483647, "abc", true},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(testing::Message() << test.Text << " " << test.Position << " " << test.Count);
    MessageRecorder recorder;
    char buffer[32];
    std::strcpy(buffer, test.Text);
    delete_cadena(buffer, test.Position, test.Count);
    EXPECT_STREQ(buffer, test.Expected);
    EXPECT_EQ(recorder.texts,
              test.Reported ? std::vector<UnicodeString>{kErrorAplicacion} : std::vector<UnicodeString>{});
  }
}

struct FieldCase {
  const char* Line;
  const char* Field;
  const char* Rest;
};

const FieldCase kFieldCases[] = {
    {"abc,def", "abc", "def"},
    {"abc", "abc", ""},
    {"", "", ""},
    {"\"a,b\",c", "a,b", "c"},
    {"\"a,b\" , c", "a,b", " c"},     // the comma after the quote goes, the blank after it stays
    {"  x , y ", "x ", "y"},
    {"\tx,y\n", "x", "y"},
    {"ab\ncd,ef", "ab", "ef"},         // the field ends at a newline
    {"x\"y\"z,w", "y", "w"},           // a quote inside a field: the text between quotes
    {"\"abc,def", "abc,def", ""},     // never closed: the rest is the field, the line is consumed
    {"a,,b", "a", ",b"},               // an empty field is kept for the next read
    {",b", "", "b"},
};

TEST(LeeCadena, TakesTheFirstFieldOffAText) {
  TOperacionesCadena reader;
  for (const FieldCase& test : kFieldCases) {
    SCOPED_TRACE(test.Line);
    AnsiString line = test.Line;
    EXPECT_STREQ(reader.LeeCadena(line), test.Field);
    EXPECT_EQ(line, test.Rest);
  }
}

TEST(LeeCadena, TakesTheFirstFieldOffANarrowBuffer) {
  TOperacionesCadena reader;
  for (const FieldCase& test : kFieldCases) {
    SCOPED_TRACE(test.Line);
    char line[32];
    std::strcpy(line, test.Line);
    EXPECT_STREQ(reader.LeeCadena(line), test.Field);
    EXPECT_STREQ(line, test.Rest);
  }
}

TEST(LeeCadena, FieldsReadInTurnEmptyTheLine) {
  TOperacionesCadena reader;
  char line[] = "uno, \"dos, tres\" ,cuatro";
  std::vector<std::string> fields;
  while (line[0] != '\0') fields.push_back(reader.LeeCadena(line));
  EXPECT_EQ(fields, (std::vector<std::string>{"uno", "dos, tres", "cuatro"}));

  // A quote that never closes ends the loop as well.
  char abierta[] = "uno, \"dos, tres";
  fields.clear();
  while (abierta[0] != '\0' && fields.size() < 10) fields.push_back(reader.LeeCadena(abierta));
  EXPECT_EQ(fields, (std::vector<std::string>{"uno", "dos, tres"}));
}

// A line of 3000 characters or more is reported, and no field buffer of the
// reader is overrun however long the field is.
TEST(LeeCadena, ALongLineIsReportedAndItsFieldCut) {
  struct Guarded {
    TOperacionesCadena reader;
    char guard[64];
  } guarded;
  std::memset(guarded.guard, 0x5A, sizeof guarded.guard);
  const auto intact = [&] {
    for (char ch : guarded.guard)
      if (ch != 0x5A) return false;
    return true;
  };

  {
    MessageRecorder recorder;
    AnsiString line(5000, 'a');
    const AnsiString original = line;
    EXPECT_EQ(std::strlen(guarded.reader.LeeCadena(line)), 2999u);
    EXPECT_EQ(line, "");
    EXPECT_EQ(recorder.texts, std::vector<UnicodeString>{L"Cadena demasiado larga :" + UnicodeString(5000, L'a')});
  }
  {
    MessageRecorder recorder;
    std::string buffer(4000, 'b');
    EXPECT_EQ(std::strlen(guarded.reader.LeeCadena(buffer.data())), 2999u);
    EXPECT_STREQ(buffer.c_str(), "");
    EXPECT_EQ(recorder.texts.size(), 1u);
  }
  {
    MessageRecorder recorder;
    std::string buffer = "ab," + std::string(2997, 'c');  // exactly 3000
    EXPECT_STREQ(guarded.reader.LeeCadena(buffer.data()), "ab");
    EXPECT_EQ(std::string(buffer.c_str()), std::string(2997, 'c'));
    EXPECT_EQ(recorder.texts.size(), 1u);
  }
  {
    MessageRecorder recorder;
    AnsiString line(2999, 'd');
    EXPECT_EQ(std::strlen(guarded.reader.LeeCadena(line)), 2999u);
    EXPECT_TRUE(recorder.texts.empty());
  }
  EXPECT_TRUE(intact());
}

TEST(LeeValor, TakesCommaSeparatedValuesInTurn) {
  SeparatorScope scope(L'.');
  TOperacionesCadena reader;

  AnsiString line = "12,34";
  EXPECT_DOUBLE_EQ(reader.LeeValor(line), 12.0);
  EXPECT_EQ(line, "34\n");
  EXPECT_DOUBLE_EQ(reader.LeeValor(line), 34.0);
  EXPECT_EQ(line, "");

  char buffer[] = "1.5,x,-2";
  EXPECT_DOUBLE_EQ(reader.LeeValor(buffer), 1.5);
  EXPECT_STREQ(buffer, "x,-2\n");
  EXPECT_DOUBLE_EQ(reader.LeeValor(buffer), 0.0);
  EXPECT_STREQ(buffer, "-2\n");
  EXPECT_DOUBLE_EQ(reader.LeeValor(buffer), -2.0);
  EXPECT_STREQ(buffer, "");

  // The rest never outgrows the caller's buffer, the added newline included.
  char tight[] = ",5";
  EXPECT_DOUBLE_EQ(reader.LeeValor(tight), 0.0);
  EXPECT_STREQ(tight, "5\n");

  AnsiString empty;
  EXPECT_DOUBLE_EQ(reader.LeeValor(empty), 0.0);
  EXPECT_EQ(empty, "");
}

TEST(Lee2Parametros, SplitsAtTheFirstComma) {
  const struct {
    const wchar_t* Text;
    const wchar_t* First;
    const wchar_t* Second;
  } cases[] = {
      {L" a, b ", L"a", L" b"},
      {L"a,\"x, y\"", L"a", L"x, y"},
      {L"  ab  ", L"  ab  ", L""},
      {L"a,b,c", L"a", L"b,c"},
      {L"\t a ,b\r\n", L"a ", L"b"},
      {L"a,\"", L"a", L""},
      {L",", L"", L""},
  };
  TOperacionesCadena reader;
  for (const auto& test : cases) {
    SCOPED_TRACE(UnicodeToUtf8(test.Text));
    UnicodeString first = L"old", second = L"old";
    reader.Lee2Parametros(test.Text, first, second);
    EXPECT_EQ(first, test.First);
    EXPECT_EQ(second, test.Second);
  }

  UnicodeString same = L"p,q", second;
  reader.Lee2Parametros(same, same, second);
  EXPECT_EQ(same, L"p");
  EXPECT_EQ(second, L"q");
}

}  // namespace
