#pragma once
// Writes a compound document, the container of Excel 97-2003 files: 512-byte
// sectors chained through a FAT (listed by the header and, past 109 FAT
// sectors, by DIFAT sectors), a directory with the root entry and one
// stream. A stream below 4096 bytes lives in the root's mini stream of
// 64-byte sectors with its mini FAT, as the format requires.
//
// The stream's bytes go to the output as they are appended (after a header
// placeholder); Finish writes the tables behind them and then the header.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "rtl/Exceptions.h"
#include "rtl/Streams.h"
#include "rtl/UnicodeString.h"

// Where a writer puts its bytes, a few at a time.
class TByteSink {
 public:
  virtual ~TByteSink() = default;
  virtual void Append(const void* data, size_t size) = 0;
};

class TCompoundFileWriter : public TByteSink {
 public:
  // out: an empty stream at position 0 (a new file); the writer seeks in
  // it. streamName: the directory name of the one stream (up to 31
  // characters).
  TCompoundFileWriter(TStream& out, const UnicodeString& streamName);

  // Appends bytes to the stream. Raises what the output raises.
  void Append(const void* data, size_t size) override;
  // Ends the stream and completes the file; nothing may be appended after.
  void Finish();

 private:
  void Flush();
  void Put(const void* data, size_t size);
  void PutSectorPadding(std::uint64_t written);
  void PutMiniFat(std::uint32_t miniSectors);
  void PutDirectory(std::uint32_t firstSector, std::uint64_t size, std::uint32_t miniStreamStart,
                    std::uint64_t miniStreamSize);
  void PutFatAndDifat(std::uint32_t dataSectors, std::uint32_t streamSectors, std::uint32_t miniFatSectors,
                      std::uint32_t fatSectors, std::uint32_t difatSectors);

  TStream& out_;
  UnicodeString name_;
  std::vector<std::uint8_t> buffer_;
  size_t used_ = 0;
  std::uint64_t streamSize_ = 0;
  bool finished_ = false;
};
