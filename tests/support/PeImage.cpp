/*
 * Parses a PE file read wholly into memory, without loading it. FileImage checks the MZ and PE
 * signatures and picks the 32- or 64-bit optional header. It keeps the data directories and
 * section headers, and every read goes through At, which is bounds-checked. ReadPeTables then uses
 * FileImage to map RVAs to file offsets and collect the exports by ordinal and the names of the
 * imported DLLs. Any structure that lies outside the file throws std::runtime_error.
 */
#include "PeImage.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

class FileImage {
 public:
  explicit FileImage(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    if (!in) throw std::runtime_error("cannot open the PE file");
    bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // At throws if the file is shorter than a DOS header, so an empty file fails here.
    const auto& dos = At<IMAGE_DOS_HEADER>(0);
    if (dos.e_magic != IMAGE_DOS_SIGNATURE) throw std::runtime_error("no MZ header");
    ntOffset_ = static_cast<std::size_t>(dos.e_lfanew);
    if (At<DWORD>(ntOffset_) != IMAGE_NT_SIGNATURE) throw std::runtime_error("no PE header");
    const auto& file = At<IMAGE_FILE_HEADER>(ntOffset_ + 4);
    const std::size_t optional = ntOffset_ + 4 + sizeof(IMAGE_FILE_HEADER);
    // 64-bit images, and 32-bit ones (the 32-bit camera library).
    const WORD magic = At<WORD>(optional);
    if (magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
      // directories_ points into bytes_, so it stays valid only while bytes_ keeps its buffer.
      directories_ = At<IMAGE_OPTIONAL_HEADER64>(optional).DataDirectory;
    } else if (magic == IMAGE_NT_OPTIONAL_HDR32_MAGIC) {
      directories_ = At<IMAGE_OPTIONAL_HEADER32>(optional).DataDirectory;
    } else {
      throw std::runtime_error("not a PE32 or PE32+ image");
    }
    // Section headers follow the optional header at the size that the file header gives, not at
    // the size of the struct.
    const std::size_t sections = optional + file.SizeOfOptionalHeader;
    for (WORD i = 0; i < file.NumberOfSections; ++i) {
      sections_.push_back(At<IMAGE_SECTION_HEADER>(sections + i * sizeof(IMAGE_SECTION_HEADER)));
    }
  }

  const IMAGE_DATA_DIRECTORY& Directory(int index) const { return directories_[index]; }

  template <typename T>
  const T& At(std::size_t offset) const {
    // Each read is checked against the file size, so a truncated or corrupt file throws instead of
    // reading past the buffer.
    if (offset + sizeof(T) > bytes_.size()) throw std::runtime_error("PE structure outside the file");
    return *reinterpret_cast<const T*>(bytes_.data() + offset);
  }

  // File offset of a relative virtual address.
  std::size_t Offset(DWORD rva) const {
    for (const IMAGE_SECTION_HEADER& s : sections_) {
      // The larger of the virtual and raw sizes is used, so an RVA inside either counts as in the
      // section.
      const DWORD size = std::max(s.Misc.VirtualSize, s.SizeOfRawData);
      if (rva >= s.VirtualAddress && rva < s.VirtualAddress + size) {
        // For example, a section at RVA 0x1000 stored at file offset 0x400 maps RVA 0x1234 to
        // 0x634.
        return rva - s.VirtualAddress + s.PointerToRawData;
      }
    }
    throw std::runtime_error("address outside every section");
  }

  template <typename T>
  const T& AtRva(DWORD rva) const {
    return At<T>(Offset(rva));
  }

  std::string Text(DWORD rva) const {
    const std::size_t start = Offset(rva);
    std::size_t end = start;
    while (end < bytes_.size() && bytes_[end] != '\0') ++end;
    return std::string(bytes_.data() + start, end - start);
  }

 private:
  std::vector<char> bytes_;
  std::size_t ntOffset_ = 0;
  const IMAGE_DATA_DIRECTORY* directories_ = nullptr;
  std::vector<IMAGE_SECTION_HEADER> sections_;
};

}  // namespace

PeTables ReadPeTables(const std::wstring& path) {
  const FileImage image(path);
  PeTables tables;

  const IMAGE_DATA_DIRECTORY& exports = image.Directory(IMAGE_DIRECTORY_ENTRY_EXPORT);
  if (exports.VirtualAddress) {
    const auto& directory = image.AtRva<IMAGE_EXPORT_DIRECTORY>(exports.VirtualAddress);
    for (DWORD i = 0; i < directory.NumberOfFunctions; ++i) {
      // Slots whose address is 0 are unused ordinals; every other slot i becomes ordinal Base + i.
      if (image.AtRva<DWORD>(directory.AddressOfFunctions + i * 4) == 0) continue;  // a gap
      tables.Exports.push_back({directory.Base + i, ""});
    }
    for (DWORD i = 0; i < directory.NumberOfNames; ++i) {
      // The name-ordinal table holds an index into the function table, not an ordinal: with Base
      // 1, index 2 names ordinal 3.
      const WORD index = image.AtRva<WORD>(directory.AddressOfNameOrdinals + i * 2);
      const std::string name = image.Text(image.AtRva<DWORD>(directory.AddressOfNames + i * 4));
      for (PeExport& e : tables.Exports) {
        if (e.Ordinal == directory.Base + index) e.Name = name;
      }
    }
  }

  const IMAGE_DATA_DIRECTORY& imports = image.Directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
  if (imports.VirtualAddress) {
    for (DWORD rva = imports.VirtualAddress;; rva += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
      const auto& descriptor = image.AtRva<IMAGE_IMPORT_DESCRIPTOR>(rva);
      // The import descriptors end with an entry whose Name is 0.
      if (descriptor.Name == 0) break;
      tables.Imports.push_back(image.Text(descriptor.Name));
    }
  }
  return tables;
}
