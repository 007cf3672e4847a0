// The development host's STEP reader: string escapes, values, what real
// exporters write besides the standard, and the errors that name the line
// and the instance.

#include <gtest/gtest.h>

#include <string>

#include "devhost/model/StepFile.h"

namespace {

using devhost::DecodeStepString;
using devhost::ParseStepFile;
using devhost::StepError;
using devhost::StepValue;

// Each case pairs a string body, as it stands between the quotes in a file, with the wide text
// DecodeStepString must return. The body is streamed into the failure message so that a mismatch
// names its case.
TEST(StepString, DecodesEveryEscape) {
  struct Case {
    const char* Body;
    std::wstring Text;
  };
  const Case cases[] = {
      {"Pilar P1", L"Pilar P1"},
      {"Viga d''atado", L"Viga d'atado"},
      {"''", L"'"},
      {"N\\X2\\00BA\\X0\\ 3 \\X2\\2013\\X0\\ planta", L"N\u00BA 3 \u2013 planta"},
      {"\\X2\\00F300F1\\X0\\", L"\u00F3\u00F1"},
      {"s\\X\\F3tano", L"s\u00F3tano"},
      {"caf\\S\\i", L"caf\u00E9"},
      {"\\S\\''", L"\u00A7"},                  // \S\ and a quote, doubled as always
      {"a\\S\\''b", L"a\u00A7b"},
      {"C:\\Proyectos\\obra 12\\plano.ifc", L"C:\\Proyectos\\obra 12\\plano.ifc"},  // starts no escape
      {"\\Q\\", L"\\Q\\"},
      {"fin\\", L"fin\\"},
      {"fin\\S\\", L"fin\\S\\"},
      {"a\\\\b", L"a\\b"},
      {"\\X4\\0001F600\\X0\\", L"\U0001F600"},
      {"\\X2\\D83DDE00\\X0\\", L"\U0001F600"},
      {"\\PA\\x", L"x"},
      {"s\xC3\xB3tano", L"s\u00F3tano"},  // UTF-8 written raw
      {"s\xF3tano", L"s\u00F3tano"},      // ISO 8859-1 written raw
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeStepString(c.Body), c.Text) << c.Body;
  }
}

TEST(StepString, RejectsMalformedEscapes) {
  for (const char* body : {"\\X2\\00G0\\X0\\", "\\X2\\00BA", "\\X2\\00B\\X0\\", "\\X\\F", "a'b", "\\S\\'"}) {
    EXPECT_THROW(DecodeStepString(body), StepError) << body;
  }
}

// One DATA section with three instances. #1 holds one argument of each value kind, #2 spreads a
// string and a list over three lines, and #3 is a complex instance made of two entity parts. The
// comment line contains ';' and parentheses, which must neither end nor open anything.
const char kSmallFile[] =
    "ISO-10303-21;\n"
    "HEADER;\n"
    "FILE_DESCRIPTION(('x'),'2;1');\n"
    "FILE_SCHEMA(('IFC4'));\n"
    "ENDSEC;\n"
    "DATA;\n"
    "/* a comment; with (parentheses) */\n"
    "#1=IFCTHING($,*,-12,2.5E-3,.T.,#20,(1,(2,3)),IFCLABEL('a''b'),'',\"0A\",.NOTDEFINED.);\n"
    "#2 = IFCWRAPPED('one\n"
    "two',\n"
    "  (#1,#3));\n"
    "#3=(IFCPART(1)IFCOTHER('x'));\n"
    "ENDSEC;\n"
    "END-ISO-10303-21;\n";

