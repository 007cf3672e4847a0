/*
 * Keeps the lines in a vector and checks every indexed access with CheckIndex, which raises
 * Exception for an index outside 0..Count()-1. Text joins the lines with CR LF, and SetText splits
 * such a text back into the same lines.
 */
#include "rtl/StringList.h"

#include "rtl/Exceptions.h"

namespace {

void CheckIndex(int index, int count) {
  if (index < 0 || index >= count)
    throw Exception(L"List index out of bounds (" + std::to_wstring(index) + L")");
}

}  // namespace

int TStringList::Add(const UnicodeString& line) {
  lines_.push_back(line);
  return Count() - 1;
}

void TStringList::Insert(int index, const UnicodeString& line) {
  // Insert also accepts index == Count(), which appends; any other index must name an existing
  // line.
  if (index != Count()) CheckIndex(index, Count());
  lines_.insert(lines_.begin() + index, line);
}

void TStringList::Delete(int index) {
  CheckIndex(index, Count());
  lines_.erase(lines_.begin() + index);
}

const UnicodeString& TStringList::operator[](int index) const {
  CheckIndex(index, Count());
  return lines_[static_cast<size_t>(index)];
}

UnicodeString& TStringList::operator[](int index) {
  CheckIndex(index, Count());
  return lines_[static_cast<size_t>(index)];
}

int TStringList::IndexOf(const UnicodeString& text) const {
  for (int i = 0; i < Count(); ++i)
    if (lines_[static_cast<size_t>(i)] == text) return i;
  return -1;
}

UnicodeString TStringList::Text() const {
  UnicodeString text;
  for (const auto& line : lines_) text += line + L"\r\n";
  return text;
}

void TStringList::SetText(const UnicodeString& text) {
  lines_.clear();
  size_t start = 0;
  // A trailing separator leaves no empty last line, so Text() round-trips: "a\r\n" gives ["a"],
  // while "a\r\n\r\nb" gives ["a", "", "b"].
  while (start < text.size()) {
    const size_t end = text.find_first_of(L"\r\n", start);
    if (end == UnicodeString::npos) {
      lines_.push_back(text.substr(start));
      break;
    }
    lines_.push_back(text.substr(start, end - start));
    // Only CR followed by LF is taken as one separator. A lone CR or LF is one separator by
    // itself, so "a\n\rb" gives ["a", "", "b"].
    start = end + ((text[end] == L'\r' && end + 1 < text.size() && text[end + 1] == L'\n') ? 2 : 1);
  }
}
