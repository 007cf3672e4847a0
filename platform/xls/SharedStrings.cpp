/*
 * Interns texts in a table of slots. Add hashes a text, probes from hash & mask, and either
 * returns the index it finds or appends the view to texts_ and takes the free slot it reached.
 * Grow rebuilds the slots at double size from the hashes they store.
 */
#include "xls/SharedStrings.h"

#include <cstring>

namespace {

// Four UTF-16 units at a time, multiplied and folded.
std::uint32_t Hash(std::wstring_view text) {
  std::uint64_t hash = 0x9E3779B97F4A7C15ull ^ text.size();
  const wchar_t* p = text.data();
  size_t left = text.size();
  for (; left >= 4; left -= 4, p += 4) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
    hash ^= hash >> 29;
  }
  for (; left > 0; --left, ++p) hash = (hash ^ static_cast<std::uint64_t>(*p)) * 0xC4CEB9FE1A85EC53ull;
  // Folds the 64-bit state to the 32 bits a slot stores.
  hash ^= hash >> 32;
  return static_cast<std::uint32_t>(hash);
}

}  // namespace

std::uint32_t TSharedStrings::Add(std::wstring_view text) {
  // Kept at most three quarters full.
  if (4 * (texts_.size() + 1) > 3 * slots_.size()) Grow();
  const std::uint32_t hash = Hash(text);
  const size_t mask = slots_.size() - 1;
  for (size_t at = hash & mask;; at = (at + 1) & mask) {
    Slot& slot = slots_[at];
    if (slot.Entry == 0) {
      texts_.push_back(text);
      // Entry holds the index + 1 (Count() after the push), so that 0 can mark a free slot.
      slot = {hash, Count()};
      return Count() - 1;
    }
    // A duplicate text returns its first index and adds nothing.
    if (slot.Hash == hash && texts_[slot.Entry - 1] == text) return slot.Entry - 1;
  }
}

void TSharedStrings::Grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.empty() ? 4096 : 2 * old.size(), Slot{0, 0});
  // Sizes stay powers of two (4096, then doublings), so the mask wraps the probes.
  const size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.Entry == 0) continue;
    size_t at = slot.Hash & mask;
    while (slots_[at].Entry) at = (at + 1) & mask;
    slots_[at] = slot;
  }
}
