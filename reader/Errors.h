#pragma once
// Failures of the system: every one carries the message the user sees and the class name
// that the error log prints (the names follow the Windows tool's, which users quote in reports).

#include <array>
#include <optional>
#include <stdexcept>
#include <string>

namespace velquin {

// Call stack of the current thread, one frame a line (empty when the platform records none).
std::string CaptureStackTrace();

class Error : public std::runtime_error {
 public:
  Error(std::string className, const std::string& message);
  const std::string& ClassName() const noexcept { return FClassName; }
  // Where the error was made, one frame a line; the frames are named at the first call.
  const std::string& StackTrace() const;

 private:
  std::string FClassName;
  std::array<void*, 64> FFrames{};
  int FFrameCount = 0;
  mutable std::optional<std::string> FStackTrace;
};

// Silent abort: handlers catch it like any failure, but no error box shows it.
class EAbort : public Error {
 public:
  EAbort() : Error("EAbort", "Operation aborted") {}
};

// Input/output failure with the operating system's error code.
class EInOutError : public Error {
 public:
  EInOutError(const std::string& message, int errorCode)
      : Error("EInOutError", message), FErrorCode(errorCode) {}
  int ErrorCode() const noexcept { return FErrorCode; }

 private:
  int FErrorCode;
};

// "Stream read error": a read past the end of a file or buffer.
Error ReadError();
// "Stream write error": a write that the destination did not take whole.
Error WriteError();
// A file that cannot be opened for reading: the system's reason, or `reason` when given.
Error FileOpenError(const std::string& fileName);
Error FileOpenError(const std::string& fileName, const std::string& reason);
// A file that cannot be created or written.
Error FileCreateError(const std::string& fileName);
// "List index out of bounds (%d)".
Error ListIndexError(long long index);

// Class name for the log of any exception, ours or the standard library's.
std::string ExceptionClassName(const std::exception& e);

}  // namespace velquin
