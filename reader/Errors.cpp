/*
 * Builds the errors that the reader throws and the text of their call stacks. An Error records raw
 * return addresses when it is constructed, and StackTrace turns them into text on demand through
 * FrameText, DemangleFrame and Demangle. The factory functions pair a class name with its message
 * and return the error, leaving the throw to the caller.
 */
#include "Errors.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <typeinfo>

namespace velquin {

namespace {

std::string Demangle(const char* name) {
  int status = 0;
  // The demangler allocates its result with malloc, so it is released with free, not delete.
  std::unique_ptr<char, decltype(&std::free)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                  &std::free);
  return status == 0 && out ? std::string(out.get()) : std::string(name);
}

// "binary(mangled+0x12) [0x...]" -> "binary(demangled+0x12) [0x...]"
std::string DemangleFrame(const char* frame) {
  std::string text(frame);
  const auto open = text.find('(');
  const auto plus = text.find('+', open == std::string::npos ? 0 : open);
  // A frame without a symbol, such as "app(+0x12) [0x...]", has nothing between the parenthesis
  // and the plus, so it stays as it is.
  if (open == std::string::npos || plus == std::string::npos || plus <= open + 1) return text;
  return text.substr(0, open + 1) + Demangle(text.substr(open + 1, plus - open - 1).c_str()) +
         text.substr(plus);
}

std::string FrameText(void* const* frames, int count) {
  // One malloc block holds the array and its strings: free the block once, never a single string.
  std::unique_ptr<char*, decltype(&std::free)> symbols(backtrace_symbols(frames, count), &std::free);
  std::string text;
  if (!symbols) return text;
  for (int i = 0; i < count; ++i) {
    if (!text.empty()) text += '\n';
    text += DemangleFrame(symbols.get()[i]);
  }
  return text;
}

}  // namespace

std::string CaptureStackTrace() {
  void* frames[64];
  const int count = backtrace(frames, 64);
  // Frame 0 is this function and frame 1 the exception's constructor.
  return count > 2 ? FrameText(frames + 2, count - 2) : std::string();
}

Error::Error(std::string className, const std::string& message)
    : std::runtime_error(message), FClassName(std::move(className)) {
  // Only the addresses here: most errors are handled without a log, and naming the frames
  // costs far more than taking them.
  FFrameCount = backtrace(FFrames.data(), static_cast<int>(FFrames.size()));
}

// The text is kept even when it is empty, so the frames are named at most once.
const std::string& Error::StackTrace() const {
  // Frame 0 is the constructor.
  if (!FStackTrace) FStackTrace = FFrameCount > 1 ? FrameText(FFrames.data() + 1, FFrameCount - 1) : std::string();
  return *FStackTrace;
}

// The result is a plain Error, so a handler tells these kinds apart by ClassName, not by catch
// type.
Error ReadError() { return Error("EReadError", "Stream read error"); }

Error WriteError() { return Error("EWriteError", "Stream write error"); }

Error FileOpenError(const std::string& fileName) {
  // Taken first, because building the message may change errno.
  const int code = errno;
  return FileOpenError(fileName, std::strerror(code ? code : ENOENT));
}

Error FileOpenError(const std::string& fileName, const std::string& reason) {
  return Error("EFOpenError", "Cannot open file \"" + fileName + "\". " + reason);
}

Error FileCreateError(const std::string& fileName) {
  const int code = errno;
  return Error("EFCreateError", "Cannot create file \"" + fileName + "\". " + std::strerror(code ? code : EACCES));
}

Error ListIndexError(long long index) {
  return Error("EListError", "List index out of bounds (" + std::to_string(index) + ")");
}

std::string ExceptionClassName(const std::exception& e) {
  // Own errors give their stored name; others give the demangled dynamic type, for example
  // "std::runtime_error".
  if (const auto* own = dynamic_cast<const Error*>(&e)) return own->ClassName();
  return Demangle(typeid(e).name());
}

}  // namespace velquin
