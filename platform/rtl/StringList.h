#pragma once
// An ordered list of texts (unsorted, duplicates kept), with the whole list
// readable as one text of lines.

#include <vector>

#include "rtl/UnicodeString.h"

class TStringList {
 public:
  int Add(const UnicodeString& line);
  void Insert(int index, const UnicodeString& line);
  void Delete(int index);
  void Clear() { lines_.clear(); }
  int Count() const { return static_cast<int>(lines_.size()); }
  // Raises when index is outside 0..Count()-1.
  const UnicodeString& operator[](int index) const;
  UnicodeString& operator[](int index);
  // The first line equal to text (exact comparison), or -1.
  int IndexOf(const UnicodeString& text) const;
  // Every line followed by CR LF; "" for an empty list.
  UnicodeString Text() const;
  // Replaces the list with the lines of text (split at CR LF, LF or CR).
  void SetText(const UnicodeString& text);

  auto begin() const { return lines_.begin(); }
  auto end() const { return lines_.end(); }

 private:
  std::vector<UnicodeString> lines_;
};
