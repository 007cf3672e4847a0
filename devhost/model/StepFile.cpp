/*
 * Parses ISO 10303-21 (STEP) text in two passes. ParseStepFile stores the text in a StepFile, and
 * StepParser::ParseFile checks the syntax of the whole file without keeping values. For each
 * instance it notes a StepRecord with the id, line, begin and end offsets and interned entity
 * name, then sorts an id index only if the ids are not ascending. On each later request,
 * StepFile::Read starts a new parser at a record's offset and line to build that one StepInstance
 * with its values. Strings are decoded from STEP escapes and UTF-8 into UTF-16 by DecodeInto.
 * Every error is a StepError naming the line and, inside an instance, its number.
 */
#include "devhost/model/StepFile.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <unordered_map>

namespace devhost {

namespace {

// Returns -1 for a non-hex character, which is also how binary values are validated.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads exactly digits characters: "00E9" gives 0xE9. It throws if fewer remain or if any
// character is not hex.
unsigned long ReadHex(std::string_view body, std::size_t at, std::size_t digits) {
  if (at + digits > body.size()) throw StepError("unterminated hex escape in string");
  unsigned long value = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    const int d = HexDigit(body[at + i]);
    if (d < 0) throw StepError("bad hex digit in string escape");
    value = value * 16 + static_cast<unsigned long>(d);
  }
  return value;
}

// Code points above 0xFFFF become a UTF-16 surrogate pair: 0x1F600 minus 0x10000 is 0xF600, which
// gives 0xD83D then 0xDE00. Lone surrogates and values past 0x10FFFF throw.
void AppendCodePoint(std::wstring& out, unsigned long cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) throw StepError("bad character code in string escape");
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out += static_cast<wchar_t>(0xD800 + (cp >> 10));
    out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
  } else {
    out += static_cast<wchar_t>(cp);
  }
}

