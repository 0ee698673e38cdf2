/*
 * Opens a regular file read-only, keeps its descriptor and opening size, and reads from it by
 * absolute position.
 */
#include "InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Errors.h"

namespace velquin {

TInputFile::TInputFile(const std::filesystem::path& fileName) {
  // O_NONBLOCK: opening a FIFO without a writer would otherwise wait for one for ever.
  FFile = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (FFile < 0) throw FileOpenError(fileName.string());
  struct stat info {};
  const int code = ::fstat(FFile, &info) != 0 ? errno : S_ISDIR(info.st_mode) ? EISDIR : 0;
  if (code != 0 || !S_ISREG(info.st_mode)) {
    ::close(FFile);
    // FileOpenError takes its reason from errno, which close may have overwritten.
    errno = code;
    if (code != 0) throw FileOpenError(fileName.string());
    throw FileOpenError(fileName.string(), "It is not a regular file");
  }
  FSize = static_cast<uint64_t>(info.st_size);
}

TInputFile::~TInputFile() { ::close(FFile); }

uint64_t TInputFile::ReadAt(void* out, uint64_t count, uint64_t position) const {
  uint64_t done = 0;
  while (done < count) {
    // pread leaves the descriptor's offset alone, so reads do not depend on each other's order. A
    // short read continues after the bytes already stored, and an interrupted one is retried.
    const ssize_t n = ::pread(FFile, static_cast<char*>(out) + done, count - done, static_cast<off_t>(position + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<uint64_t>(n);
  }
  return done;
}

}  // namespace velquin
