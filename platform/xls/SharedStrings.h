#pragma once
// The distinct texts of a sheet, each with its index in order of first use
// (the shared string table of a workbook). Holds views: the texts must
// outlive the table.

#include <cstdint>
#include <string_view>
#include <vector>

class TSharedStrings {
 public:
  // The index of text, added at the end when it is new.
  std::uint32_t Add(std::wstring_view text);
  std::uint32_t Count() const { return static_cast<std::uint32_t>(texts_.size()); }
  const std::vector<std::wstring_view>& Texts() const { return texts_; }

 private:
  void Grow();

  // Open addressing with linear probing; a slot holds the text's hash (so
  // that most probes look at nothing else) and its index + 1 (0: free).
  struct Slot {
    std::uint32_t Hash;
    std::uint32_t Entry;
  };
  std::vector<std::wstring_view> texts_;
  std::vector<Slot> slots_;
};
