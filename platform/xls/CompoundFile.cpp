/*
 * Lays out a one-stream compound file in the order it is written: the header placeholder, the
 * stream's sectors (or its mini stream), the mini FAT, one directory sector, the FAT, then the
 * DIFAT sectors. Append copies the stream's bytes into a 256 KiB buffer that Flush empties to the
 * output, and Put does the same for the tables, which streamSize_ does not count. Finish works out
 * every sector number from the stream's size alone. It writes the tables behind the data, flushes,
 * then seeks back and overwrites the 512-byte placeholder with the header.
 */
#include "xls/CompoundFile.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint32_t kSectorSize = 512;
constexpr std::uint32_t kMiniSectorSize = 64;
constexpr std::uint32_t kMiniStreamCutoff = 4096;
constexpr std::uint32_t kEntriesPerSector = kSectorSize / 4;
constexpr std::uint32_t kHeaderDifatEntries = 109;
constexpr std::uint32_t kDifatEntriesPerSector = kEntriesPerSector - 1;  // the last one chains

constexpr std::uint32_t kDifSect = 0xFFFFFFFC;
constexpr std::uint32_t kFatSect = 0xFFFFFFFD;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFreeSect = 0xFFFFFFFF;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;

constexpr size_t kBufferSize = 1 << 18;

std::uint32_t CeilDiv(std::uint64_t value, std::uint32_t by) {
  return static_cast<std::uint32_t>((value + by - 1) / by);
}

void Put16(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

void Put32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// One 128-byte directory entry. A null name gives a free entry.
void PutEntry(std::uint8_t* at, const wchar_t* name, std::uint8_t type, std::uint32_t child, std::uint32_t start,
              std::uint64_t size) {
  std::memset(at, 0, 128);
  Put32(at + 68, kNoStream);  // left sibling
  Put32(at + 72, kNoStream);  // right sibling
  Put32(at + 76, child);
  // A free entry keeps a zero name, type and size, but all three of its links are still kNoStream.
  if (!name) return;
  size_t length = 0;
  // The name is cut at 31 units so that it and its terminating zero fit the 64-byte field; "Root
  // Entry" (10 units) gives a length field of 22.
  for (; name[length] && length < 31; ++length) Put16(at + 2 * length, static_cast<std::uint16_t>(name[length]));
  Put16(at + 64, static_cast<std::uint16_t>(2 * (length + 1)));  // bytes, with the terminating zero
  at[66] = type;
  at[67] = 1;  // black: a tree of one node per level
  Put32(at + 116, start);
  // The 64-bit size is stored as two 32-bit halves, low half first.
  Put32(at + 120, static_cast<std::uint32_t>(size));
  Put32(at + 124, static_cast<std::uint32_t>(size >> 32));
}

}  // namespace

TCompoundFileWriter::TCompoundFileWriter(TStream& out, const UnicodeString& streamName)
    : out_(out), name_(streamName.substr(0, 31)), buffer_(kBufferSize) {
  // The header's place; Finish writes it once the tables are known.
  used_ = kSectorSize;
  // These zeros reach the output with the first Flush and are overwritten by Finish's header, so
  // the stream's first byte lands at file offset 512, which is sector 0.
  std::memset(buffer_.data(), 0, kSectorSize);
}

void TCompoundFileWriter::Flush() {
  if (used_ == 0) return;
  out_.Write(buffer_.data(), used_);
  used_ = 0;
}

void TCompoundFileWriter::Put(const void* data, size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    // Only a full buffer is flushed here, so the output gets 256 KiB writes until Finish's last
    // Flush.
    if (used_ == buffer_.size()) Flush();
    const size_t chunk = std::min(size, buffer_.size() - used_);
    std::memcpy(buffer_.data() + used_, bytes, chunk);
    used_ += chunk;
    bytes += chunk;
    size -= chunk;
  }
}

void TCompoundFileWriter::Append(const void* data, size_t size) {
  if (finished_) throw EStreamError(L"Compound file already finished");
  // Most appends fit in what is left of the buffer and skip Put's loop.
  if (size <= buffer_.size() - used_) {
    std::memcpy(buffer_.data() + used_, data, size);
    used_ += size;
  } else {
    Put(data, size);
  }
  streamSize_ += size;
}