TEST(StepFile, ReadsSchemaInstancesAndEveryKindOfValue) {
  const devhost::StepFile file = ParseStepFile(kSmallFile);
  EXPECT_EQ(file.Schemas, std::vector<std::string>{"IFC4"});
  std::vector<std::uint64_t> order;
  for (const devhost::StepRecord& record : file.Records()) order.push_back(record.Id);
  EXPECT_EQ(order, (std::vector<std::uint64_t>{1, 2, 3}));

  const devhost::StepInstance one = *file.Find(1);
  EXPECT_EQ(one.Entity, "IFCTHING");
  EXPECT_EQ(one.Line, 8);
  ASSERT_EQ(one.Args.size(), 11u);
  EXPECT_EQ(one.Args[0].Type, StepValue::Kind::Null);
  EXPECT_EQ(one.Args[1].Type, StepValue::Kind::Derived);
  EXPECT_EQ(one.Args[2].Type, StepValue::Kind::Integer);
  EXPECT_EQ(one.Args[2].Integer, -12);
  EXPECT_EQ(one.Args[3].Type, StepValue::Kind::Real);
  EXPECT_DOUBLE_EQ(one.Args[3].Real, 0.0025);
  EXPECT_EQ(one.Args[4].Type, StepValue::Kind::Enum);
  EXPECT_EQ(one.Args[4].Name, "T");
  EXPECT_EQ(one.Args[5].Type, StepValue::Kind::Reference);
  EXPECT_EQ(one.Args[5].Reference, 20u);
  ASSERT_EQ(one.Args[6].Type, StepValue::Kind::List);
  ASSERT_EQ(one.Args[6].Items.size(), 2u);
  // Items[1] is the inner list (2,3), and its second item is 3.
  EXPECT_EQ(one.Args[6].Items[1].Items[1].Integer, 3);
  // A typed value keeps the type name in Name and its argument in Items.
  EXPECT_EQ(one.Args[7].Type, StepValue::Kind::Typed);
  EXPECT_EQ(one.Args[7].Name, "IFCLABEL");
  EXPECT_EQ(one.Args[7].Items.at(0).Text, L"a'b");
  EXPECT_EQ(one.Args[8].Type, StepValue::Kind::String);
  EXPECT_EQ(one.Args[8].Text, L"");
  // A double-quoted body reads as Binary, not String.
  EXPECT_EQ(one.Args[9].Type, StepValue::Kind::Binary);
  // The enumeration name is kept without its surrounding dots.
  EXPECT_EQ(one.Args[10].Name, "NOTDEFINED");

  const devhost::StepInstance two = *file.Find(2);
  EXPECT_EQ(two.Entity, "IFCWRAPPED");
  // A line break inside a string is kept in the decoded text.
  EXPECT_EQ(two.Args.at(0).Text, L"one\ntwo");
  EXPECT_EQ(two.Args.at(1).Items.at(1).Reference, 3u);

  const devhost::StepInstance three = *file.Find(3);
  // A complex instance has an empty Entity, and each part becomes an argument named after that
  // part.
  EXPECT_EQ(three.Entity, "");
  ASSERT_EQ(three.Args.size(), 2u);
  EXPECT_EQ(three.Args[1].Name, "IFCOTHER");
  EXPECT_EQ(three.Args[1].Items.at(0).Text, L"x");
}

TEST(StepFile, ReadsWhatExportersWriteBesideTheStandard) {
  // A byte-order mark, a Windows path in FILE_NAME, \S\ with a quote,
  // * for unset values, instances out of numeric order.
  const devhost::StepFile file = ParseStepFile(
      "\xEF\xBB\xBFISO-10303-21;\n"
      "HEADER;\n"
      "FILE_NAME('C:\\Users\\obra\\modelo.ifc','2024-03-01T10:00:00',('Arquitecta'),(''),'Exportador \\S\\'' 2','',$);\n"
      "FILE_SCHEMA(('IFC4'));\n"
      "ENDSEC;\n"
      "DATA;\n"
      "#50=IFCWALL('a\\S\\''b',*,$);\n"
      "#7=IFCSLAB('c');\n"
      "#12=IFCBEAM('d');\n"
      "ENDSEC;\n"
      "END-ISO-10303-21;\n");
  EXPECT_EQ(file.Schemas, std::vector<std::string>{"IFC4"});
  std::vector<std::uint64_t> order;
  for (const devhost::StepRecord& record : file.Records()) order.push_back(record.Id);
  EXPECT_EQ(order, (std::vector<std::uint64_t>{50, 7, 12}));

  const auto wall = file.Find(50);
  ASSERT_TRUE(wall.has_value());
  EXPECT_EQ(wall->Line, 7);
  ASSERT_EQ(wall->Args.size(), 3u);
  EXPECT_EQ(wall->Args[0].Text, L"a\u00A7b");
  // IsNull holds for both '*' and '$'.
  EXPECT_TRUE(wall->Args[1].IsNull());
  EXPECT_TRUE(wall->Args[2].IsNull());
  for (const std::uint64_t id : {7u, 12u}) {
    const auto found = file.Find(id);
    ASSERT_TRUE(found.has_value()) << id;
    EXPECT_EQ(found->Id, id);
  }
  EXPECT_EQ(file.Find(12)->Entity, "IFCBEAM");
  // Ids of 0, between the defined ones and past the largest one all find nothing.
  for (const std::uint64_t missing : {0u, 8u, 13u, 51u}) EXPECT_FALSE(file.Find(missing).has_value()) << missing;
}

// Nested(3) gives "((()))": an empty list wrapped depth levels deep.
std::string Nested(int depth) { return std::string(depth, '(') + std::string(depth, ')'); }

