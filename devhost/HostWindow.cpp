/*
 * Builds and runs devhost's main window. Create registers the main and ribbon classes and creates
 * the window, whose WM_CREATE makes the ribbon, element list, file list, call log and status bar.
 * It then loads the IFC files and the plug-in and starts the scripted walk. Host calls reach the
 * window through OnHostCall and the process-wide theWindow pointer. They, like the list's change
 * notifications, only post private messages guarded by pending flags, so a burst costs one log
 * update, one ribbon rebuild or one selection sent to the model. Errors go to message boxes, or
 * with a log file into errors_ and the call log, which is written as UTF-8 when the window is
 * destroyed.
 */
#include "devhost/HostWindow.h"

#include <commctrl.h>
#include <commdlg.h>

#include <exception>
#include <string>

#include "devhost/model/HostCallText.h"
#include "devhost/model/IfcImport.h"

namespace devhost {

namespace {

const wchar_t kMainClass[] = L"VelkaroDevHost";
const wchar_t kRibbonClass[] = L"VelkaroDevHostRibbon";

// The window's own messages and timers; the walk's (WalkRunner) lie above.
enum : UINT {
  // Each is posted at most once while its pending flag is set; its handler clears the flag before
  // acting, so changes made during the handling post again.
  kMsgSelection = WM_APP + 1,  // the element list's selection changed
  kMsgRibbon,                  // the plug-in changed its buttons
  kMsgCalls,                   // the call log grew
};

// Polls every 250 ms for the quit file, set only when --quit-file was given.
enum : UINT_PTR { kTimerQuit = 1 };

enum : int {
  // Ribbon buttons get kFirstRibbonButton plus the model's button id as control id: button 3
  // becomes 1003, and ClickRibbonButton subtracts the base back.
  kIdElements = 10,
  kIdFiles,
  kIdCalls,
  kIdStatus,
  kMenuOpen = 100,
  kMenuExit,
  kFirstRibbonButton = 1000,
};

// 8 pixels above the 86-pixel buttons and 10 below them.
constexpr int kRibbonHeight = 104;
constexpr int kButtonWidth = 84;
constexpr int kButtonHeight = 86;
constexpr int kIconSize = 48;

// The handle this host gives the plug-in: the address of a token of its own.
int pluginToken;

// Set in Create before the window exists and cleared on WM_DESTROY; the static callbacks check it
// for null.
HostWindow* theWindow = nullptr;  // for OnHostCall; one window per process

// With length -1 the size counts the terminator: "ab" gives 3 and a 2-character string. A null
// text, an empty one or a failed conversion gives an empty string.
std::wstring Wide(const char* text) {
  std::wstring out;
  if (!text) return out;
  const int size = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  if (size > 1) {
    out.resize(static_cast<std::size_t>(size - 1));
    MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), size);
  }
  return out;
}

void AddColumn(HWND list, int index, const wchar_t* title, int width) {
  LVCOLUMNW column{};
  // LVCF_SUBITEM ties each column to the sub-item of the same index, which SetCell's column
  // argument addresses.
  column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
  column.pszText = const_cast<wchar_t*>(title);
  column.cx = width;
  column.iSubItem = index;
  ListView_InsertColumn(list, index, &column);
}

void SetCell(HWND list, int row, int column, const std::wstring& text) {
  ListView_SetItemText(list, row, column, const_cast<wchar_t*>(text.c_str()));
}

}  // namespace

HostWindow::HostWindow(HINSTANCE instance, CommandLine options)
    : instance_(instance), options_(std::move(options)), walk_(*this, options_) {}

