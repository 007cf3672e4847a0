#pragma once
// Byte streams: files, module resources and memory. Errors raise the
// platform's stream exceptions with the path or resource in the message.

#include <windows.h>

#include <cstdint>
#include <vector>

#include "rtl/Exceptions.h"
#include "rtl/UnicodeString.h"

// Raises E with "<what> \"<path>\". <the system's text>" and the calling
// thread's last Windows error code (EStreamError::ErrorCode).
template <typename E>
[[noreturn]] void RaiseFileError(const wchar_t* what, const UnicodeString& path) {
  const DWORD code = GetLastError();
  throw E(what + (L" \"" + path + L"\". ") + SysErrorMessage(code), code);
}

class TStream {
 public:
  virtual ~TStream() = default;
  // Reads up to count bytes; returns how many were read (0 at the end).
  virtual size_t Read(void* buffer, size_t count) = 0;
  // Writes all count bytes or raises.
  virtual void Write(const void* buffer, size_t count) = 0;
  virtual std::int64_t Size() const = 0;
  virtual std::int64_t Position() const = 0;
  virtual void SetPosition(std::int64_t position) = 0;

  // Copies count bytes from source's position (all of source, from its
  // start, when count is 0) through a buffer of bufferSize bytes.
  std::int64_t CopyFrom(TStream& source, std::int64_t count, size_t bufferSize = 1 << 20);
};

enum TFileMode : unsigned {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmCreate = 0xFF00,  // create or truncate, then read and write
};

class TFileStream : public TStream {
 public:
  TFileStream(const UnicodeString& path, unsigned mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  size_t Read(void* buffer, size_t count) override;
  void Write(const void* buffer, size_t count) override;
  std::int64_t Size() const override;
  std::int64_t Position() const override;
  void SetPosition(std::int64_t position) override;
  // Has the system write what it holds of the file to the disk; raises
  // EStreamError when that fails.
  void Flush();
  // Closes the file and raises EStreamError when the system reports that
  // it failed (data it had not yet written may be lost). The stream is
  // closed afterwards either way.
  void Close();

 private:
  HANDLE file_;
  UnicodeString path_;
};

// A read-only view of a resource of a loaded module.
class TResourceStream : public TStream {
 public:
  TResourceStream(HINSTANCE module, const UnicodeString& name, const wchar_t* type);

  size_t Read(void* buffer, size_t count) override;
  void Write(const void* buffer, size_t count) override;
  std::int64_t Size() const override { return static_cast<std::int64_t>(size_); }
  std::int64_t Position() const override { return static_cast<std::int64_t>(position_); }
  void SetPosition(std::int64_t position) override;
  const std::uint8_t* Memory() const { return data_; }

  // Writes the whole resource to path (created or replaced).
  void SaveToFile(const UnicodeString& path);

 private:
  const std::uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t position_ = 0;
};

class TMemoryStream : public TStream {
 public:
  size_t Read(void* buffer, size_t count) override;
  void Write(const void* buffer, size_t count) override;
  std::int64_t Size() const override { return static_cast<std::int64_t>(bytes_.size()); }
  std::int64_t Position() const override { return static_cast<std::int64_t>(position_); }
  void SetPosition(std::int64_t position) override;
  void Clear();
  void LoadFromFile(const UnicodeString& path);
  void SaveToFile(const UnicodeString& path);
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
  std::vector<std::uint8_t>& Bytes() { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
  size_t position_ = 0;
};
