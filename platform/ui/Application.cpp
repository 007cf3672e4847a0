#include "ui/Application.h"

#include <windows.h>

#include "rtl/Exceptions.h"
#include "ui/Dialogs.h"

namespace {
TApplication application;
}

TApplication* const Application = &application;

UnicodeString TApplication::Title() const {
  wchar_t path[MAX_PATH];
  const DWORD size = GetModuleFileNameW(nullptr, path, MAX_PATH);
  UnicodeString name(path, size);
  name = name.substr(name.find_last_of(L"\\/") + 1);
  const size_t dot = name.find_last_of(L'.');
  return dot == UnicodeString::npos ? name : name.substr(0, dot);
}

void TApplication::HandleException(TObject*) noexcept {
  try {
    throw;
  } catch (const EAbort&) {
  } catch (const std::exception& error) {
    ShowException(error);
  } catch (...) {
    try {
      ModalSeam().ShowMessageBox({Title(), L"Unknown error", mtError, mbOK});
    } catch (...) {
    }
  }
}

void TApplication::ShowException(const std::exception& error) noexcept {
  try {
    UnicodeString text = ExceptionMessage(error);
    if (!text.empty() && text.back() != L'.') text += L'.';
    ModalSeam().ShowMessageBox({Title(), text, mtError, mbOK});
  } catch (...) {
  }
}
