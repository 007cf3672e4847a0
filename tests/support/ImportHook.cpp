/*
 * Redirects one import of a loaded module by rewriting its slot in the import address table.
 * FindImportEntry walks the in-memory import descriptors to locate the slot. ImportHook writes the
 * replacement there and remembers the old value, then writes that value back when it is destroyed.
 */
#include "ImportHook.h"

#include <cstring>

namespace {

template <typename T>
T* At(HMODULE module, DWORD rva) {
  // A module handle is the base address of its image, so an RVA is just an offset from it.
  return reinterpret_cast<T*>(reinterpret_cast<BYTE*>(module) + rva);
}

bool WriteEntry(void** entry, const void* value) {
  DWORD old = 0;
  // Import address table pages may be read-only, so the page is made writable for the write and
  // then given its old protection back.
  if (!VirtualProtect(entry, sizeof *entry, PAGE_READWRITE, &old)) return false;
  *entry = const_cast<void*>(value);
  DWORD ignored = 0;
  VirtualProtect(entry, sizeof *entry, old, &ignored);
  return true;
}

}  // namespace

void** FindImportEntry(HMODULE module, const char* dll, const char* function) {
  if (!module) return nullptr;
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
  if (dos->e_magic != IMAGE_DOS_SIGNATURE) return nullptr;
  const auto* nt = At<const IMAGE_NT_HEADERS>(module, static_cast<DWORD>(dos->e_lfanew));
  const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (directory.VirtualAddress == 0) return nullptr;
  // The descriptor array ends with an entry whose Name is 0; DLL names are compared without regard
  // to case.
  for (auto* import = At<const IMAGE_IMPORT_DESCRIPTOR>(module, directory.VirtualAddress); import->Name; ++import) {
    if (_stricmp(At<const char>(module, import->Name), dll) != 0) continue;
    // Names come from the lookup table; the address table holds the
    // resolved addresses at the same positions.
    const DWORD lookupRva = import->OriginalFirstThunk ? import->OriginalFirstThunk : import->FirstThunk;
    auto* lookup = At<const IMAGE_THUNK_DATA>(module, lookupRva);
    auto* address = At<IMAGE_THUNK_DATA>(module, import->FirstThunk);
    for (; lookup->u1.AddressOfData; ++lookup, ++address) {
      // Imports by ordinal have no name to compare, so they are skipped.
      if (IMAGE_SNAP_BY_ORDINAL(lookup->u1.Ordinal)) continue;
      const auto* byName = At<const IMAGE_IMPORT_BY_NAME>(module, static_cast<DWORD>(lookup->u1.AddressOfData));
      if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) == 0) {
        return reinterpret_cast<void**>(&address->u1.Function);
      }
    }
  }
  return nullptr;
}

ImportHook::ImportHook(HMODULE module, const char* dll, const char* function, const void* replacement) {
  void** entry = FindImportEntry(module, dll, function);
  if (!entry) return;
  const void* original = *entry;
  // entry_ and original_ are set only after the write has worked, so Installed() stays false on
  // any failure and the destructor restores nothing.
  if (!WriteEntry(entry, replacement)) return;
  entry_ = entry;
  original_ = original;
}

ImportHook::~ImportHook() {
  if (entry_) WriteEntry(entry_, original_);
}