// One UTF-8 sequence at body[i] (lead byte >= 0x80): its code point and
// length, or length 0 when the bytes are no UTF-8.
std::size_t Utf8Sequence(std::string_view body, std::size_t i, unsigned long& cp) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(body[k]); };
  const unsigned char lead = byte(i);
  std::size_t length;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
  } else {
    return 0;
  }
  if (i + length > body.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  const unsigned long minimum[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < minimum[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return length;
}

// Decodes body into out (appended). See DecodeStepString.
void DecodeInto(std::string_view body, std::wstring& out) {
  // Bytes of 0x80 or more that are not valid UTF-8 are each taken as the code point of the same
  // value, so a lone 0xE9 gives the character 0xE9.
  std::size_t i = 0;
  while (i < body.size()) {
    const char c = body[i];
    // The body still holds doubled quotes, because String only located the end of the string.
    if (c == '\'') {
      // Inside a string a quote is always doubled.
      if (i + 1 < body.size() && body[i + 1] == '\'') {
        out += L'\'';
        i += 2;
        continue;
      }
      throw StepError("single quote inside string");
    }
    if (static_cast<unsigned char>(c) >= 0x80) {
      unsigned long cp = 0;
      const std::size_t length = Utf8Sequence(body, i, cp);
      if (length) {
        AppendCodePoint(out, cp);
        i += length;
      } else {
        out += static_cast<wchar_t>(static_cast<unsigned char>(c));
        ++i;
      }
      continue;
    }
    if (c != '\\') {
      out += static_cast<wchar_t>(c);
      ++i;
      continue;
    }
    const std::string_view rest = body.substr(i);
    // Two backslashes in the text stand for one.
    if (rest.starts_with("\\\\")) {
      out += L'\\';
      i += 2;
    } else if (rest.starts_with("\\X2\\") || rest.starts_with("\\X4\\")) {
      const std::size_t digits = rest[2] == '2' ? 4 : 8;
      i += 4;
      while (!body.substr(i).starts_with("\\X0\\")) {
        if (i >= body.size()) throw StepError("\\X2\\ or \\X4\\ escape without \\X0\\");
        const unsigned long unit = ReadHex(body, i, digits);
        i += digits;
        // Surrogate halves pass through as they are, so a pair written as two groups forms one
        // character; AppendCodePoint would reject either half alone.
        if (digits == 4 && unit >= 0xD800 && unit <= 0xDFFF) {
          out += static_cast<wchar_t>(unit);  // a surrogate half, paired by the next group
        } else {
          AppendCodePoint(out, unit);
        }
      }
      i += 4;
    } else if (rest.starts_with("\\X\\")) {
      AppendCodePoint(out, ReadHex(body, i + 3, 2));
      i += 5;
    } else if (rest.starts_with("\\S\\") && rest.size() >= 4) {
      // The character after \S\ is written like any other: a quote doubled.
      const bool quote = rest.starts_with("\\S\\''");
      if (rest[3] == '\'' && !quote) throw StepError("single quote inside string");
      // \S\A gives 0x41 + 128 = 0xC1.
      out += static_cast<wchar_t>(static_cast<unsigned char>(rest[3]) + 128);
      i += quote ? 5 : 4;
    } else if (rest.size() >= 4 && rest[1] == 'P' && rest[3] == '\\') {
      i += 4;  // code page switch: characters stay read as ISO 8859-1
    } else {
      out += L'\\';  // starts no escape: an ordinary character
      ++i;
    }
  }
}

}  // namespace

// body is the text between the quotes, with its quotes still doubled.
std::wstring DecodeStepString(std::string_view body) {
  std::wstring out;
  DecodeInto(body, out);
  return out;
}

// Reads STEP text from a position: the whole file (checking its syntax and
// noting where each instance stands), or the values of one instance.
class StepParser {
 public:
  // pos and line let Read restart at a record, so that its errors report the file's real line.
  StepParser(std::string_view text, std::size_t pos, int line) : text_(text), pos_(pos), line_(line) {}

  void ParseFile(StepFile& file) {
    // Offsets are stored in StepRecord as uint32, hence the size limit.
    if (text_.size() > UINT32_MAX) Fail("the file is larger than 4 GB");
    if (text_.starts_with("\xEF\xBB\xBF")) pos_ = 3;  // UTF-8 byte-order mark
    SkipBlanks();
    if (Word() != "ISO-10303-21") Fail("the file does not start with ISO-10303-21;");
    Expect(';');
    enum class Section { None, Header, Data } section = Section::None;
    bool ended = false;
    while (!ended) {
      SkipBlanks();
      if (AtEnd()) Fail("the file ends before END-ISO-10303-21;");
      if (Peek() == '#') {
        if (section != Section::Data) Fail("an entity instance outside the DATA section");
        ScanInstance(file);
        continue;
      }
      const std::string word(Word());
      if (word.empty()) Fail(std::string("unexpected character '") + Peek() + "'");
      if (word == "HEADER") {
        section = Section::Header;
        Expect(';');
      } else if (word == "DATA") {
        section = Section::Data;
        SkipBlanks();
        // DATA(...) parameters are checked by SkipList but not kept.
        if (Peek() == '(') SkipList();  // DATA(...) parameters of a second edition file
        Expect(';');
      } else if (word == "ENDSEC") {
        section = Section::None;
        Expect(';');
      } else if (word == "END-ISO-10303-21") {
        Expect(';');
        ended = true;
      } else if (section == Section::Header) {
        SkipBlanks();
        // The copy starts at the '(' before SkipList consumes it, so FILE_SCHEMA can be read again
        // with its values; other header entries are only checked.
        StepParser values(text_, pos_, line_);
        SkipList();
        Expect(';');
        if (word == "FILE_SCHEMA") ReadSchemas(values.ParseList(1), file);
      } else {
        Fail("unexpected word " + word);
      }
    }
    IndexById(file);
  }

  // The record must come from this file, whose syntax ParseFile has already checked. A complex
  // instance (A(..)B(..)) becomes one Typed argument per part, each with its name and items. A
  // simple instance skips its name and uses its list items as the arguments.
  StepInstance ReadInstance(const StepFile& file, const StepRecord& record) {
    current_ = record.Id;
    StepInstance instance;
    instance.Id = record.Id;
    instance.Line = static_cast<int>(record.Line);
    instance.Entity = file.EntityOf(record);
    SkipBlanks();
    if (Peek() == '(') {
      Advance();
      SkipBlanks();
      while (!AtEnd() && Peek() != ')') {
        StepValue part;
        part.Type = StepValue::Kind::Typed;
        part.Name = Word();
        part.Items = ParseList(1).Items;
        instance.Args.push_back(std::move(part));
        SkipBlanks();
      }
    } else {
      Word();
      instance.Args = ParseList(1).Items;
    }
    return instance;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    std::string where = "line " + std::to_string(line_);
    // current_ is 0 outside an instance, so the message is then only "line N: ...".
    if (current_) where += " (#" + std::to_string(current_) + ")";
    throw StepError(where + ": " + what);
  }

  bool AtEnd() const { return pos_ >= text_.size(); }
  char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }

  void Advance() {
    // Every move goes through Advance, which keeps line_ equal to the line of pos_.
    if (text_[pos_] == '\n') ++line_;
    ++pos_;
  }

  void SkipBlanks() {
    while (!AtEnd()) {
      const char c = Peek();
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        Advance();
      } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '*') {
        const int start = line_;
        // An unterminated comment is reported at the line where it starts, not at the end of the
        // file.
        const std::size_t close = text_.find("*/", pos_ + 2);
        if (close == std::string_view::npos) {
          line_ = start;
          Fail("comment without its end");
        }
        while (pos_ < close + 2) Advance();
      } else {
        break;
      }
    }
  }

  void Expect(char c) {
    SkipBlanks();
    if (Peek() != c) {
      if (AtEnd()) Fail(std::string("the file ends where '") + c + "' was expected");
      Fail(std::string("expected '") + c + "', found '" + Peek() + "'");
    }
    Advance();
  }

  // A keyword or entity name (letters, digits, '_' and '-'), in upper case;
  // empty when none stands here. Valid until the next call.
  const std::string& Word() {
    SkipBlanks();
    word_.clear();
    while (!AtEnd() && (std::isalnum(static_cast<unsigned char>(Peek())) || Peek() == '_' || Peek() == '-')) {
      word_ += static_cast<char>(std::toupper(static_cast<unsigned char>(Peek())));
      Advance();
    }
    return word_;
  }

  std::uint64_t InstanceNumber() {
    Advance();  // '#'
    std::uint64_t id = 0;
    bool any = false;
    while (!AtEnd() && std::isdigit(static_cast<unsigned char>(Peek()))) {
      // The bound guarantees that id * 10 + 9 still fits in 64 bits.
      if (id > (UINT64_MAX - 9) / 10) Fail("instance number too large");
      id = id * 10 + static_cast<std::uint64_t>(Peek() - '0');
      Advance();
      any = true;
    }
    if (!any) Fail("'#' without an instance number");
    return id;
  }

  // Each distinct name is stored once per file, and records hold its index. entityIndex_ lives
  // only in the parser that runs ParseFile.
  std::uint32_t Intern(StepFile& file, const std::string& name) {
    const auto found = entityIndex_.find(name);
    if (found != entityIndex_.end()) return found->second;
    const auto index = static_cast<std::uint32_t>(file.entities_.size());
    file.entities_.push_back(name);
    entityIndex_.emplace(name, index);
    return index;
  }

  // "#n=NAME(...);" or "#n=(A(...)B(...));": checks it and notes where it stands.
  void ScanInstance(StepFile& file) {
    // Reset so that an error in the number itself names no instance.
    current_ = 0;
    StepRecord record;
    record.Line = static_cast<std::uint32_t>(line_);
    record.Id = InstanceNumber();
    current_ = record.Id;
    Expect('=');
    SkipBlanks();
    // Begin is the offset of the entity name, or of '(' for a complex instance. End stops before
    // ';'. Line is the line of the '#'.
    record.Begin = static_cast<std::uint32_t>(pos_);
    if (Peek() == '(') {
      // A complex instance has the empty name.
      record.Entity = Intern(file, "");
      Advance();
      SkipBlanks();
      while (Peek() != ')') {
        if (AtEnd()) Fail("the file ends inside a complex instance");
        if (Word().empty()) Fail("expected an entity name in a complex instance");
        SkipList();
        SkipBlanks();
      }
      Advance();
    } else {
      if (Word().empty()) Fail("expected an entity name after '='");
      record.Entity = Intern(file, word_);
      SkipList();
    }
    SkipBlanks();
    record.End = static_cast<std::uint32_t>(pos_);
    Expect(';');
    file.records_.push_back(record);
    current_ = 0;
  }

  void Nest(int& depth) {
    // Depth counts open lists and typed values together, for SkipList.
    if (++depth > kStepMaxDepth) Fail("values nested deeper than " + std::to_string(kStepMaxDepth) + " levels");
  }

  // Checks one parenthesized list of values (nested lists and typed values
  // within) without keeping anything; iterative, so depth costs no stack.
  void SkipList() {
    Expect('(');
    int depth = 1;
    enum class Next { ValueOrClose, Value, SeparatorOrClose } next = Next::ValueOrClose;
    while (depth > 0) {
      SkipBlanks();
      if (AtEnd()) {
        Fail(next == Next::SeparatorOrClose ? "the file ends inside a list of values"
                                            : "the file ends where a value was expected");
      }
      const char c = Peek();
      if (next == Next::SeparatorOrClose || (next == Next::ValueOrClose && c == ')')) {
        if (c == ')') {
          Advance();
          --depth;
          next = Next::SeparatorOrClose;
        } else if (c == ',') {
          Advance();
          next = Next::Value;
        } else {
          Fail(std::string("expected ',' or ')', found '") + c + "'");
        }
      } else if (c == '(') {
        Nest(depth);
        Advance();
        next = Next::ValueOrClose;
      } else if (std::isalpha(static_cast<unsigned char>(c))) {
        Word();
        Expect('(');
        Nest(depth);
        next = Next::ValueOrClose;
      } else {
        SimpleValue(nullptr);
        next = Next::SeparatorOrClose;
      }
    }
  }

  StepValue ParseList(int depth) {
    // The recursion follows the nesting of the text, so this limit also bounds the stack used
    // here.
    if (depth > kStepMaxDepth) Fail("values nested deeper than " + std::to_string(kStepMaxDepth) + " levels");
    Expect('(');
    StepValue list;
    list.Type = StepValue::Kind::List;
    SkipBlanks();
    if (Peek() == ')') {
      Advance();
      return list;
    }
    for (;;) {
      list.Items.push_back(ParseValue(depth));
      SkipBlanks();
      if (Peek() == ',') {
        Advance();
        continue;
      }
      if (Peek() == ')') {
        Advance();
        return list;
      }
      if (AtEnd()) Fail("the file ends inside a list of values");
      Fail(std::string("expected ',' or ')', found '") + Peek() + "'");
    }
  }

  StepValue ParseValue(int depth) {
    SkipBlanks();
    const char c = Peek();
    // A nested list costs one level. A typed value such as IFCLABEL('x') gives Typed with Name
    // IFCLABEL and Items ['x'], one level deeper.
    if (c == '(') return ParseList(depth + 1);
    StepValue value;
    if (std::isalpha(static_cast<unsigned char>(c))) {
      value.Type = StepValue::Kind::Typed;
      value.Name = Word();
      value.Items = ParseList(depth + 1).Items;
    } else {
      SimpleValue(&value);
    }
    return value;
  }

  // A value that is no list: $, *, #n, a string, a binary, an enumeration
  // or a number. Fills value when given, else only checks the syntax.
  void SimpleValue(StepValue* value) {
    const char c = Peek();
    if (c == '$') {
      Advance();
    } else if (c == '*') {
      Advance();
      if (value) value->Type = StepValue::Kind::Derived;
    } else if (c == '#') {
      const std::uint64_t id = InstanceNumber();
      if (value) {
        value->Type = StepValue::Kind::Reference;
        value->Reference = id;
      }
    } else if (c == '\'') {
      String(value);
    } else if (c == '"') {
      Advance();
      const std::size_t start = pos_;
      while (!AtEnd() && Peek() != '"') {
        if (HexDigit(Peek()) < 0) Fail("bad digit in binary value");
        Advance();
      }
      if (AtEnd()) Fail("binary value without its closing '\"'");
      if (value) {
        value->Type = StepValue::Kind::Binary;
        value->Name = text_.substr(start, pos_ - start);
      }
      Advance();
    } else if (c == '.') {
      Advance();
      if (value) value->Type = StepValue::Kind::Enum;
      while (!AtEnd() && Peek() != '.') {
        const char e = Peek();
        if (!std::isalnum(static_cast<unsigned char>(e)) && e != '_') Fail("bad character in enumeration value");
        if (value) value->Name += static_cast<char>(std::toupper(static_cast<unsigned char>(e)));
        Advance();
      }
      if (AtEnd()) Fail("enumeration value without its closing '.'");
      Advance();
    } else if (c == '+' || c == '-' || std::isdigit(static_cast<unsigned char>(c))) {
      Number(value);
    } else if (AtEnd()) {
      Fail("the file ends where a value was expected");
    } else {
      Fail(std::string("unexpected character '") + c + "' in a value");
    }
  }

  // Any '.' or exponent makes the number real. strtod or strtoll must consume the whole token:
  // "1.2.3" and "1E" both fail. An integer also fills Real with the same value.
  void Number(StepValue* value) {
    const std::size_t start = pos_;
    if (Peek() == '+' || Peek() == '-') Advance();
    bool real = false;
    while (!AtEnd()) {
      const char c = Peek();
      if (std::isdigit(static_cast<unsigned char>(c))) {
        Advance();
      } else if (c == '.' || c == 'E' || c == 'e') {
        real = true;
        Advance();
        if ((c == 'E' || c == 'e') && (Peek() == '+' || Peek() == '-')) Advance();
      } else {
        break;
      }
    }
    number_.assign(text_.substr(start, pos_ - start));
    char* end = nullptr;
    StepValue scratch;
    // scratch lets the check-only path share the conversion and its validation.
    StepValue& out = value ? *value : scratch;
    if (real) {
      out.Type = StepValue::Kind::Real;
      out.Real = std::strtod(number_.c_str(), &end);
    } else {
      out.Type = StepValue::Kind::Integer;
      out.Integer = std::strtoll(number_.c_str(), &end, 10);
      out.Real = static_cast<double>(out.Integer);
    }
    if (end != number_.c_str() + number_.size()) Fail("bad number " + number_);
  }

  // The end is found by stepping over doubled quotes, then the body is decoded, so 'it''s' gives
  // it's. When only checking, the result goes to decoded_. Decoding errors are reported at the
  // line where the string starts.
  void String(StepValue* value) {
    const int start = line_;
    Advance();  // opening quote
    const std::size_t begin = pos_;
    for (;;) {
      if (AtEnd()) {
        line_ = start;
        Fail("string without its closing quote");
      }
      if (Peek() == '\'') {
        if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '\'') {
          Advance();
          Advance();
          continue;
        }
        break;
      }
      Advance();
    }
    const std::string_view body = text_.substr(begin, pos_ - begin);
    Advance();  // closing quote
    std::wstring& out = value ? value->Text : decoded_;
    out.clear();
    try {
      DecodeInto(body, out);
    } catch (const StepError& error) {
      line_ = start;
      Fail(error.what());
    }
    if (value) value->Type = StepValue::Kind::String;
  }

  // FILE_SCHEMA(('IFC4')) arrives as a list whose first item is the list of names. Non-string
  // entries are skipped, and non-ASCII characters become '?'.
  void ReadSchemas(const StepValue& args, StepFile& file) {
    if (args.Items.empty()) return;
    for (const StepValue& schema : args.Items[0].Items) {
      if (schema.Type != StepValue::Kind::String) continue;
      std::string name;
      for (wchar_t c : schema.Text) name += c < 0x80 ? static_cast<char>(c) : '?';
      file.Schemas.push_back(std::move(name));
    }
  }

  // Records stay in file order; a look-up index is made only when the file
  // does not number its instances in ascending order.
  void IndexById(StepFile& file) {
    const auto& records = file.records_;
    bool ascending = true;
    // The check is strict, so equal neighbouring ids also lead to the index and its duplicate
    // check.
    for (std::size_t i = 1; i < records.size() && ascending; ++i) ascending = records[i - 1].Id < records[i].Id;
    if (ascending) return;
    auto& byId = file.byId_;
    byId.resize(records.size());
    for (std::size_t i = 0; i < byId.size(); ++i) byId[i] = static_cast<std::uint32_t>(i);
    // stable_sort keeps file order among equal ids, so the duplicate reported is the later
    // definition, at its own line.
    std::stable_sort(byId.begin(), byId.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return records[a].Id < records[b].Id; });
    for (std::size_t i = 1; i < byId.size(); ++i) {
      const StepRecord& again = records[byId[i]];
      if (again.Id != records[byId[i - 1]].Id) continue;
      line_ = static_cast<int>(again.Line);
      current_ = again.Id;
      Fail("instance #" + std::to_string(again.Id) + " defined twice");
    }
  }

  // text_ views StepFile::text_ for both ParseFile and Read.
  std::string_view text_;
  std::size_t pos_ = 0;
  int line_ = 1;
  std::uint64_t current_ = 0;
  std::string word_;
  std::string number_;
  std::wstring decoded_;
  std::unordered_map<std::string, std::uint32_t> entityIndex_;
};

