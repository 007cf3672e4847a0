#pragma once
// Errors of the dataset layer. Every message is meant for the user: what
// went wrong and, where it helps, on which table, field or statement.

#include "rtl/Exceptions.h"

// A misuse of a dataset (no such field, not in edit mode, closed...).
class EDatabaseError : public Exception {
 public:
  using Exception::Exception;
};

// An error reported by the SQLite engine. Message is SQLite's own text
// followed by the context; ErrorCode is SQLite's extended result code.
class EUniError : public EDatabaseError {
 public:
  EUniError(UnicodeString message, int errorCode)
      : EDatabaseError(std::move(message)), errorCode_(errorCode) {}
  int ErrorCode() const noexcept { return errorCode_; }

 private:
  int errorCode_;
};
