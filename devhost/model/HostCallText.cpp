#include "devhost/model/HostCallText.h"

#include <cwchar>
#include <string_view>

namespace devhost {

namespace {

// Which arguments of a call are object ids: the first of the calls about one
// object, every one of the host's own selection.
bool IsObjectArgument(std::string_view function, std::size_t index) {
  if (function == "[host] select") return true;
  if (index != 0) return false;
  for (std::string_view about : {"get_object_info", "get_property_sets", "get_properties", "get_childs", "get_volume"}) {
    if (function == about) return true;
  }
  return false;
}

std::wstring WithGuid(const std::wstring& argument, const HostModel& model) {
  if (argument.empty() || argument.find_first_not_of(L"0123456789") != std::wstring::npos) return argument;
  const ModelObject* object = model.Find(std::wcstoull(argument.c_str(), nullptr, 10));
  if (!object) return argument;
  const std::optional<std::wstring> guid = FindTextValue(*object, L"GUID");
  return guid ? argument + L"=" + *guid : argument;
}

}  // namespace

std::wstring FormatHostCall(const HostCall& call, const HostModel& model) {
  std::wstring text(call.Function.begin(), call.Function.end());
  text += L"(";
  for (std::size_t i = 0; i < call.Args.size(); ++i) {
    if (i) text += L", ";
    text += IsObjectArgument(call.Function, i) ? WithGuid(call.Args[i], model) : call.Args[i];
  }
  return text + L")";
}

}  // namespace devhost
