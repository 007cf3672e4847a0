#include "rtl/ScratchFile.h"

#include "rtl/Exceptions.h"
#include "rtl/Files.h"

TScratchFile::TScratchFile(const UnicodeString& target) : target_(target) {
  UnicodeString folder = ExtractFilePath(target);
  if (folder.empty()) folder = L".";
  wchar_t name[MAX_PATH];
  // Creates an empty file of a unique name in the folder.
  if (!GetTempFileNameW(folder.c_str(), L"~vk", 0, name))
    RaiseFileError<EFCreateError>(L"Cannot create file", target);
  scratch_ = name;
  try {
    stream_ = std::make_unique<TFileStream>(scratch_, fmCreate);
  } catch (...) {
    DeleteFileW(scratch_.c_str());
    throw;
  }
}

TScratchFile::~TScratchFile() {
  stream_.reset();
  if (!scratch_.empty()) DeleteFileW(scratch_.c_str());
}

void TScratchFile::Commit() {
  // The data is on the disk before the scratch file takes the target's
  // place: a power cut after the move must not leave the new name over
  // data the system had not written yet. A flush or a close that fails may
  // have lost data: the target stays as it was.
  stream_->Flush();
  stream_->Close();
  stream_.reset();
  if (!MoveFileExW(scratch_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING))
    RaiseFileError<EFCreateError>(L"Cannot replace file", target_);
  scratch_.clear();
}