TEST(StepFile, NestingIsReadUpToItsLimitAndRefusedBeyond) {
  const std::string head = "ISO-10303-21;\nHEADER;\nENDSEC;\nDATA;\n";
  const std::string tail = "ENDSEC;\nEND-ISO-10303-21;\n";
  // The instance's own parentheses are the first level.
  const devhost::StepFile file = ParseStepFile(head + "#1=IFCTHING(" + Nested(devhost::kStepMaxDepth - 1) + ");\n" + tail);
  // Following the first item of each list counts the levels. The instance's own parentheses are
  // level 1 and Nested's outermost list is level 2, so kStepMaxDepth - 1 lists end exactly at
  // level kStepMaxDepth.
  const devhost::StepInstance instance = *file.Find(1);
  const StepValue* value = &instance.Args.at(0);
  int depth = 2;  // the first argument's level
  while (value->Type == StepValue::Kind::List && !value->Items.empty()) {
    value = &value->Items[0];
    ++depth;
  }
  EXPECT_EQ(depth, devhost::kStepMaxDepth);
  for (const int levels : {devhost::kStepMaxDepth, 100000}) {
    try {
      ParseStepFile(head + "#1=IFCTHING(" + Nested(levels) + ");\n" + tail);
      ADD_FAILURE() << levels << " levels read";
    } catch (const StepError& error) {
      EXPECT_EQ(std::string(error.what()), "line 5 (#1): values nested deeper than 100 levels");
    }
  }
}

// Returns the message of the StepError thrown, or "no error" when parsing succeeds. Any other
// exception reaches the test uncaught.
std::string ErrorOf(const std::string& text) {
  try {
    ParseStepFile(text);
  } catch (const StepError& error) {
    return error.what();
  }
  return "no error";
}

TEST(StepFile, BadInputGivesAnErrorNamingLineAndInstance) {
  const std::string head = "ISO-10303-21;\nHEADER;\nENDSEC;\nDATA;\n";  // data from line 5
  const std::string tail = "ENDSEC;\nEND-ISO-10303-21;\n";
  struct Case {
    std::string Text;
    std::string Message;
  };
  const Case cases[] = {
      {"", "line 1: the file does not start with ISO-10303-21;"},
      {"<html>", "line 1: the file does not start with ISO-10303-21;"},
      {"\xEF\xBB\xBF\x89PNG\r\n", "line 1: the file does not start with ISO-10303-21;"},
      {std::string("PK\x03\x04\0\0", 6), "line 1: the file does not start with ISO-10303-21;"},
      {head + "#1=IFCWALL('a',(1,2),\n", "line 6 (#1): the file ends where a value was expected"},
      {head + "#1=IFCWALL('a',IFCLABEL(\n#2=IFCWALL('b');\n" + tail, "line 6 (#1): expected ',' or ')', found '='"},
      {head + "#1=IFCWALL('a',(1,2);\n" + tail, "line 5 (#1): expected ',' or ')', found ';'"},
      {head + "#1=IFCWALL('a') #2=IFCWALL('b');\n" + tail, "line 5 (#1): expected ';', found '#'"},
      {head + "#1=IFCWALL('a');\n#2=IFCWALL('never closed);\n" + tail, "line 6 (#2): string without its closing quote"},
      {head + "#1=IFCWALL('a',#;\n" + tail, "line 5 (#1): '#' without an instance number"},
      {head + "#1=IFCWALL('a'\n;\n" + tail, "line 6 (#1): expected ',' or ')', found ';'"},
      {head + "#1=IFCWALL('a');\n#1=IFCSLAB('b');\n" + tail, "line 6 (#1): instance #1 defined twice"},
      {head + "#7=IFCWALL('\\X2\\00ZZ\\X0\\');\n" + tail, "line 5 (#7): bad hex digit in string escape"},
      {head + "#1=IFCWALL('a');\n", "line 6: the file ends before END-ISO-10303-21;"},
      {head + "#1=IFCWALL('a'", "line 5 (#1): the file ends inside a list of values"},
      {head + "/* open\n" + tail, "line 5: comment without its end"},
      {"ISO-10303-21;\nHEADER;\n#1=IFCWALL('a');\n", "line 3: an entity instance outside the DATA section"},
      {head + "#1=IFCWALL(1.2.3);\n" + tail, "line 5 (#1): bad number 1.2.3"},
  };
  // The input text is streamed into the failure message, so a wrong message names its case.
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorOf(c.Text), c.Message) << c.Text;
  }
}

}  // namespace