void TCompoundFileWriter::PutSectorPadding(std::uint64_t written) {
  static const std::uint8_t zeros[kSectorSize] = {};
  // For example, written = 1000 gives rest = 488, so 24 zero bytes end sector 1; an exact multiple
  // of 512, 0 included, adds nothing.
  const std::uint32_t rest = static_cast<std::uint32_t>(written % kSectorSize);
  if (rest) Put(zeros, kSectorSize - rest);
}

void TCompoundFileWriter::PutMiniFat(std::uint32_t miniSectors) {
  // The table fills whole sectors: 16 mini sectors give 128 entries, where 0 to 14 chain to the
  // next, 15 ends the chain and 16 to 127 are free; 0 mini sectors write nothing.
  const std::uint32_t count = CeilDiv(miniSectors, kEntriesPerSector) * kEntriesPerSector;
  std::vector<std::uint8_t> table(4 * static_cast<size_t>(count));
  for (std::uint32_t i = 0; i < count; ++i)
    Put32(&table[4 * i], i + 1 < miniSectors ? i + 1 : i + 1 == miniSectors ? kEndOfChain : kFreeSect);
  Put(table.data(), table.size());
}

void TCompoundFileWriter::PutDirectory(std::uint32_t firstSector, std::uint64_t size, std::uint32_t miniStreamStart,
                                       std::uint64_t miniStreamSize) {
  std::uint8_t sector[kSectorSize];
  // The root (type 5) has entry 1 as its child and owns the mini stream. The stream's entry (type
  // 2) starts at firstSector, which is a mini sector number when the stream is mini. Two free
  // entries fill out the 512-byte sector.
  PutEntry(sector, L"Root Entry", 5, 1, miniStreamStart, miniStreamSize);
  PutEntry(sector + 128, name_.c_str(), 2, kNoStream, firstSector, size);
  PutEntry(sector + 256, nullptr, 0, kNoStream, 0, 0);
  PutEntry(sector + 384, nullptr, 0, kNoStream, 0, 0);
  Put(sector, sizeof sector);
}

void TCompoundFileWriter::PutFatAndDifat(std::uint32_t dataSectors, std::uint32_t streamSectors,
                                         std::uint32_t miniFatSectors, std::uint32_t fatSectors,
                                         std::uint32_t difatSectors) {
  // Sectors run from 0 for the stream, then the mini FAT, then the directory, then the FAT from
  // fatStart and the DIFAT from difatStart; Finish's sizing keeps total within the fatSectors *
  // 128 entries.
  const std::uint32_t fatStart = dataSectors;
  const std::uint32_t difatStart = fatStart + fatSectors;
  const std::uint32_t total = difatStart + difatSectors;
  std::vector<std::uint8_t> fat(static_cast<size_t>(fatSectors) * kSectorSize);
  auto chain = [&](std::uint32_t first, std::uint32_t count) {
    // Each entry of a chain names the next sector and the last one ends it; a count of 0 writes
    // nothing.
    for (std::uint32_t i = 0; i < count; ++i) Put32(&fat[4 * (first + i)], i + 1 < count ? first + i + 1 : kEndOfChain);
  };
  chain(0, streamSectors);
  chain(streamSectors, miniFatSectors);
  chain(streamSectors + miniFatSectors, 1);  // the directory
  for (std::uint32_t s = fatStart; s < difatStart; ++s) Put32(&fat[4 * s], kFatSect);
  for (std::uint32_t s = difatStart; s < total; ++s) Put32(&fat[4 * s], kDifSect);
  for (std::uint32_t s = total; s < fatSectors * kEntriesPerSector; ++s) Put32(&fat[4 * s], kFreeSect);
  Put(fat.data(), fat.size());

  // FAT sectors past the header's 109 are listed in DIFAT sectors.
  std::uint32_t listed = kHeaderDifatEntries;
  // For example, 110 FAT sectors with one DIFAT sector: its first entry lists FAT sector 109 at
  // fatStart + 109, the other 126 entries are free, and its last entry ends the chain.
  for (std::uint32_t d = 0; d < difatSectors; ++d) {
    std::uint8_t sector[kSectorSize];
    for (std::uint32_t i = 0; i < kDifatEntriesPerSector; ++i, ++listed)
      Put32(sector + 4 * i, listed < fatSectors ? fatStart + listed : kFreeSect);
    Put32(sector + 4 * kDifatEntriesPerSector, d + 1 < difatSectors ? difatStart + d + 1 : kEndOfChain);
    Put(sector, sizeof sector);
  }
}