bool HostWindow::Create(int show) {
  WNDCLASSEXW main{};
  main.cbSize = sizeof main;
  main.lpfnWndProc = MainProc;
  main.hInstance = instance_;
  main.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  main.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  main.lpszClassName = kMainClass;
  main.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
  // Same settings as the main class but no background brush, since RibbonProc paints the
  // background itself on WM_ERASEBKGND.
  WNDCLASSEXW ribbon = main;
  ribbon.lpfnWndProc = RibbonProc;
  ribbon.hbrBackground = nullptr;
  ribbon.lpszClassName = kRibbonClass;
  // Fails when either class cannot be registered, for instance when it already is.
  if (!RegisterClassExW(&main) || !RegisterClassExW(&ribbon)) return false;

  HMENU menu = CreateMenu();
  HMENU file = CreatePopupMenu();
  AppendMenuW(file, MF_STRING, kMenuOpen, L"&Open IFC file...");
  AppendMenuW(file, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(file, MF_STRING, kMenuExit, L"E&xit");
  AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"&File");

  theWindow = this;
  // this travels as the creation parameter that MainProc stores at WM_NCCREATE.
  window_ = CreateWindowExW(0, kMainClass, L"Velkaro development host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                            CW_USEDEFAULT, CW_USEDEFAULT, 1120, 720, nullptr, menu, instance_, this);
  if (!window_) return false;
  // The window is shown and painted before the files and plug-in load.
  ShowWindow(window_, show);
  UpdateWindow(window_);

  HostModel& model = TheHostModel();
  // Hooked before loading, so calls the plug-in makes while it loads already reach the call log
  // and ribbon.
  model.OnCall = OnHostCall;
  // In command-line order; a file that fails is reported by LoadFile and the next one still loads.
  for (const std::wstring& path : options_.IfcFiles) LoadFile(path);
  LoadPlugin();
  if (!options_.QuitFile.empty()) SetTimer(window_, kTimerQuit, 250, nullptr);
  // The walk starts last, once the model and plug-in are in place.
  walk_.Start(window_);
  return true;
}

LRESULT CALLBACK HostWindow::MainProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Messages before WM_NCCREATE find no pointer yet and go to DefWindowProcW below.
  if (message == WM_NCCREATE) {
    auto* self = static_cast<HostWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->window_ = window;
  }
  auto* self = reinterpret_cast<HostWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return DefWindowProcW(window, message, wparam, lparam);
  // No exception leaves the window procedure: it is reported and the message returns 0.
  try {
    return self->Handle(message, wparam, lparam);
  } catch (const std::exception& error) {
    self->ReportError(error.what());
  } catch (...) {
    self->ReportError("unknown error");
  }
  return 0;
}

