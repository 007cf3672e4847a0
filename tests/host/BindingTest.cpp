// The binding of the host API (HostBinding.cpp) and its forwarding stubs
// (HostForwarding.S), linked into this executable, which plays the host: it
// exports a few host functions by name (BindingTestHost.def), some under
// near-miss names, and lacks all the others.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ImportHook.h"
#include "host/HostApi.h"

namespace {

int hostToken;
// An address used only as an opaque plugin handle. The host functions store it, and the tests
// compare it by identity.
void* const kHandle = &hostToken;

// What the host functions below received.
struct Received {
  std::string Function;
  void* Plugin = nullptr;
  std::int32_t I32 = 0;
  double D1 = 0, D2 = 0, D3 = 0;
  const wchar_t* Text = nullptr;
  std::int64_t I64 = 0;
  const void* Pointer = nullptr;
  std::uint64_t U64 = 0;
  bool B1 = false, B2 = false;
  viewer::ColorRGB Color{};
  int Calls = 0;
};
// Plain host functions have no object to report to, so they write into this one global record.
Received received;

void Receive(const char* function, void* plugin) {
  received.Function = function;
  received.Plugin = plugin;
  ++received.Calls;
}

}  // namespace

// The host's side, exported under the names in BindingTestHost.def.
extern "C" {

// Eight arguments that mix 32-bit and 64-bit integers, pointers and doubles. Each one's position
// and kind must survive forwarding. The result 42.125 is exact in binary, so equality comparison
// is safe.
double TestHost_get_item_value(void* plugin, std::int32_t i32, double d1, const wchar_t* text, std::int64_t i64,
                               double d2, const void* pointer, double d3) {
  Receive("get_item_value", plugin);
  received.I32 = i32;
  received.D1 = d1;
  received.Text = text;
  received.I64 = i64;
  received.D2 = d2;
  received.Pointer = pointer;
  received.D3 = d3;
  return 42.125;
}

void TestHost_set_visible_many(void* plugin, const void* pointer, std::uint64_t u64, double d1, std::int32_t i32,
                               bool b1, double d2, std::int64_t i64, const wchar_t* text) {
  Receive("set_visible_many", plugin);
  received.Pointer = pointer;
  received.U64 = u64;
  received.D1 = d1;
  received.I32 = i32;
  received.B1 = b1;
  received.D2 = d2;
  received.I64 = i64;
  received.Text = text;
}

std::intptr_t TestHost_get_selected_id(void* plugin) {
  Receive("get_selected_id", plugin);
  // Returns a value that uses all 64 bits, so a narrowed result would show.
  return static_cast<std::intptr_t>(0x123456789ABCDEF0LL);
}

// Differs from the binding's get_selected only in case, so it should not bind.
std::uint32_t TestHost_Get_Selected(void* plugin, viewer::Item*, std::uint32_t) {
  Receive("Get_Selected", plugin);
  return 99;
}

// This spelling differs from the binding's get_object_deafult_color; its result of 1 tells it
// apart from the export below, which returns 2.
std::intptr_t TestHost_get_object_default_color(void* plugin) {
  Receive("get_object_default_color", plugin);
  return 1;
}

std::intptr_t TestHost_get_object_deafult_color(void* plugin) {
  Receive("get_object_deafult_color", plugin);
  return 2;
}

void TestHost_select(void* plugin, std::uint64_t id, bool selected) {
  Receive("select", plugin);
  received.U64 = id;
  received.B1 = selected;
}

void TestHost_cross_sections_style(void* plugin, std::int32_t style, viewer::ColorRGB color, bool enabled) {
  Receive("cross_sections_style", plugin);
  received.I32 = style;
  received.Color = color;
  received.B1 = enabled;
}

void TestHost_zoom_to_in_view(void* plugin) { Receive("zoom_to_in_view", plugin); }

std::int32_t TestHost_create_button(void* plugin, std::int32_t kind, viewer::Callback click) {
  Receive("create_button", plugin);
  received.I32 = kind;
  received.Pointer = reinterpret_cast<const void*>(click);
  return 77;
}

}  // extern "C"

