// The 32-bit camera library's colour tables: a 32-bit program built with
// the 32-bit DLL's sources and flags writes them, run here under Wine's
// 32-bit side, and every entry must equal the 64-bit build's. A system that
// cannot run 32-bit programs at all (no 32-bit Wine, or a kernel without
// 32-bit support) skips the comparison and says why, without starting the
// program (which has crashed Wine's server there): tools/test, or wine-run
// when run without it, finds that out from the Linux side and gives the
// reason in VELKARO_NO_32BIT. A start that fails for such a reason all the
// same skips too.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "ScratchFolder.h"
#include "camera/Conversiones.h"

namespace {

// Why this machine runs no 32-bit program, as found out from the Linux
// side; empty where it runs them.
std::string No32BitReason() {
  char buffer[1024];
  const DWORD size = GetEnvironmentVariableA("VELKARO_NO_32BIT", buffer, sizeof buffer);
  return size > 0 && size < sizeof buffer ? std::string(buffer, size) : std::string();
}

struct TRun {
  bool Started = false;
  DWORD StartError = 0;  // GetLastError of a failed start
  DWORD ExitCode = STILL_ACTIVE;
};

// Runs the 32-bit program that writes the tables to path, waiting a minute
// at most.
const std::wstring& TablesDump32() {
  static const std::wstring program = ExecutableFolder() + L"\\..\\camera32\\bin\\yuv_tables_dump.exe";
  return program;
}

TRun RunTablesDump32(const std::wstring& path) {
  const std::wstring& program = TablesDump32();
  std::wstring command = L"\"" + program + L"\" \"" + path + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  TRun run;
  if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    run.StartError = GetLastError();
    return run;
  }
  run.Started = true;
  CloseHandle(process.hThread);
  if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 1);
  GetExitCodeProcess(process.hProcess, &run.ExitCode);
  CloseHandle(process.hProcess);
  return run;
}

// The run failed because no 32-bit program can run here (not because of
// the program): it could not be made, or its 32-bit system DLLs are missing.
bool No32BitPrograms(const TRun& run) {
  if (!run.Started) return true;
  const DWORD dllNotFound = 0xC0000135, badImage = 0xC000007B;
  return run.ExitCode == dllNotFound || run.ExitCode == badImage;
}

TEST(Tables32, EqualThe64BitTablesEntryForEntry) {
  ScratchFolder scratch;
  const std::wstring path = scratch / L"tables32.bin";
  ASSERT_TRUE(FileExistsW(TablesDump32()));
  const std::string no32Bit = No32BitReason();
  if (!no32Bit.empty()) GTEST_SKIP() << "not started: " << no32Bit;
  const TRun run = RunTablesDump32(path);
  if (No32BitPrograms(run))
    GTEST_SKIP() << "this system runs no 32-bit program (start error " << run.StartError << ", exit code 0x"
                 << std::hex << run.ExitCode << "); Wine needs its 32-bit side (wine32) and the kernel 32-bit support";
  ASSERT_EQ(run.ExitCode, 0u);
  const std::string bytes = ReadFileBytes(path);
  ASSERT_EQ(bytes.size(), sizeof(frames::TYuvTables));
  frames::TYuvTables t32;
  std::memcpy(&t32, bytes.data(), sizeof t32);
  frames::TYuvTables t64;
  frames::PrepareYuvTables(t64);

  const struct {
    const char* name;
    const std::int32_t* at32;
    const std::int32_t* at64;
  } tables[] = {{"Y298", t32.Y298, t64.Y298},
                {"U100", t32.U100, t64.U100},
                {"U516", t32.U516, t64.U516},
                {"V409", t32.V409, t64.V409},
                {"V208", t32.V208, t64.V208}};
  int differences = 0;
  for (const auto& table : tables)
    for (int i = 0; i < 256; ++i)
      if (table.at32[i] != table.at64[i]) {
        ++differences;
        ADD_FAILURE() << table.name << "[" << i << "]: 32-bit " << table.at32[i] << ", 64-bit " << table.at64[i];
      }
  for (int k = -1023; k <= 1023; ++k)
    if (t32.Clip(k) != t64.Clip(k)) {
      ++differences;
      ADD_FAILURE() << "Clip(" << k << "): 32-bit " << int(t32.Clip(k)) << ", 64-bit " << int(t64.Clip(k));
    }
  EXPECT_EQ(differences, 0);
}

}  // namespace