// The ribbon paints its background and hands its buttons' drawing and
// clicks to the main window.
LRESULT CALLBACK HostWindow::RibbonProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  try {
    switch (message) {
      // Light fill plus a one-pixel shadow line along the bottom edge; returning 1 tells Windows
      // the background is erased.
      case WM_ERASEBKGND: {
        RECT area;
        GetClientRect(window, &area);
        HBRUSH light = CreateSolidBrush(RGB(245, 246, 250));
        FillRect(reinterpret_cast<HDC>(wparam), &area, light);
        DeleteObject(light);
        RECT line{area.left, area.bottom - 1, area.right, area.bottom};
        FillRect(reinterpret_cast<HDC>(wparam), &line, GetSysColorBrush(COLOR_3DSHADOW));
        return 1;
      }
      case WM_DRAWITEM:
        // Owner-drawn buttons send WM_DRAWITEM to their parent, the ribbon, which passes it on to
        // the main window.
        if (theWindow) theWindow->DrawRibbonButton(*reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
        return TRUE;
      case WM_COMMAND:
        if (HIWORD(wparam) == BN_CLICKED && theWindow) theWindow->ClickRibbonButton(LOWORD(wparam));
        return 0;
      default:
        break;
    }
  } catch (const std::exception& error) {
    if (theWindow) theWindow->ReportError(error.what());
    return 0;
  } catch (...) {
    if (theWindow) theWindow->ReportError("unknown error");
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// The call log view draws the model's log: a call costs nothing here but one
// posted message per burst (a selection makes dozens of calls), on which the
// view shows the log's new end once.
void HostWindow::OnHostCall(const HostCall& call) {
  // Calls made before the call log exists or after WM_DESTROY are ignored.
  if (!theWindow || !theWindow->calls_) return;
  if (!theWindow->callsPending_) {
    theWindow->callsPending_ = true;
    PostMessageW(theWindow->window_, kMsgCalls, 0, 0);
  }
  // Only functions whose names start with create_button or set_button rebuild the ribbon,
  // coalesced like the log update.
  if (call.Function.starts_with("create_button") || call.Function.starts_with("set_button")) {
    if (!theWindow->ribbonPending_) {
      theWindow->ribbonPending_ = true;
      PostMessageW(theWindow->window_, kMsgRibbon, 0, 0);
    }
  }
}

LRESULT HostWindow::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  // The walk sees every message first; one it consumes returns 0 without reaching the switch.
  if (walk_.Handle(message, wparam)) return 0;
  switch (message) {
    case WM_CREATE:
      CreateChildren();
      return 0;
    case WM_SIZE:
      Layout();
      return 0;
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case kMenuOpen:
          OpenFileDialog();
          break;
        case kMenuExit:
          Close();
          break;
        default:
          break;
      }
      return 0;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lparam);
      if (header->idFrom == kIdElements && header->code == LVN_ITEMCHANGED) {
        const auto* change = reinterpret_cast<const NMLISTVIEW*>(lparam);
        // LVN_ITEMCHANGED also arrives for focus changes; XOR of the old and new state keeps only
        // flipped bits. A change of focus alone leaves LVIS_SELECTED clear.
        const bool selection = (change->uChanged & LVIF_STATE) && ((change->uOldState ^ change->uNewState) & LVIS_SELECTED);
        // One user action changes several rows: tell the plug-in once.
        if (selection && !filling_ && !selectionPending_) {
          selectionPending_ = true;
          PostMessageW(window_, kMsgSelection, 0, 0);
        }
      }
      return 0;
    }
    case kMsgSelection:
      selectionPending_ = false;
      SendSelection();
      return 0;
    case kMsgCalls:
      callsPending_ = false;
      callLog_.Update();
      return 0;
    case kMsgRibbon:
      ribbonPending_ = false;
      RebuildRibbon();
      return 0;
    case WM_TIMER:
      // The quit file counts as present as soon as its attributes can be read.
      if (wparam == kTimerQuit && GetFileAttributesW(options_.QuitFile.c_str()) != INVALID_FILE_ATTRIBUTES) {
        KillTimer(window_, kTimerQuit);
        Close();
      }
      return 0;
    case WM_CLOSE:
      // Goes through Close so the plug-in is unloaded before the window is destroyed.
      Close();
      return 0;
    case WM_DESTROY:
      // Detaching OnCall stops later calls from reaching this window. The log is written before
      // theWindow is cleared. PostQuitMessage ends the message loop in wWinMain.
      plugin_.Unload();
      TheHostModel().OnCall = nullptr;
      WriteLogFile();
      theWindow = nullptr;
      if (font_) DeleteObject(font_);
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wparam, lparam);
}

void HostWindow::CreateChildren() {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  // When the metrics cannot be read, font_ stays null and the controls keep their default font.
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
    font_ = CreateFontIndirectW(&metrics.lfMessageFont);
  }
  const auto child = [&](DWORD exStyle, const wchar_t* cls, const wchar_t* text, DWORD style, int id) {
    // Children start at a placeholder 10 by 10 size; Layout places them on WM_SIZE.
    HWND w = CreateWindowExW(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, window_,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_, nullptr);
    if (w && font_) SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    return w;
  };
  ribbon_ = child(0, kRibbonClass, L"", WS_CLIPCHILDREN, 0);
  elements_ = child(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"", LVS_REPORT | LVS_SHOWSELALWAYS | WS_TABSTOP, kIdElements);
  ListView_SetExtendedListViewStyle(elements_, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  AddColumn(elements_, 0, L"GUID", 175);
  AddColumn(elements_, 1, L"Name", 230);
  AddColumn(elements_, 2, L"Tag", 55);
  AddColumn(elements_, 3, L"Entity", 140);
  filesLabel_ = child(0, WC_STATICW, L"Loaded IFC files (the last one is the plug-in's)", 0, 0);
  // LBS_NOINTEGRALHEIGHT keeps the exact height Layout gives. The 1200-pixel horizontal extent set
  // below lets long paths scroll sideways.
  files_ = child(WS_EX_CLIENTEDGE, WC_LISTBOXW, L"", WS_VSCROLL | WS_HSCROLL | LBS_NOINTEGRALHEIGHT, kIdFiles);
  callsLabel_ = child(0, WC_STATICW, L"Host API calls of the plug-in ([host]: this host's own actions)", 0, 0);
  // May be null; OnHostCall then ignores calls, and Layout moves nothing for it.
  calls_ = callLog_.Create(instance_, window_, kIdCalls, font_);
  SendMessageW(files_, LB_SETHORIZONTALEXTENT, 1200, 0);
  status_ = child(0, STATUSCLASSNAMEW, L"No plug-in loaded", SBARS_SIZEGRIP, kIdStatus);
}

