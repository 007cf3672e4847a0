#pragma once
// The platform's exception classes. Every one carries a user-readable
// message; EAbort is the silent abort that reports show nothing for.

#include <exception>
#include <string>
#include <utility>

#include "rtl/UnicodeString.h"

class Exception : public std::exception {
 public:
  explicit Exception(UnicodeString message);
  const UnicodeString& Message() const noexcept { return message_; }
  const char* what() const noexcept override { return utf8_.c_str(); }

 private:
  UnicodeString message_;
  std::string utf8_;
};

class EAbort : public Exception {
 public:
  EAbort() : Exception(L"Operation aborted") {}
};

// Raised by file and resource streams. ErrorCode is the Windows error code
// of the system call that failed (0 when none did), for callers that word
// the reason themselves.
class EStreamError : public Exception {
 public:
  explicit EStreamError(UnicodeString message, unsigned long errorCode = 0)
      : Exception(std::move(message)), errorCode_(errorCode) {}
  unsigned long ErrorCode() const noexcept { return errorCode_; }

 private:
  unsigned long errorCode_;
};
class EFCreateError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EFOpenError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EResNotFound : public Exception {
 public:
  using Exception::Exception;
};
// Raised when a text or number cannot be converted (a date, an integer).
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};
// Raised when an object is asked for something its state does not allow
// (a control without a parent window, a grid cell outside the grid).
class EInvalidOperation : public Exception {
 public:
  using Exception::Exception;
};

// The message of any exception in flight, for reports at a boundary.
UnicodeString ExceptionMessage(const std::exception& error);

// Text of a Windows error code, as the system words it.
UnicodeString SysErrorMessage(unsigned long code);
