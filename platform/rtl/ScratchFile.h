#pragma once
// A new file written under a scratch name in its target's folder and put in
// the target's place in one step by Commit (MoveFileExW, replacing). Until
// then the target is untouched, so a failed write leaves an existing target
// as it was; a scratch file never committed is deleted. Every failure
// raised here or by the stream carries the system's error code
// (EStreamError::ErrorCode), so that a caller can word it for its own
// user, about its own target.

#include <memory>

#include "rtl/Streams.h"

class TScratchFile {
 public:
  // Creates the scratch file. Raises EFCreateError (the folder is missing
  // or cannot be written).
  explicit TScratchFile(const UnicodeString& target);
  ~TScratchFile();
  TScratchFile(const TScratchFile&) = delete;
  TScratchFile& operator=(const TScratchFile&) = delete;

  // The scratch file, open for writing.
  TStream& Stream() { return *stream_; }
  // Flushes the scratch file to the disk, closes it and moves it over the
  // target. Raises EStreamError when the flush or the close fails and
  // EFCreateError when the target cannot be replaced (the scratch file is
  // then deleted and the target left as it was).
  void Commit();

 private:
  UnicodeString target_;
  UnicodeString scratch_;
  std::unique_ptr<TFileStream> stream_;
};