void HostWindow::Layout() {
  // Returns when the children were never created.
  if (!ribbon_) return;
  RECT area;
  GetClientRect(window_, &area);
  // The status bar sizes itself on WM_SIZE; its height is then read back from its window
  // rectangle.
  SendMessageW(status_, WM_SIZE, 0, 0);
  RECT statusRect{};
  GetWindowRect(status_, &statusRect);
  const int statusHeight = statusRect.bottom - statusRect.top;
  const int width = area.right;
  const int bottom = area.bottom - statusHeight;
  const int gap = 6;
  const int labelHeight = 18;
  MoveWindow(ribbon_, 0, 0, width, kRibbonHeight, TRUE);
  const int top = kRibbonHeight + gap;
  // The element list takes three fifths of the width. With a width of 1100, leftWidth is 660, the
  // list spans x 6 to 660 and the right column starts at 666, 428 wide.
  const int leftWidth = width * 3 / 5;
  MoveWindow(elements_, gap, top, leftWidth - gap, bottom - top - gap, TRUE);
  const int rightX = leftWidth + gap;
  const int rightWidth = width - rightX - gap;
  const int filesHeight = 96;
  MoveWindow(filesLabel_, rightX, top, rightWidth, labelHeight, TRUE);
  MoveWindow(files_, rightX, top + labelHeight, rightWidth, filesHeight, TRUE);
  const int callsTop = top + labelHeight + filesHeight + gap;
  MoveWindow(callsLabel_, rightX, callsTop, rightWidth, labelHeight, TRUE);
  MoveWindow(calls_, rightX, callsTop + labelHeight, rightWidth, bottom - callsTop - labelHeight - gap, TRUE);
}

void HostWindow::LoadFile(const std::wstring& path) {
  try {
    // Model warnings go into the call log as "warning" entries, not into errors_.
    for (const std::string& warning : LoadIfcFile(path, TheHostModel()).Warnings) {
      LogHostAction("warning", {Wide(warning.c_str())});
    }
  } catch (const std::exception& error) {
    ReportError(error.what());
  }
  // The lists are refilled even after a failed load.
  FillElements();
  FillFiles();
}

void HostWindow::OpenFileDialog() {
  wchar_t path[MAX_PATH] = L"";
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = window_;
  dialog.lpstrFilter = L"IFC files (*.ifc)\0*.ifc\0All files (*.*)\0*.*\0";
  dialog.lpstrFile = path;
  dialog.nMaxFile = MAX_PATH;
  dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  // Cancelling the dialog loads nothing.
  if (GetOpenFileNameW(&dialog)) LoadFile(path);
}

void HostWindow::LoadPlugin() {
  try {
    // The plug-in gets the address of pluginToken as its handle, and the main window.
    plugin_.Load(options_.Plugin, &pluginToken, window_);
    const std::wstring text = L"Plug-in " + plugin_.Name + L" (API " + std::to_wstring(plugin_.Major) + L"." +
                              std::to_wstring(plugin_.Minor) + L"): " + plugin_.Description + L", " +
                              plugin_.Author + L", " + plugin_.Web + L", " + plugin_.Email;
    SetWindowTextW(status_, text.c_str());
  } catch (const std::exception& error) {
    SetWindowTextW(status_, L"No plug-in loaded");
    ReportError(error.what());
  }
  // Rebuilt in either case, from whatever buttons the model holds.
  RebuildRibbon();
}