// With byId_ empty, the records are known to be in ascending id order and are searched directly;
// otherwise the search goes through byId_. An empty file finds nothing.
const StepRecord* StepFile::FindRecord(std::uint64_t id) const {
  if (byId_.empty()) {
    const auto it = std::lower_bound(records_.begin(), records_.end(), id,
                                     [](const StepRecord& r, std::uint64_t wanted) { return r.Id < wanted; });
    return it != records_.end() && it->Id == id ? &*it : nullptr;
  }
  const auto it = std::lower_bound(byId_.begin(), byId_.end(), id,
                                   [&](std::uint32_t r, std::uint64_t wanted) { return records_[r].Id < wanted; });
  return it != byId_.end() && records_[*it].Id == id ? &records_[*it] : nullptr;
}

// Parses the instance again on every call; nothing is cached.
std::optional<StepInstance> StepFile::Find(std::uint64_t id) const {
  const StepRecord* record = FindRecord(id);
  if (!record) return std::nullopt;
  return Read(*record);
}

StepInstance StepFile::Read(const StepRecord& record) const {
  return StepParser(text_, record.Begin, static_cast<int>(record.Line)).ReadInstance(*this, record);
}

// The text is moved into the file before parsing so that the parser's view points into the file's
// own string. Records keep offsets, not views.
StepFile ParseStepFile(std::string text) {
  StepFile file;
  file.text_ = std::move(text);
  StepParser(file.text_, 0, 1).ParseFile(file);
  return file;
}

}  // namespace devhost
