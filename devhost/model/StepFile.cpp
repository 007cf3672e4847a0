#include "devhost/model/StepFile.h"

#include <cctype>
#include <cstdlib>

namespace devhost {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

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

}  // namespace

std::wstring DecodeStepString(std::string_view body) {
  std::wstring out;
  std::size_t i = 0;
  while (i < body.size()) {
    const char c = body[i];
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
    } else if (rest.starts_with("\\S\\")) {
      if (rest.size() < 4) throw StepError("\\S\\ escape without its character");
      out += static_cast<wchar_t>(static_cast<unsigned char>(rest[3]) + 128);
      i += 4;
    } else if (rest.size() >= 4 && rest[1] == 'P' && rest[3] == '\\') {
      i += 4;  // code page switch: characters stay read as ISO 8859-1
    } else {
      throw StepError("unknown escape in string");
    }
  }
  return out;
}

const StepInstance* StepFile::Find(std::uint64_t id) const {
  const auto it = Instances.find(id);
  return it == Instances.end() ? nullptr : &it->second;
}

namespace {

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  StepFile Parse() {
    SkipBlanks();
    if (!TakeKeyword("ISO-10303-21")) Fail("the file does not start with ISO-10303-21;");
    Expect(';');
    enum class Section { None, Header, Data } section = Section::None;
    bool ended = false;
    while (!ended) {
      SkipBlanks();
      if (AtEnd()) Fail("the file ends before END-ISO-10303-21;");
      if (Peek() == '#') {
        if (section != Section::Data) Fail("an entity instance outside the DATA section");
        ParseInstance();
        continue;
      }
      const std::string word = Keyword();
      if (word.empty()) Fail(std::string("unexpected character '") + Peek() + "'");
      if (word == "HEADER") {
        section = Section::Header;
        Expect(';');
      } else if (word == "DATA") {
        section = Section::Data;
        SkipBlanks();
        if (Peek() == '(') ParseList();  // DATA(...) parameters of a second edition file
        Expect(';');
      } else if (word == "ENDSEC") {
        section = Section::None;
        Expect(';');
      } else if (word == "END-ISO-10303-21") {
        Expect(';');
        ended = true;
      } else if (section == Section::Header) {
        StepValue args = ParseList();
        Expect(';');
        if (word == "FILE_SCHEMA" && !args.Items.empty()) {
          for (const StepValue& schema : args.Items[0].Items) {
            if (schema.Type == StepValue::Kind::String) schemas_.push_back(Narrow(schema.Text));
          }
        }
      } else {
        Fail("unexpected word " + word);
      }
    }
    StepFile file;
    file.Schemas = std::move(schemas_);
    file.Instances = std::move(instances_);
    file.Order = std::move(order_);
    return file;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    std::string where = "line " + std::to_string(line_);
    if (current_) where += " (#" + std::to_string(current_) + ")";
    throw StepError(where + ": " + what);
  }

