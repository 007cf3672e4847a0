/*
 * Stream implementations over Windows files, read-only module resources and a growable byte
 * vector, all sharing TStream's CopyFrom. File failures go through RaiseFileError with the path;
 * resource and memory streams keep a position index into their bytes.
 */
#include "rtl/Streams.h"

#include <algorithm>
#include <cstring>

#include "rtl/Exceptions.h"

std::int64_t TStream::CopyFrom(TStream& source, std::int64_t count, size_t bufferSize) {
  // A count of 0 means the whole source from its start, not nothing.
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  // The buffer is the smaller of bufferSize and count but at least one byte, e.g. count 10 with
  // bufferSize 65536 takes 10 bytes.
  std::vector<std::uint8_t> buffer(std::min<size_t>(bufferSize, static_cast<size_t>(std::max<std::int64_t>(count, 1))));
  std::int64_t left = count;
  while (left > 0) {
    const size_t chunk = static_cast<size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(buffer.size())));
    const size_t got = source.Read(buffer.data(), chunk);
    // A short read means the source ended early, which is raised as an error rather than giving a
    // partial copy.
    if (got != chunk) throw EStreamError(L"Stream read error");
    Write(buffer.data(), got);
    left -= static_cast<std::int64_t>(got);
  }
  return count;
}

// --- TFileStream ---

TFileStream::TFileStream(const UnicodeString& path, unsigned mode) : path_(path) {
  // fmCreate is compared whole; other modes are told apart by their low two bits, defaulting to
  // read-only. Other processes may open the file only for reading.
  DWORD access = GENERIC_READ;
  DWORD disposition = OPEN_EXISTING;
  if (mode == fmCreate) {
    access = GENERIC_READ | GENERIC_WRITE;
    disposition = CREATE_ALWAYS;
  } else if ((mode & 3) == fmOpenWrite) {
    access = GENERIC_WRITE;
  } else if ((mode & 3) == fmOpenReadWrite) {
    access = GENERIC_READ | GENERIC_WRITE;
  }
  file_ = CreateFileW(path.c_str(), access, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file_ == INVALID_HANDLE_VALUE) {
    if (mode == fmCreate) RaiseFileError<EFCreateError>(L"Cannot create file", path);
    RaiseFileError<EFOpenError>(L"Cannot open file", path);
  }
}

TFileStream::~TFileStream() {
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
}

void TFileStream::Flush() {
  if (!FlushFileBuffers(file_)) RaiseFileError<EStreamError>(L"Cannot flush file", path_);
}

void TFileStream::Close() {
  // The handle is cleared before CloseHandle, so a failed close raises once and the destructor
  // will not close it again; a second Close does nothing.
  if (file_ == INVALID_HANDLE_VALUE) return;
  const HANDLE file = file_;
  file_ = INVALID_HANDLE_VALUE;
  if (!CloseHandle(file))
    RaiseFileError<EStreamError>(L"Cannot close file", path_);
}

size_t TFileStream::Read(void* buffer, size_t count) {
  size_t total = 0;
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  while (total < count) {
    DWORD got = 0;
    // ReadFile takes a DWORD count, so large reads go in pieces of at most 1 GiB (1u << 30).
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(count - total, 1u << 30));
    if (!ReadFile(file_, bytes + total, chunk, &got, nullptr))
      RaiseFileError<EStreamError>(L"Cannot read file", path_);
    // Zero bytes read means end of file; the shorter total is returned without error.
    if (got == 0) break;
    total += got;
  }
  return total;
}

void TFileStream::Write(const void* buffer, size_t count) {
  size_t total = 0;
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  while (total < count) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(count - total, 1u << 30));
    // A write that reports success with nothing written counts as a failure, so the loop cannot
    // spin forever.
    if (!WriteFile(file_, bytes + total, chunk, &written, nullptr) || written == 0)
      RaiseFileError<EStreamError>(L"Cannot write file", path_);
    total += written;
  }
}

std::int64_t TFileStream::Size() const {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file_, &size)) throw EStreamError(L"Cannot read the size of \"" + path_ + L"\"");
  return size.QuadPart;
}

std::int64_t TFileStream::Position() const {
  LARGE_INTEGER zero{}, position{};
  // Moving by zero from the current point reports where the pointer is; a failed call leaves
  // position at 0.
  SetFilePointerEx(file_, zero, &position, FILE_CURRENT);
  return position.QuadPart;
}

void TFileStream::SetPosition(std::int64_t position) {
  LARGE_INTEGER to{};
  to.QuadPart = position;
  if (!SetFilePointerEx(file_, to, nullptr, FILE_BEGIN)) throw EStreamError(L"Cannot seek in \"" + path_ + L"\"");
}

// --- TResourceStream ---

TResourceStream::TResourceStream(HINSTANCE module, const UnicodeString& name, const wchar_t* type) {
  HRSRC info = FindResourceW(module, name.c_str(), type);
  HGLOBAL handle = info ? LoadResource(module, info) : nullptr;
  data_ = handle ? static_cast<const std::uint8_t*>(LockResource(handle)) : nullptr;
  if (!data_) throw EResNotFound(L"Resource " + name + L" not found");
  size_ = SizeofResource(module, info);
}

size_t TResourceStream::Read(void* buffer, size_t count) {
  // Cannot underflow: SetPosition clamps position_ to size_, and each read advances it by at most
  // what is left.
  const size_t n = std::min(count, size_ - position_);
  std::memcpy(buffer, data_ + position_, n);
  position_ += n;
  return n;
}

void TResourceStream::Write(const void*, size_t) { throw EStreamError(L"Resource streams are read-only"); }

void TResourceStream::SetPosition(std::int64_t position) {
  position_ = static_cast<size_t>(std::clamp<std::int64_t>(position, 0, static_cast<std::int64_t>(size_)));
}

void TResourceStream::SaveToFile(const UnicodeString& path) {
  TFileStream file(path, fmCreate);
  file.Write(data_, size_);
}

// --- TMemoryStream ---

size_t TMemoryStream::Read(void* buffer, size_t count) {
  // SetPosition allows positions past the end, so a read from there returns 0 instead of
  // subtracting past zero.
  const size_t n = position_ < bytes_.size() ? std::min(count, bytes_.size() - position_) : 0;
  if (n) std::memcpy(buffer, bytes_.data() + position_, n);
  position_ += n;
  return n;
}

void TMemoryStream::Write(const void* buffer, size_t count) {
  // Writing past the end grows the vector and resize zero-fills any gap, e.g. size 4, position 10
  // and two bytes give size 12 with bytes 4 to 9 zero.
  if (position_ + count > bytes_.size()) bytes_.resize(position_ + count);
  if (count) std::memcpy(bytes_.data() + position_, buffer, count);
  position_ += count;
}

void TMemoryStream::SetPosition(std::int64_t position) {
  position_ = static_cast<size_t>(std::max<std::int64_t>(position, 0));
}

void TMemoryStream::Clear() {
  bytes_.clear();
  position_ = 0;
}

void TMemoryStream::LoadFromFile(const UnicodeString& path) {
  TFileStream file(path, fmOpenRead);
  // Reads the whole file and rewinds, replacing any earlier contents.
  bytes_.resize(static_cast<size_t>(file.Size()));
  if (file.Read(bytes_.data(), bytes_.size()) != bytes_.size()) throw EStreamError(L"Cannot read file \"" + path + L"\"");
  position_ = 0;
}

void TMemoryStream::SaveToFile(const UnicodeString& path) {
  TFileStream file(path, fmCreate);
  file.Write(bytes_.data(), bytes_.size());
}