void HostWindow::RebuildRibbon() {
  // Every old button and image goes, and the buttons are rebuilt from the model left to right, 88
  // pixels apart from x 8.
  for (HWND button : buttons_) DestroyWindow(button);
  buttons_.clear();
  images_.clear();
  int x = 8;
  for (const RibbonButton& button : TheHostModel().Buttons()) {
    HWND w = CreateWindowExW(0, WC_BUTTONW, button.Text.c_str(), WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, x, 8,
                             kButtonWidth, kButtonHeight, ribbon_,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstRibbonButton + button.Id)),
                             instance_, nullptr);
    // Button and image are pushed together only after a window exists, so buttons_[i] and
    // images_[i] always describe the same button.
    if (!w) continue;
    if (font_) SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    PngImage image;
    if (!button.Image.empty()) image.Load(button.Image);
    buttons_.push_back(w);
    images_.push_back(std::move(image));
    x += kButtonWidth + 4;
  }
  InvalidateRect(ribbon_, nullptr, TRUE);
}

void HostWindow::DrawRibbonButton(const DRAWITEMSTRUCT& item) {
  std::size_t index = 0;
  while (index < buttons_.size() && buttons_[index] != item.hwndItem) ++index;
  if (index == buttons_.size()) return;
  // The caption comes from the model by control id; a button the model no longer has is drawn
  // without one.
  const RibbonButton* button = TheHostModel().FindButton(static_cast<std::int32_t>(item.CtlID) - kFirstRibbonButton);
  HDC dc = item.hDC;
  RECT area = item.rcItem;
  const bool pressed = item.itemState & ODS_SELECTED;
  HBRUSH back = CreateSolidBrush(pressed ? RGB(204, 222, 245) : RGB(245, 246, 250));
  FillRect(dc, &area, back);
  DeleteObject(back);
  if (pressed || (item.itemState & ODS_FOCUS)) FrameRect(dc, &area, GetSysColorBrush(COLOR_HIGHLIGHT));
  // The icon is centred: on an 84-pixel button it starts 18 pixels from the left edge.
  const int iconX = area.left + (area.right - area.left - kIconSize) / 2;
  if (!images_[index].Empty()) {
    images_[index].Draw(dc, iconX, area.top + 6, kIconSize, kIconSize);
  } else {
    RECT placeholder{iconX, area.top + 6, iconX + kIconSize, area.top + 6 + kIconSize};
    FrameRect(dc, &placeholder, GetSysColorBrush(COLOR_3DSHADOW));
  }
  // The caption sits 4 pixels below the icon, one line, cut with an ellipsis.
  RECT text{area.left + 2, area.top + 6 + kIconSize + 4, area.right - 2, area.bottom - 2};
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  HGDIOBJ old = font_ ? SelectObject(dc, font_) : nullptr;
  const std::wstring caption = button ? button->Text : L"";
  DrawTextW(dc, caption.c_str(), -1, &text, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_END_ELLIPSIS);
  if (old) SelectObject(dc, old);
}

void HostWindow::ClickRibbonButton(int id) {
  // Ids below the base, such as 0, are ignored.
  if (id >= kFirstRibbonButton) ClickButton(id - kFirstRibbonButton);
}

void HostWindow::ClickButton(std::int32_t id) {
  // Logged before the click, so the log shows the host's action ahead of the calls the plug-in
  // makes in response.
  LogHostAction("[host] click", {std::to_wstring(id)});
  TheHostModel().Click(id);
}

void HostWindow::FillElements() {
  // Set while rows are deleted and added so those changes post no selection.
  filling_ = true;
  ListView_DeleteAllItems(elements_);
  int row = 0;
  for (const ModelObject& object : TheHostModel().Objects()) {
    // Only element objects are listed; each row's lParam holds its object id, which SendSelection
    // reads back.
    if (object.Kind != kKindElement) continue;
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = row;
    const std::wstring guid = FindTextValue(object, L"GUID").value_or(L"");
    item.pszText = const_cast<wchar_t*>(guid.c_str());
    item.lParam = static_cast<LPARAM>(object.Id);
    // A failed insert skips the object without using up its row number.
    if (ListView_InsertItem(elements_, &item) < 0) continue;
    SetCell(elements_, row, 1, FindTextValue(object, L"name").value_or(L""));
    SetCell(elements_, row, 2, FindTextValue(object, L"Tag").value_or(L""));
    SetCell(elements_, row, 3, Wide(object.EntityType ? object.EntityType->c_str() : nullptr));
    ++row;
  }
  filling_ = false;
}