  bool AtEnd() const { return pos_ >= text_.size(); }
  char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }

  void Advance() {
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
        Advance();
        Advance();
        while (!AtEnd() && !(Peek() == '*' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/')) Advance();
        if (AtEnd()) {
          line_ = start;
          Fail("comment without its end");
        }
        Advance();
        Advance();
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

  // A keyword or entity name: letters, digits, '_' and '-'.
  std::string Keyword() {
    SkipBlanks();
    std::string word;
    while (!AtEnd() && (std::isalnum(static_cast<unsigned char>(Peek())) || Peek() == '_' || Peek() == '-')) {
      word += static_cast<char>(std::toupper(static_cast<unsigned char>(Peek())));
      Advance();
    }
    return word;
  }

  bool TakeKeyword(std::string_view keyword) {
    const std::size_t saved = pos_;
    if (Keyword() == keyword) return true;
    pos_ = saved;
    return false;
  }

  std::uint64_t InstanceNumber() {
    Advance();  // '#'
    std::uint64_t id = 0;
    bool any = false;
    while (!AtEnd() && std::isdigit(static_cast<unsigned char>(Peek()))) {
      if (id > (UINT64_MAX - 9) / 10) Fail("instance number too large");
      id = id * 10 + static_cast<std::uint64_t>(Peek() - '0');
      Advance();
      any = true;
    }
    if (!any) Fail("'#' without an instance number");
    return id;
  }

  void ParseInstance() {
    current_ = 0;
    const int line = line_;
    const std::uint64_t id = InstanceNumber();
    current_ = id;
    Expect('=');
    StepInstance instance;
    instance.Id = id;
    instance.Line = line;
    SkipBlanks();
    if (Peek() == '(') {
      // Complex instance: a list of NAME(args) parts.
      Advance();
      SkipBlanks();
      while (Peek() != ')') {
        if (AtEnd()) Fail("the file ends inside a complex instance");
        StepValue part;
        part.Type = StepValue::Kind::Typed;
        part.Name = Keyword();
        if (part.Name.empty()) Fail("expected an entity name in a complex instance");
        part.Items = ParseList().Items;
        instance.Args.push_back(std::move(part));
        SkipBlanks();
      }
      Advance();
    } else {
      instance.Entity = Keyword();
      if (instance.Entity.empty()) Fail("expected an entity name after '='");
      instance.Args = ParseList().Items;
    }
    Expect(';');
    if (instances_.contains(id)) Fail("instance #" + std::to_string(id) + " defined twice");
    order_.push_back(id);
    instances_.emplace(id, std::move(instance));
    current_ = 0;
  }

  StepValue ParseList() {
    Expect('(');
    StepValue list;
    list.Type = StepValue::Kind::List;
    SkipBlanks();
    if (Peek() == ')') {
      Advance();
      return list;
    }
    for (;;) {
      list.Items.push_back(ParseValue());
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

  StepValue ParseValue() {
    SkipBlanks();
    StepValue value;
    const char c = Peek();
    if (c == '$') {
      Advance();
    } else if (c == '*') {
      Advance();
      value.Type = StepValue::Kind::Derived;
    } else if (c == '#') {
      value.Type = StepValue::Kind::Reference;
      value.Reference = InstanceNumber();
    } else if (c == '\'') {
      value.Type = StepValue::Kind::String;
      value.Text = ParseString();
    } else if (c == '"') {
      value.Type = StepValue::Kind::Binary;
      Advance();
      while (!AtEnd() && Peek() != '"') {
        if (HexDigit(Peek()) < 0) Fail("bad digit in binary value");
        value.Name += Peek();
        Advance();
      }
      if (AtEnd()) Fail("binary value without its closing '\"'");
      Advance();
    } else if (c == '.') {
      value.Type = StepValue::Kind::Enum;
      Advance();
      while (!AtEnd() && Peek() != '.') {
        const char e = Peek();
        if (!std::isalnum(static_cast<unsigned char>(e)) && e != '_') Fail("bad character in enumeration value");
        value.Name += static_cast<char>(std::toupper(static_cast<unsigned char>(e)));
        Advance();
      }
      if (AtEnd()) Fail("enumeration value without its closing '.'");
      Advance();
    } else if (c == '(') {
      value = ParseList();
    } else if (c == '+' || c == '-' || std::isdigit(static_cast<unsigned char>(c))) {
      ParseNumber(value);
    } else if (std::isalpha(static_cast<unsigned char>(c))) {
      value.Type = StepValue::Kind::Typed;
      value.Name = Keyword();
      value.Items = ParseList().Items;
    } else if (AtEnd()) {
      Fail("the file ends where a value was expected");
    } else {
      Fail(std::string("unexpected character '") + c + "' in a value");
    }
    return value;
  }

  void ParseNumber(StepValue& value) {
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
    const std::string number(text_.substr(start, pos_ - start));
    char* end = nullptr;
    if (real) {
      value.Type = StepValue::Kind::Real;
      value.Real = std::strtod(number.c_str(), &end);
    } else {
      value.Type = StepValue::Kind::Integer;
      value.Integer = std::strtoll(number.c_str(), &end, 10);
      value.Real = static_cast<double>(value.Integer);
    }
    if (end != number.c_str() + number.size()) Fail("bad number " + number);
  }

  std::wstring ParseString() {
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
    try {
      return DecodeStepString(body);
    } catch (const StepError& error) {
      line_ = start;
      Fail(error.what());
    }
  }

  static std::string Narrow(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  int line_ = 1;
  std::uint64_t current_ = 0;
  std::vector<std::string> schemas_;
  std::map<std::uint64_t, StepInstance> instances_;
  std::vector<std::uint64_t> order_;
};

}  // namespace

StepFile ParseStepFile(std::string_view text) { return Parser(text).Parse(); }

}  // namespace devhost