void TCompoundFileWriter::Finish() {
  if (finished_) return;
  // This is set before anything is written, so a second call returns at once even after a call
  // that raised.
  finished_ = true;
  const std::uint64_t size = streamSize_;
  // For example, 1000 bytes give 16 mini sectors (1024 bytes), 2 stream sectors, 1 mini FAT
  // sector, the directory at sector 3, dataSectors = 4, and one FAT sector at sector 4. A 0-byte
  // stream has no sectors and puts the directory at sector 0.
  const bool mini = size < kMiniStreamCutoff;
  const std::uint32_t miniSectors = mini ? CeilDiv(size, kMiniSectorSize) : 0;
  const std::uint64_t miniStreamSize = static_cast<std::uint64_t>(miniSectors) * kMiniSectorSize;
  // The stream (or the mini stream that holds it) fills sectors 0 and on.
  const std::uint32_t streamSectors = CeilDiv(mini ? miniStreamSize : size, kSectorSize);
  const std::uint32_t miniFatSectors = CeilDiv(miniSectors, kEntriesPerSector);
  const std::uint32_t directorySector = streamSectors + miniFatSectors;
  const std::uint32_t dataSectors = directorySector + 1;

  // The FAT covers every sector, its own and the DIFAT's included.
  std::uint32_t fatSectors = 1, difatSectors = 0;
  // Added FAT and DIFAT sectors may themselves need more FAT entries, so the counts are recomputed
  // until they settle. With 13900 data sectors the counts go 109 and 0, then 110 and 1, then 110
  // and 1 again, which ends the loop.
  for (;;) {
    const std::uint32_t fat = CeilDiv(dataSectors + fatSectors + difatSectors, kEntriesPerSector);
    const std::uint32_t difat = fat > kHeaderDifatEntries ? CeilDiv(fat - kHeaderDifatEntries, kDifatEntriesPerSector) : 0;
    if (fat == fatSectors && difat == difatSectors) break;
    fatSectors = fat;
    difatSectors = difat;
  }

  // Sector padding also ends the mini stream's last 64-byte sector.
  PutSectorPadding(size);
  if (mini) PutMiniFat(miniSectors);
  // A 0-byte stream owns no sectors. Otherwise the stream starts at sector 0: sector 0 of the mini
  // stream when it is mini, and sector 0 of the file when it is not, where the root gets no mini
  // stream.
  const std::uint32_t start = size ? 0 : kEndOfChain;
  PutDirectory(start, size, mini ? start : kEndOfChain, miniStreamSize);
  PutFatAndDifat(dataSectors, streamSectors, miniFatSectors, fatSectors, difatSectors);
  // All buffered bytes go to the end of the output before the seek, because anything still
  // buffered would be written at offset 0 after it.
  Flush();

  std::uint8_t header[kSectorSize] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  Put16(header + 24, 0x003E);  // minor version
  Put16(header + 26, 0x0003);  // major version: 512-byte sectors
  Put16(header + 28, 0xFFFE);  // little-endian
  Put16(header + 30, 9);       // sector size 2^9
  Put16(header + 32, 6);       // mini sector size 2^6
  Put32(header + 44, fatSectors);
  Put32(header + 48, directorySector);
  Put32(header + 56, kMiniStreamCutoff);
  // The mini FAT starts right after the stream's sectors.
  Put32(header + 60, miniFatSectors ? streamSectors : kEndOfChain);
  Put32(header + 64, miniFatSectors);
  Put32(header + 68, difatSectors ? dataSectors + fatSectors : kEndOfChain);
  Put32(header + 72, difatSectors);
  // The numbers of the first 109 FAT sectors run on from dataSectors; the rest are listed in the
  // DIFAT.
  for (std::uint32_t i = 0; i < kHeaderDifatEntries; ++i)
    Put32(header + 76 + 4 * i, i < fatSectors ? dataSectors + i : kFreeSect);
  out_.SetPosition(0);
  out_.Write(header, sizeof header);
}