void HostWindow::FillFiles() {
  SendMessageW(files_, LB_RESETCONTENT, 0, 0);
  for (const std::wstring& path : TheHostModel().LoadedFiles()) {
    SendMessageW(files_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(path.c_str()));
  }
}

void HostWindow::SendSelection() {
  std::vector<ObjectId> ids;
  int row = -1;
  // Starting from -1 visits every selected row in list order; no selected rows sends an empty
  // list.
  while ((row = ListView_GetNextItem(elements_, row, LVNI_SELECTED)) >= 0) {
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    if (ListView_GetItem(elements_, &item)) ids.push_back(static_cast<ObjectId>(item.lParam));
  }
  std::vector<std::wstring> args;
  for (const ObjectId id : ids) args.push_back(std::to_wstring(id));
  LogHostAction("[host] select", std::move(args));
  TheHostModel().Select(std::move(ids));
}

void HostWindow::SelectRows(const std::vector<int>& rows) {
  SetFocus(elements_);
  // Index -1 clears selection and focus on every row before the requested rows are set.
  ListView_SetItemState(elements_, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  const int count = ListView_GetItemCount(elements_);
  for (const int row : rows) {
    // Rows are 1-based. With 5 rows, {2,9} selects the second row and reports 9.
    if (row < 1 || row > count) {
      ReportError(("--select: there is no row " + std::to_string(row)).c_str());
      continue;
    }
    ListView_SetItemState(elements_, row - 1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_EnsureVisible(elements_, row - 1, FALSE);
  }
  // An empty selection changes no row when nothing was selected: tell the
  // plug-in all the same, as the host does after every selection command.
  if (!selectionPending_) {
    selectionPending_ = true;
    PostMessageW(window_, kMsgSelection, 0, 0);
  }
}

void HostWindow::Close() {
  // A window that was never created or is already destroyed has nothing to close.
  if (!window_) return;
  // The plug-in goes first, while the window it may own windows of exists.
  plugin_.Unload();
  TheHostModel().ForgetPlugin();
  DestroyWindow(window_);
}

void HostWindow::ReportError(const char* what) {
  // With a log file the error is kept in errors_ and also logged as an "error" entry among the
  // host calls.
  if (!options_.LogFile.empty()) {
    errors_.push_back(what);
    LogHostAction("error", {Wide(what)});
    return;
  }
  MessageBoxW(window_, Wide(what).c_str(), L"Velkaro development host", MB_OK | MB_ICONERROR);
}

void HostWindow::LogHostAction(const char* action, std::vector<std::wstring> args) {
  // Host actions are recorded as host calls with a null second field, so they share the log's
  // order and formatting.
  TheHostModel().Record(HostCall{action, nullptr, std::move(args)});
}

void HostWindow::WriteLogFile() {
  // Each call is formatted and converted to UTF-8 one line at a time; a line that fails conversion
  // adds nothing.
  if (options_.LogFile.empty()) return;
  std::string text;
  for (const HostCall& call : TheHostModel().Calls()) {
    const std::wstring line = FormatHostCall(call, TheHostModel()) + L"\n";
    const int size = WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0) {
      WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), utf8.data(), size, nullptr,
                          nullptr);
    }
    text += utf8;
  }
  // CREATE_ALWAYS replaces any earlier file.
  HANDLE file = CreateFileW(options_.LogFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    // Runs during WM_DESTROY, so this error reaches errors_ but not the log itself.
    errors_.push_back("cannot write the log file");
    return;
  }
  DWORD written = 0;
  if (!WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) || written != text.size()) {
    errors_.push_back("cannot write the log file");
  }
  CloseHandle(file);
}

}  // namespace devhost
