#pragma once
// The application object: its title and the standard report of an
// exception that nobody handled (a message box with the error's text).

#include <exception>

#include "rtl/UnicodeString.h"

class TObject;

class TApplication {
 public:
  // The executable's file name without folder and extension.
  UnicodeString Title() const;

  // Reports the exception in flight (call from a catch block): a message
  // box with its message; nothing for EAbort. Never throws.
  void HandleException(TObject* sender) noexcept;
  // Reports one exception object the same way.
  void ShowException(const std::exception& error) noexcept;
};

extern TApplication* const Application;

// Runs body; any exception that escapes it is reported by the application
// object instead of leaving the caller. For entry points the host calls.
template <typename Body>
void GuardBoundary(Body&& body) noexcept {
  try {
    body();
  } catch (...) {
    Application->HandleException(nullptr);
  }
}
