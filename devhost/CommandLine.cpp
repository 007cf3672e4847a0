#include "devhost/CommandLine.h"

#include <algorithm>
#include <cwchar>

namespace devhost {

namespace {

std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

std::vector<int> ParseRows(const std::wstring& list) {
  std::vector<int> rows;
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t comma = std::min(list.find(L',', start), list.size());
    const std::wstring item = list.substr(start, comma - start);
    wchar_t* end = nullptr;
    const long row = std::wcstol(item.c_str(), &end, 10);
    if (item.empty() || *end != L'\0' || row < 0 || row > 1000000) {
      throw CommandLineError("--select takes row numbers separated by commas, not \"" + Narrow(list) + "\"");
    }
    rows.push_back(static_cast<int>(row));
    start = comma + 1;
  }
  if (rows.size() == 1 && rows[0] == 0) rows.clear();
  return rows;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::wstring>& args) {
  CommandLine line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::wstring& arg = args[i];
    const auto value = [&]() -> const std::wstring& {
      if (i + 1 >= args.size()) throw CommandLineError(Narrow(arg) + " needs a value");
      return args[++i];
    };
    if (arg == L"--plugin") {
      line.Plugin = value();
    } else if (arg == L"--click") {
      line.Walk.push_back({WalkStep::Kind::Click, {}});
    } else if (arg == L"--select") {
      line.Walk.push_back({WalkStep::Kind::Select, ParseRows(value())});
    } else if (arg == L"--ready-file") {
      line.ReadyFile = value();
    } else if (arg == L"--quit-file") {
      line.QuitFile = value();
    } else if (arg == L"--log-file") {
      line.LogFile = value();
    } else if (arg.starts_with(L"--")) {
      throw CommandLineError("unknown option " + Narrow(arg));
    } else {
      line.IfcFiles.push_back(arg);
    }
  }
  return line;
}

}  // namespace devhost
