#pragma once
// A fresh, empty folder for one test, under the system's temporary folder
// as it was when the program started; removed with its content on
// destruction.

#include <string>
#include <vector>

class ScratchFolder {
 public:
  ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder();

  // The folder, without a final backslash.
  const std::wstring& Path() const { return path_; }
  // Path() + "\" + name.
  std::wstring operator/(const std::wstring& name) const { return path_ + L"\\" + name; }
  // A new empty subfolder.
  std::wstring MakeFolder(const std::wstring& name) const;

 private:
  std::wstring path_;
};

// Whole-file helpers for tests.
bool FileExistsW(const std::wstring& path);
std::string ReadFileBytes(const std::wstring& path);
void WriteFileBytes(const std::wstring& path, const std::string& bytes);
// Names of the files (not folders) directly inside folder, sorted.
std::vector<std::wstring> FilesInFolder(const std::wstring& folder);
// Deletes the files directly inside folder, then the folder if empty.
void RemoveFolderAndFiles(const std::wstring& folder);
// Today's local date as yyyy-mm-dd.
std::wstring TodayIso();
// The folder of this executable, without a final backslash.
std::wstring ExecutableFolder();

// Points TMP and TEMP (which GetTempPathW reads) at folder for the object's
// lifetime; restores both afterwards.
class TempFolderOverride {
 public:
  explicit TempFolderOverride(const std::wstring& folder);
  TempFolderOverride(const TempFolderOverride&) = delete;
  TempFolderOverride& operator=(const TempFolderOverride&) = delete;
  ~TempFolderOverride();

 private:
  struct Saved {
    bool Present = false;
    std::wstring Value;
  };
  Saved tmp_, temp_;
};
