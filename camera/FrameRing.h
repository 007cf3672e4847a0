#pragma once
// The ring of three frame buffers between the capture graph's streaming
// thread (the only writer) and the window's thread (the only reader).
//
// Who may write which entry when: one atomic word holds the index of the
// newest entry, the index of the entry the reader holds (or none) and a
// frame sequence number. The writer fills the one entry that is neither
// the newest nor held; the reader can only take the newest, so the entry
// being filled is never read, and the entry being read is never filled,
// resized or freed. The writer publishes with release order after the
// bytes are complete; the reader takes the newest with acquire order. The
// writer never waits: a compare-and-swap that loses against the reader's
// hold or release is simply redone with the same entry.

#include <atomic>
#include <cstdint>
#include <memory>

namespace frames {

class TFrameRing {
 public:
  static constexpr int Entries = 3;
  // The largest frame accepted (bytes); bigger ones are refused.
  static constexpr std::int64_t MaxFrameBytes = std::int64_t{256} << 20;

  TFrameRing() = default;
  ~TFrameRing();
  TFrameRing(const TFrameRing&) = delete;
  TFrameRing& operator=(const TFrameRing&) = delete;

  // Streaming thread. Copies size bytes of data into the free entry (its
  // buffer made anew only when the size changes) and makes it the newest.
  // Refuses (false, nothing touched) a null pointer and a size that is
  // zero, negative or above MaxFrameBytes; false also when memory runs out.
  bool Publish(const std::uint8_t* data, std::int64_t size) noexcept;

  struct TView {
    const std::uint8_t* Data = nullptr;  // null: no frame in that entry yet
    int Size = 0;
    int Index = 0;
    std::uint32_t Sequence = 0;  // changes with every frame published
  };
  // Reader's thread. Holds the newest entry until Release; nested holds
  // keep the entry of the outermost one.
  TView Acquire() noexcept;
  void Release() noexcept;

  // The newest entry's index and the sequence number (any thread).
  int NewestIndex() const noexcept;
  std::uint32_t Sequence() const noexcept;
  // Size of an entry's buffer (0 = none), for diagnostics and tests.
  int EntrySize(int index) const noexcept { return entries_[index].Size; }

 private:
  struct TEntry {
    std::unique_ptr<std::uint8_t[]> Data;
    int Size = 0;
  };
  static constexpr std::uint32_t NoReader = 3;
  static std::uint32_t Pack(std::uint32_t newest, std::uint32_t reader, std::uint32_t sequence) {
    return newest | (reader << 2) | (sequence << 4);
  }
  static std::uint32_t NewestOf(std::uint32_t s) { return s & 3; }
  static std::uint32_t ReaderOf(std::uint32_t s) { return (s >> 2) & 3; }
  static std::uint32_t SequenceOf(std::uint32_t s) { return s >> 4; }

  std::atomic<std::uint32_t> state_{Pack(0, NoReader, 0)};
  TEntry entries_[Entries];
  // Reader's thread only.
  int holds_ = 0;
  TView held_;
};

}  // namespace frames
