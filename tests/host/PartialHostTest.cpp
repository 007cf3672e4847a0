// velkaro.dll in a host that exports only two of the host API functions
// (set_button_image and set_button_text, defined below; no create_button,
// no on_selection_change, nothing else): the plug-in binds what there is,
// answers the neutral result for the rest and still loads.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "PluginUnderTest.h"
#include "ScratchFolder.h"

namespace {

std::vector<std::wstring> hostCalls;

}  // namespace

extern "C" __declspec(dllexport) void set_button_image(viewer::PluginHandle, std::int32_t button,
                                                       const wchar_t* path) {
  hostCalls.push_back(L"set_button_image " + std::to_wstring(button) + L" " + (path ? path : L"(null)"));
}

extern "C" __declspec(dllexport) void set_button_text(viewer::PluginHandle, std::int32_t button, const wchar_t* text,
                                                      const wchar_t* hint) {
  hostCalls.push_back(L"set_button_text " + std::to_wstring(button) + L" " + (text ? text : L"(null)") + L" " +
                      (hint ? hint : L"(null)"));
}

namespace {

int hostToken;

TEST(PartialHost, LoadWithoutCreateButtonPassesButtonIdZeroOnAndCompletes) {
  ScratchFolder scratch;
  const std::wstring temp = scratch.MakeFolder(L"temp");
  TempFolderOverride tempOverride(temp);
  MessageBoxLog().clear();
  hostCalls.clear();
  {
    PluginUnderTest plugin(scratch.MakeFolder(L"dll"));
    ASSERT_TRUE(plugin.Loaded());
    const ApiVersion host{5, 43};
    ApiVersion answer{};
    plugin.get_api_verion(&host, &answer);
    EXPECT_EQ(answer.Major, 5);
    EXPECT_EQ(answer.Minor, 43);

    plugin.Start(&hostToken);
    const std::vector<std::wstring> expected = {
        L"set_button_image 0 " + temp + L"\\velkaro.png",
        L"set_button_text 0 Velkaro Velkaro",
    };
    EXPECT_EQ(hostCalls, expected);
    EXPECT_TRUE(FileExistsW(temp + L"\\velkaro.png"));
    plugin.Stop();
  }
  EXPECT_EQ(hostCalls.size(), 2u);
  EXPECT_TRUE(MessageBoxLog().empty());
}

}  // namespace
