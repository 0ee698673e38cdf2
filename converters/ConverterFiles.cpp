#include "ConverterFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Errors.h"

namespace velquin {

TReadLockedFile::TReadLockedFile(const std::filesystem::path& fileName) {
  FFile = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (FFile < 0) throw FileOpenError(fileName.string());
  struct stat info {};
  int code = 0;
  if (::fstat(FFile, &info) != 0)
    code = errno;
  else if (S_ISDIR(info.st_mode))
    code = EISDIR;
  else if (::flock(FFile, LOCK_SH | LOCK_NB) != 0)
    code = errno;
  if (code != 0) {
    ::close(FFile);
    errno = code;
    throw FileOpenError(fileName.string());
  }
  FBuffer = std::make_unique<TFileBuffer>(FFile, info.st_size);
  FStream.rdbuf(FBuffer.get());
}

TReadLockedFile::~TReadLockedFile() { ::close(FFile); }

std::streambuf::pos_type TReadLockedFile::TFileBuffer::seekoff(off_type offset, std::ios_base::seekdir dir,
                                                               std::ios_base::openmode) {
  // A byte fetched by underflow is pending behind gptr; drop it, its position is FPosition - 1.
  if (gptr() != egptr()) --FPosition;
  setg(nullptr, nullptr, nullptr);
  const off_type origin = dir == std::ios_base::beg ? 0 : dir == std::ios_base::cur ? FPosition : FSize;
  if (origin + offset < 0) return pos_type(off_type(-1));
  FPosition = origin + offset;
  return pos_type(FPosition);
}

std::streambuf::pos_type TReadLockedFile::TFileBuffer::seekpos(pos_type position, std::ios_base::openmode which) {
  return seekoff(off_type(position), std::ios_base::beg, which);
}

std::streamsize TReadLockedFile::TFileBuffer::ReadAt(char* out, std::streamsize count) {
  std::streamsize done = 0;
  while (done < count) {
    const ssize_t n = ::pread(FFile, out + done, static_cast<size_t>(count - done), FPosition);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
    FPosition += n;
  }
  return done;
}

std::streamsize TReadLockedFile::TFileBuffer::xsgetn(char* out, std::streamsize count) {
  std::streamsize done = 0;
  if (count > 0 && gptr() != egptr()) {
    *out = FByte;
    setg(nullptr, nullptr, nullptr);
    done = 1;
  }
  return done + ReadAt(out + done, count - done);
}

std::streambuf::int_type TReadLockedFile::TFileBuffer::underflow() {
  if (gptr() != egptr()) return traits_type::to_int_type(FByte);
  if (ReadAt(&FByte, 1) != 1) return traits_type::eof();
  setg(&FByte, &FByte, &FByte + 1);
  return traits_type::to_int_type(FByte);
}

void WriteOutputFile(const std::filesystem::path& fileName, std::span<const uint8_t> data) {
  // One open, write and close per file: the extraction writes tens of thousands of them.
  const int file = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (file < 0) throw FileCreateError(fileName.string());
  size_t written = 0;
  while (written < data.size()) {
    const ssize_t n = ::write(file, data.data() + written, data.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  const bool closed = ::close(file) == 0;
  if (written < data.size() || !closed) throw WriteError();
}

}  // namespace velquin
