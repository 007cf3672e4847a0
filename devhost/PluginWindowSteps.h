#pragma once
// Scripted steps on the plug-in's own window, done as a user would through
// window messages: devhost cannot call into the plug-in's controls, so it
// finds them among the child windows of the top-level window with the
// plug-in's caption.

#include <windows.h>

#include <string>
#include <vector>

namespace devhost {

// The windows inside root (at any depth) of a system class such as
// "BUTTON", or of the plug-in's superclasses of it ("<prefix>.BUTTON").
std::vector<HWND> Descendants(HWND root, const wchar_t* className);

// text in UTF-8.
std::string Utf8(const std::wstring& text);

// text with every character outside ASCII as '?', for error texts.
std::string Narrow(const std::wstring& text);

// The top-level window of this process that holds a tab control: the one
// with this caption (other than except, the host's own window) first, else
// any, the host's own included (the plug-in's form may sit inside it).
HWND FindPluginWindow(const std::wstring& caption, HWND except);

// Clicks the tab with this caption on any tab control inside root (a mouse
// click on the tab, so the control asks its owner and tells it of the
// change). Empty result on success, else what went wrong.
std::string ClickTab(HWND root, const std::wstring& caption);

// Picks row `item` (0-based) of the n-th visible combo box inside root
// (1 = the highest on screen, ties left to right) and tells its parent as
// the box does when the user picks a row. Empty result on success.
std::string PickComboItem(HWND root, int n, int item);

}  // namespace devhost
