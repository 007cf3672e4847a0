/*
 * Parses filter text with a small reader that moves one position through the text. All reads a
 * condition and requires the keyword "and" before each further one, while Condition reads a name,
 * an equals sign and a value. Any unexpected character throws EDatabaseError quoting the whole
 * filter, and blank text gives no conditions.
 */
#include "data/FilterText.h"

#include <cwchar>
#include <cwctype>

#include "data/DataErrors.h"

namespace {

class Reader {
 public:
  explicit Reader(const UnicodeString& text) : text_(text) {}

  std::vector<TFilterCondition> All() {
    std::vector<TFilterCondition> conditions;
    SkipBlanks();
    if (AtEnd()) return conditions;
    while (true) {
      conditions.push_back(Condition());
      SkipBlanks();
      if (AtEnd()) break;
      if (!Keyword(L"and")) Fail();
    }
    return conditions;
  }

 private:
  bool AtEnd() const { return pos_ >= text_.size(); }
  void SkipBlanks() {
    while (!AtEnd() && std::iswspace(text_[pos_])) ++pos_;
  }
  [[noreturn]] void Fail() const { throw EDatabaseError(L"Invalid filter text: " + text_); }

  static bool IsNameChar(wchar_t c) { return std::iswalnum(c) || c == L'_'; }

  // The text is lowered one character at a time and compared with word, so word must be given in
  // lower case.
  bool Keyword(const wchar_t* word) {
    const size_t length = std::wcslen(word);
    if (pos_ + length > text_.size()) return false;
    for (size_t i = 0; i < length; ++i)
      if (std::towlower(text_[pos_ + i]) != word[i]) return false;
    // The word must not run on into a name character, so "andy" is not read as the keyword "and".
    if (pos_ + length < text_.size() && IsNameChar(text_[pos_ + length])) return false;
    pos_ += length;
    return true;
  }

  TFilterCondition Condition() {
    TFilterCondition condition;
    SkipBlanks();
    const size_t start = pos_;
    while (!AtEnd() && IsNameChar(text_[pos_])) ++pos_;
    if (pos_ == start) Fail();
    condition.Column = text_.substr(start, pos_ - start);
    SkipBlanks();
    if (AtEnd() || text_[pos_] != L'=') Fail();
    ++pos_;
    SkipBlanks();
    condition.Value = Value();
    return condition;
  }

  TFieldValue Value() {
    if (AtEnd()) Fail();
    if (text_[pos_] == L'\'') {
      UnicodeString value;
      ++pos_;
      while (true) {
        if (AtEnd()) Fail();
        const wchar_t c = text_[pos_++];
        if (c == L'\'') {
          // A doubled quote inside a quoted value stands for one quote: 'it''s' yields it's. A
          // single quote ends the value.
          if (!AtEnd() && text_[pos_] == L'\'') {
            value += L'\'';
            ++pos_;
            continue;
          }
          break;
        }
        value += c;
      }
      return value;
    }
    // An unquoted value runs to the next blank. "12" is read whole by wcstoll and gives an
    // integer, "1.5" stops wcstoll early and gives a real, and "5x" fails both.
    const size_t start = pos_;
    while (!AtEnd() && !std::iswspace(text_[pos_])) ++pos_;
    const UnicodeString number = text_.substr(start, pos_ - start);
    wchar_t* end = nullptr;
    const long long whole = std::wcstoll(number.c_str(), &end, 10);
    if (!number.empty() && end == number.c_str() + number.size()) return std::int64_t{whole};
    const double real = std::wcstod(number.c_str(), &end);
    if (!number.empty() && end == number.c_str() + number.size()) return real;
    Fail();
  }

  // This is a reference to the caller's text, so a Reader must not outlive the string it was built
  // on; ParseFilterText uses it within one expression.
  const UnicodeString& text_;
  size_t pos_ = 0;
};

}  // namespace

std::vector<TFilterCondition> ParseFilterText(const UnicodeString& filter) { return Reader(filter).All(); }
