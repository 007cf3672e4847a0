/*
 * Implements the ring's three operations on its one packed state word: Publish fills the free
 * entry, then sets it as newest and bumps the sequence; Acquire marks the newest as held; Release
 * clears the hold. Each update is a compare-and-swap loop that keeps the other side's field as it
 * was last loaded.
 */
#include "camera/FrameRing.h"

#include <cstring>
#include <new>

namespace frames {

TFrameRing::~TFrameRing() {
  for (int i = Entries - 1; i >= 0; --i) {
    entries_[i].Data.reset();
    entries_[i].Size = 0;
  }
}

bool TFrameRing::Publish(const std::uint8_t* data, std::int64_t size) noexcept {
  if (!data || size <= 0 || size > MaxFrameBytes) return false;
  std::uint32_t s = state_.load(std::memory_order_acquire);
  // Example: newest 1, reader 2 gives i = 2, which is held, so i becomes 0; with no reader (3) the
  // entry after the newest is taken.
  std::uint32_t i = (NewestOf(s) + 1) % Entries;
  if (i == ReaderOf(s)) i = (i + 1) % Entries;
  TEntry& entry = entries_[i];
  if (entry.Size != size) {
    entry.Data.reset();
    entry.Size = 0;
    entry.Data.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(size)]);
    if (!entry.Data) return false;
    entry.Size = static_cast<int>(size);
  }
  std::memcpy(entry.Data.get(), data, static_cast<std::size_t>(size));
  // A failed exchange reloads s, so a hold or release made in the meantime is kept; i stays the
  // same, and the 28-bit sequence wraps.
  while (!state_.compare_exchange_weak(s, Pack(i, ReaderOf(s), SequenceOf(s) + 1), std::memory_order_acq_rel,
                                       std::memory_order_acquire)) {
  }
  return true;
}

TFrameRing::TView TFrameRing::Acquire() noexcept {
  // Nested holds return the cached view without touching the state word.
  if (holds_++ > 0) return held_;
  std::uint32_t s = state_.load(std::memory_order_acquire);
  while (!state_.compare_exchange_weak(s, Pack(NewestOf(s), NewestOf(s), SequenceOf(s)), std::memory_order_acq_rel,
                                       std::memory_order_acquire)) {
  }
  const TEntry& entry = entries_[NewestOf(s)];
  held_.Data = entry.Data.get();
  held_.Size = entry.Size;
  held_.Index = static_cast<int>(NewestOf(s));
  held_.Sequence = SequenceOf(s);
  return held_;
}

void TFrameRing::Release() noexcept {
  // A Release without a hold does nothing.
  if (holds_ == 0 || --holds_ > 0) return;
  std::uint32_t s = state_.load(std::memory_order_acquire);
  while (!state_.compare_exchange_weak(s, Pack(NewestOf(s), NoReader, SequenceOf(s)), std::memory_order_acq_rel,
                                       std::memory_order_acquire)) {
  }
  held_ = TView{};
}

int TFrameRing::NewestIndex() const noexcept {
  return static_cast<int>(NewestOf(state_.load(std::memory_order_acquire)));
}

std::uint32_t TFrameRing::Sequence() const noexcept { return SequenceOf(state_.load(std::memory_order_acquire)); }

}  // namespace frames