namespace {

template <typename Function>
const void* Address(Function function) {
  // Casting both sides to const void* lets function pointers of different types be compared.
  return reinterpret_cast<const void*>(function);
}

// The host functions whose pointers are bound now.
std::set<std::string> BoundNames() {
  std::set<std::string> names;
// VIEWER_HOST_FUNCTIONS calls the macro once per host function, with its name, result kind and
// shape. This expansion records each name whose pointer is set.
#define COLLECT(name, result, shape) \
  if (viewer::p_##name) names.insert(#name);
  VIEWER_HOST_FUNCTIONS(COLLECT)
#undef COLLECT
  return names;
}

std::size_t ListedNames() {
  std::size_t count = 0;
// Counts the entries of the same list, one increment per function.
#define COUNT(name, result, shape) ++count;
  VIEWER_HOST_FUNCTIONS(COUNT)
#undef COUNT
  return count;
}

// Each test starts unbound, as a library does before its process attach.
class Binding : public ::testing::Test {
 protected:
  void SetUp() override {
    // The flag and every pointer are cleared because load_viewer_functions does nothing once the
    // flag is set, as the second-load tests show.
    viewer::viewer_functions_loaded = false;
#define CLEAR(name, result, shape) viewer::p_##name = nullptr;
    VIEWER_HOST_FUNCTIONS(CLEAR)
#undef CLEAR
    received = Received{};
  }
};

TEST_F(Binding, ListHoldsTheHostsTwoHundredSeventyThreeNames) { EXPECT_EQ(ListedNames(), 273u); }

// The neutral result of a missing function depends on its result kind.
TEST_F(Binding, ResultKindsMatchTheHostsFunctions) {
  std::map<std::string, std::set<std::string>> kinds;
// Groups names by their result-kind token. The counts add up to the whole list: 139 + 126 + 6 + 1
// + 1 = 273.
#define KIND(name, result, shape) kinds[#result].insert(#name);
  VIEWER_HOST_FUNCTIONS(KIND)
#undef KIND
  EXPECT_EQ(kinds["R_INT"].size(), 139u);
  EXPECT_EQ(kinds["R_VOID"].size(), 126u);
  EXPECT_EQ(kinds["R_DOUBLE"], (std::set<std::string>{"get_draw_time", "get_volume", "get_total_area",
                                                       "get_solid_volume", "get_solid_area", "get_item_value"}));
  EXPECT_EQ(kinds["R_UNIT"], std::set<std::string>{"get_unit_factor"});
  EXPECT_EQ(kinds["R_NONE"], std::set<std::string>{"zoom_to_in_view"});
  for (const char* name : {"get_object_info", "get_measure", "get_view_rect", "draw_label", "on_selection_change",
                           "set_button_text", "set_button_image", "select", "cross_sections_style"}) {
    EXPECT_TRUE(kinds["R_VOID"].contains(name)) << name;
  }
  for (const char* name : {"get_selected", "get_childs", "create_button", "render_screenshot",
                           "get_loaded_ifc_filename", "get_all_objects_id", "get_object_deafult_color"}) {
    EXPECT_TRUE(kinds["R_INT"].contains(name)) << name;
  }
}

// The names as the host's documentation lists them, transcribed apart from
// the binding's own list.
const char* const kHostFunctionNames[] = {
#include "tests/fixtures/FuncionesAnfitrion.inc"
};

// GetProcAddress of this executable (the binding is linked in), recording
// every name looked up.
std::vector<std::string> lookedUp;
// Set from the hook before any lookup, so that RecordLookup can pass each call on to the real
// GetProcAddress.
const void* realGetProcAddress = nullptr;

FARPROC WINAPI RecordLookup(HMODULE module, LPCSTR name) {
  // GetProcAddress takes an ordinal in place of a name when the value fits in 16 bits, so only
  // real name pointers are recorded.
  if (reinterpret_cast<std::uintptr_t>(name) > 0xFFFF) lookedUp.push_back(name);
  const auto real = reinterpret_cast<FARPROC(WINAPI*)(HMODULE, LPCSTR)>(realGetProcAddress);
  return real(module, name);
}

TEST_F(Binding, LooksUpTheHostsTwoHundredSeventyThreeNamesInTheirOrder) {
  ImportHook hook(GetModuleHandleW(nullptr), "kernel32.dll", "GetProcAddress",
                  reinterpret_cast<const void*>(&RecordLookup));
  ASSERT_TRUE(hook.Installed());
  realGetProcAddress = hook.Original();
  lookedUp.clear();
  load_viewer_functions();
  EXPECT_EQ(lookedUp, std::vector<std::string>(std::begin(kHostFunctionNames), std::end(kHostFunctionNames)));
  EXPECT_EQ(std::size(kHostFunctionNames), 273u);
}

TEST_F(Binding, BindsExactlyTheNamesTheHostExportsCaseAndSpellingIncluded) {
  load_viewer_functions();
  EXPECT_TRUE(viewer::viewer_functions_loaded);
  // The eight names this executable exports under the binding's exact spelling. The near-miss
  // exports bind nothing.
  const std::set<std::string> expected = {"get_item_value", "set_visible_many",         "get_selected_id",
                                          "select",         "cross_sections_style",     "zoom_to_in_view",
                                          "create_button",  "get_object_deafult_color"};
  EXPECT_EQ(BoundNames(), expected);
  // "Get_Selected" does not bind get_selected; "get_object_default_color"
  // does not bind get_object_deafult_color, its own export does.
  EXPECT_EQ(viewer::p_get_selected, nullptr);
  EXPECT_EQ(Address(viewer::p_get_object_deafult_color), Address(&TestHost_get_object_deafult_color));
  EXPECT_EQ(Address(viewer::p_get_item_value), Address(&TestHost_get_item_value));
}

TEST_F(Binding, FunctionsTheHostLacksAnswerTheNeutralResultOfTheirKind) {
  load_viewer_functions();
  // A missing function of kind R_UNIT answers 1.0, R_DOUBLE answers 0.0, and R_INT answers zero in
  // the form of its type (0, nullptr, false).
  EXPECT_EQ(get_unit_factor(kHandle), 1.0);
  EXPECT_EQ(get_volume(kHandle, viewer::Item{5}), 0.0);
  EXPECT_EQ(get_total_area(kHandle), 0.0);
  EXPECT_EQ(get_selected(kHandle, nullptr, 0), 0u);
  EXPECT_EQ(get_loaded_ifc_files_count(kHandle), 0);
  EXPECT_EQ(get_loaded_ifc_filename(kHandle, 0), nullptr);
  EXPECT_EQ(get_all_objects_id(kHandle), viewer::Item{0});
  EXPECT_FALSE(render_screenshot(kHandle, 1, 1, nullptr));
  // A function without a result does nothing: the record stays as it was.
  viewer::ObjectInfo info{};
  info.Kind = 77;
  const viewer::Item id = 5;
  // get_object_info is R_VOID and missing, so the record keeps its Kind of 77.
  get_object_info(kHandle, &id, &info, 1);
  EXPECT_EQ(info.Kind, 77);
  set_color(kHandle, 1, 2, 3);
  EXPECT_EQ(received.Calls, 0);
}

TEST_F(Binding, ForwardingHandsOnEveryArgumentUnchangedAndReturnsTheHostsResult) {
  load_viewer_functions();
  const wchar_t text[] = L"texto";
  int object = 0;

  EXPECT_EQ(get_item_value(kHandle, std::int32_t{-7}, 1.5, text, std::int64_t{-1234567890123}, -2.25,
                           static_cast<const void*>(&object), 3.0e100),
            42.125);
  EXPECT_EQ(received.Function, "get_item_value");
  EXPECT_EQ(received.Plugin, kHandle);
  EXPECT_EQ(received.I32, -7);
  EXPECT_EQ(received.D1, 1.5);
  EXPECT_EQ(received.Text, text);
  EXPECT_EQ(received.I64, -1234567890123);
  EXPECT_EQ(received.D2, -2.25);
  EXPECT_EQ(received.Pointer, &object);
  EXPECT_EQ(received.D3, 3.0e100);

  // Takes nine arguments, led by a pointer and an unsigned 64-bit value with its top bit set, and
  // includes a bool between doubles.
  set_visible_many(kHandle, static_cast<const void*>(&object), std::uint64_t{0xFEDCBA9876543210ULL}, 0.125,
                   std::int32_t{123456}, true, -9.5, std::int64_t{-1}, text);
  EXPECT_EQ(received.Function, "set_visible_many");
  EXPECT_EQ(received.Plugin, kHandle);
  EXPECT_EQ(received.Pointer, &object);
  EXPECT_EQ(received.U64, 0xFEDCBA9876543210ULL);
  EXPECT_EQ(received.D1, 0.125);
  EXPECT_EQ(received.I32, 123456);
  EXPECT_TRUE(received.B1);
  EXPECT_EQ(received.D2, -9.5);
  EXPECT_EQ(received.I64, -1);
  EXPECT_EQ(received.Text, text);

  EXPECT_EQ(get_selected_id(kHandle), static_cast<std::intptr_t>(0x123456789ABCDEF0LL));
  // Answers 2 from the export spelled like the binding, not 1 from the correctly spelled one.
  EXPECT_EQ(get_object_deafult_color(kHandle), 2);

  // An id with all but the lowest bit set would show any narrowing to 32 bits.
  viewer::select(kHandle, 0xFFFFFFFFFFFFFFFEULL, true);
  EXPECT_EQ(received.Function, "select");
  EXPECT_EQ(received.U64, 0xFFFFFFFFFFFFFFFEULL);
  EXPECT_TRUE(received.B1);

  viewer::cross_sections_style(kHandle, -3, viewer::ColorRGB{10, 20, 30}, true);
  EXPECT_EQ(received.Function, "cross_sections_style");
  EXPECT_EQ(received.I32, -3);
  EXPECT_EQ(received.Color.R, 10);
  EXPECT_EQ(received.Color.G, 20);
  EXPECT_EQ(received.Color.B, 30);
  EXPECT_TRUE(received.B1);

  // A lambda without captures converts to a plain function pointer, so the host must receive that
  // same address.
  const viewer::Callback click = [] {};
  EXPECT_EQ(create_button(kHandle, 0, click), 77);
  EXPECT_EQ(received.Pointer, Address(click));
}

TEST_F(Binding, ZoomToInViewNeverReachesTheHost) {
  load_viewer_functions();
  // The pointer is bound, yet the call below must not reach the host.
  ASSERT_NE(viewer::p_zoom_to_in_view, nullptr);
  zoom_to_in_view(kHandle);
  EXPECT_EQ(received.Calls, 0);
}

void OtherItemValue() {}

TEST_F(Binding, SecondLoadChangesNothing) {
  load_viewer_functions();
  // Replaces a bound pointer by hand. The second load must leave it alone, which shows it does not
  // bind again.
  viewer::p_get_item_value = reinterpret_cast<decltype(viewer::p_get_item_value)>(&OtherItemValue);
  load_viewer_functions();
  EXPECT_EQ(Address(viewer::p_get_item_value), Address(&OtherItemValue));
  EXPECT_EQ(viewer::p_get_selected, nullptr);
}

// Stands in for GetProcAddress in a process whose executable exports none
// of the names.
FARPROC WINAPI FindNothing(HMODULE, LPCSTR) { return nullptr; }

TEST_F(Binding, SecondLoadChangesNothingAlsoWhenTheFirstFoundNone) {
  {
    ImportHook hook(GetModuleHandleW(nullptr), "kernel32.dll", "GetProcAddress", Address(&FindNothing));
    ASSERT_TRUE(hook.Installed());
    load_viewer_functions();
  }
  EXPECT_TRUE(BoundNames().empty());
  load_viewer_functions();
  EXPECT_TRUE(BoundNames().empty());
  // The host exports get_item_value, but the binding is done.
  EXPECT_EQ(get_item_value(kHandle, 1, 2.0), 0.0);
  EXPECT_EQ(create_button(kHandle, 0, nullptr), 0);
  EXPECT_EQ(received.Calls, 0);
}

}  // namespace
