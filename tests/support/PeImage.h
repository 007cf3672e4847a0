#pragma once
// Reads the export and import tables of a PE file (DLL or EXE) from disk,
// without loading it.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

struct PeExport {
  std::uint32_t Ordinal;  // the ordinal the loader uses (base + index)
  std::string Name;       // empty when exported by ordinal only
  bool operator==(const PeExport&) const = default;
};

struct PeTables {
  std::vector<PeExport> Exports;     // by ordinal
  std::vector<std::string> Imports;  // DLL names, as written in the file
};

// Throws std::runtime_error when the file cannot be read or is no PE file.
PeTables ReadPeTables(const std::wstring& path);
