/*
 * Turns the argument list into a CommandLine. ParseCommandLine walks the arguments once: it stores
 * the path options and appends one WalkStep per walk option, in the order given. The helpers above
 * it check and split the values of --select, --combo, --press, --camera and --answer. A malformed
 * value throws CommandLineError quoting the value, narrowed to ASCII. An argument not starting
 * with "--" is taken as an IFC file.
 */
#include "devhost/CommandLine.h"

#include <algorithm>
#include <cwchar>
#include <initializer_list>

namespace devhost {

namespace {

// Each character at or above 0x80 becomes '?', so error messages stay ASCII: "é1" gives "?1".
std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// The loop runs while start <= size, so an empty last item still gets checked and "1," is rejected
// rather than read as "1". For "2,5", the first comma is at 1 and gives item "2". Then start
// becomes 2, find finds nothing, and the item runs to 3 giving "5". Then start becomes 4 and the
// loop ends.
std::vector<int> ParseRows(const std::wstring& list) {
  std::vector<int> rows;
  std::size_t start = 0;
  while (start <= list.size()) {
    // find returns npos when no comma is left; min clamps it to the end so the last item runs to
    // the end of the text.
    const std::size_t comma = std::min(list.find(L',', start), list.size());
    const std::wstring item = list.substr(start, comma - start);
    wchar_t* end = nullptr;
    const long row = std::wcstol(item.c_str(), &end, 10);
    // wcstol stops at the first character that is not a digit, so *end != 0 rejects trailing text
    // such as "3a". Empty items, as in ",,", fail here too.
    if (item.empty() || *end != L'\0' || row < 0 || row > 1000000) {
      throw CommandLineError("--select takes row numbers separated by commas, not \"" + Narrow(list) + "\"");
    }
    rows.push_back(static_cast<int>(row));
    start = comma + 1;
  }
  // "0" alone means clear the selection. A 0 among other rows is kept and later reported by
  // SelectRows as a missing row.
  if (rows.size() == 1 && rows[0] == 0) rows.clear();
  return rows;
}

// "N=ROW" of --combo.
std::vector<int> ParseCombo(const std::wstring& text) {
  const std::size_t equal = text.find(L'=');
  wchar_t* end = nullptr;
  const long box = std::wcstol(text.c_str(), &end, 10);
  // The box number must end exactly at '=': "2=3" passes, "2x=3" and "=3" do not.
  const bool boxOk = equal != std::wstring::npos && equal > 0 && end == text.c_str() + equal;
  const long row = boxOk ? std::wcstol(text.c_str() + equal + 1, &end, 10) : -1;
  // equal + 1 >= size rejects "2=" with no row after it.
  if (!boxOk || equal + 1 >= text.size() || *end != L'\0' || box < 1 || box > 1000 || row < 0 || row > 100000) {
    throw CommandLineError("--combo takes BOX=ROW (box from 1, row from 0), not \"" + Narrow(text) + "\"");
  }
  return {static_cast<int>(box), static_cast<int>(row)};
}

// "[N=]CAPTION" of --press.
WalkStep ParsePress(const std::wstring& text) {
  const std::size_t equal = text.find(L'=');
  wchar_t* end = nullptr;
  const long n = equal == std::wstring::npos ? 0 : std::wcstol(text.c_str(), &end, 10);
  // Only a whole positive number before '=' makes the N form: "2=OK" gives N 2 and caption "OK".
  // "a=b" or "=x" is taken whole as a caption with N 1.
  if (equal != std::wstring::npos && equal > 0 && end == text.c_str() + equal) {
    if (n < 1 || n > 1000 || equal + 1 >= text.size()) {
      throw CommandLineError("--press takes [N=]CAPTION (N from 1), not \"" + Narrow(text) + "\"");
    }
    return {WalkStep::Kind::Press, {static_cast<int>(n)}, text.substr(equal + 1)};
  }
  if (text.empty()) throw CommandLineError("--press needs a caption");
  return {WalkStep::Kind::Press, {1}, text};
}

WalkStep ParseChoice(WalkStep::Kind kind, const char* option, const std::wstring& text,
                     std::initializer_list<const wchar_t*> choices) {
  // The match is exact and case-sensitive, so "ok" fails for --answer.
  for (const wchar_t* choice : choices)
    if (text == choice) return {kind, {}, text};
  std::string list;
  for (const wchar_t* choice : choices) list += (list.empty() ? "" : ", ") + Narrow(choice);
  throw CommandLineError(std::string(option) + " takes one of " + list + ", not \"" + Narrow(text) + "\"");
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::wstring>& args) {
  CommandLine line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::wstring& arg = args[i];
    // The lambda advances i past the value, so the value is never read as an option itself. It
    // throws when the option is the last argument.
    const auto value = [&]() -> const std::wstring& {
      if (i + 1 >= args.size()) throw CommandLineError(Narrow(arg) + " needs a value");
      return args[++i];
    };
    if (arg == L"--plugin") {
      line.Plugin = value();
    } else if (arg == L"--click") {
      line.Walk.push_back({WalkStep::Kind::Click, {}, {}});
    } else if (arg == L"--select") {
      line.Walk.push_back({WalkStep::Kind::Select, ParseRows(value()), {}});
    } else if (arg == L"--tab") {
      line.Walk.push_back({WalkStep::Kind::Tab, {}, value()});
    } else if (arg == L"--combo") {
      line.Walk.push_back({WalkStep::Kind::Combo, ParseCombo(value()), {}});
    } else if (arg == L"--shot") {
      line.Walk.push_back({WalkStep::Kind::Shot, {}, value()});
    } else if (arg == L"--press") {
      line.Walk.push_back(ParsePress(value()));
    } else if (arg == L"--camera") {
      line.Walk.push_back(ParseChoice(WalkStep::Kind::Camera, "--camera", value(),
                                      {L"start", L"save", L"stop", L"close"}));
    } else if (arg == L"--answer") {
      line.Walk.push_back(ParseChoice(WalkStep::Kind::Answer, "--answer", value(), {L"OK", L"Yes", L"No", L"Cancel"}));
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
