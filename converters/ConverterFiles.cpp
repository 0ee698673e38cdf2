/*
 * Reads input files through a stream buffer that holds at most one byte, and writes output files
 * under a temporary name until they are complete. Larger reads go straight from the file into the
 * caller's memory, with FPosition as the only record of where the stream stands. On the output
 * side the order is open, Write, Commit: a failed write sets FFailed, which Commit checks before
 * it renames. CopyOutputFile joins both halves, so an error on either side leaves through the
 * destructor that removes the temporary file.
 */
#include "ConverterFiles.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <random>
#include <utility>
#include <vector>

#include "Errors.h"

namespace velquin {

namespace {
// Blocks of the whole-file copy: large enough that the copy runs at the disk's speed.
constexpr uint64_t kCopyBlockSize = 4 * 1024 * 1024;
}  // namespace

TReadLockedFile::TReadLockedFile(const std::filesystem::path& fileName) : FFile(fileName) {
  // LOCK_NB turns a lock held by a writer into an immediate failure instead of a wait.
  if (::flock(FFile.Descriptor(), LOCK_SH | LOCK_NB) != 0) throw FileOpenError(fileName.string());
  FBuffer = std::make_unique<TFileBuffer>(FFile);
  // FStream starts without a buffer and therefore in a bad state; rdbuf also clears that state, so
  // reads work from here on.
  FStream.rdbuf(FBuffer.get());
}

TReadLockedFile::~TReadLockedFile() = default;

std::streambuf::pos_type TReadLockedFile::TFileBuffer::seekoff(off_type offset, std::ios_base::seekdir dir,
                                                               std::ios_base::openmode) {
  // A byte fetched by underflow is pending behind gptr; drop it, its position is FPosition - 1.
  if (gptr() != egptr()) --FPosition;
  // The correction above matters for relative seeks: after a peek at 10 FPosition is 11, and tellg
  // must still give 10.
  setg(nullptr, nullptr, nullptr);
  const off_type origin = dir == std::ios_base::beg ? 0 : dir == std::ios_base::cur ? FPosition : static_cast<off_type>(FFile.Size());
  // A target before the file's start fails and leaves the position where it was.
  if (origin + offset < 0) return pos_type(off_type(-1));
  FPosition = origin + offset;
  return pos_type(FPosition);
}

std::streambuf::pos_type TReadLockedFile::TFileBuffer::seekpos(pos_type position, std::ios_base::openmode which) {
  return seekoff(off_type(position), std::ios_base::beg, which);
}

std::streamsize TReadLockedFile::TFileBuffer::ReadAt(char* out, std::streamsize count) {
  const uint64_t done = FFile.ReadAt(out, static_cast<uint64_t>(count), static_cast<uint64_t>(FPosition));
  FPosition += static_cast<off_type>(done);
  return static_cast<std::streamsize>(done);
}

std::streamsize TReadLockedFile::TFileBuffer::xsgetn(char* out, std::streamsize count) {
  std::streamsize done = 0;
  // A peeked byte is already counted in FPosition, so it is handed out first: after a peek at 10,
  // a read of 4 gives that byte and then bytes 11 to 13 from the file.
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

namespace {

// A name for the temporary file beside the target: hidden, recognisably the target's, and within
// the file system's name length.
std::filesystem::path TemporaryNameFor(const std::filesystem::path& fileName, uint64_t tag) {
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string suffix = ".";
  // Base 36 digits, lowest first: a tag of 37 gives "11000000".
  for (int i = 0; i < 8; ++i, tag /= 36) suffix += kDigits[tag % 36];
  suffix += ".part";
  std::string stem = fileName.filename().string();
  constexpr size_t kNameMax = 255;
  // The suffix takes 14 bytes and the leading dot one, so a longer file name is cut to its first
  // 240 bytes.
  if (1 + stem.size() + suffix.size() > kNameMax) stem.resize(kNameMax - 1 - suffix.size());
  return fileName.parent_path() / ("." + stem + suffix);
}

uint64_t NextTag() {
  thread_local std::mt19937_64 random(std::random_device{}() ^ (static_cast<uint64_t>(::getpid()) << 32) ^
                                      static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  return random();
}

}  // namespace

TOutputFile::TOutputFile(const std::filesystem::path& fileName) : FFileName(fileName) {
  // Another running copy may pick the same name in the same moment: O_EXCL and a new try.
  for (int attempt = 0; attempt < 100; ++attempt) {
    FTemporaryPath = TemporaryNameFor(fileName, NextTag());
    FFile = ::open(FTemporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (FFile >= 0) return;
    // Only a name that is already taken is worth another try; any other error would come back each
    // time.
    if (errno != EEXIST) break;
  }
  throw FileCreateError(fileName.string());
}

TOutputFile::~TOutputFile() {
  if (FFile >= 0) ::close(FFile);
  if (!FCommitted) ::unlink(FTemporaryPath.c_str());
}

void TOutputFile::Write(std::span<const uint8_t> data) {
  size_t written = 0;
  while (!FFailed && written < data.size()) {
    const ssize_t n = ::write(FFile, data.data() + written, data.size() - written);
    // A signal that arrives before any byte is written is no failure; a short write simply
    // continues at `written`.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) FFailed = true;
    else written += static_cast<size_t>(n);
  }
  if (FFailed) throw WriteError();
}

void TOutputFile::Write(std::string_view text) {
  Write(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

void TOutputFile::Commit() {
  // The descriptor is given up first, so the destructor can't close it a second time when this
  // function throws.
  const int file = std::exchange(FFile, -1);
  if ((file >= 0 && ::close(file) != 0) || FFailed) throw WriteError();
  // Comes after the close, so an error reported only then still leaves the old target in place.
  if (::rename(FTemporaryPath.c_str(), FFileName.c_str()) != 0) throw FileCreateError(FFileName.string());
  FCommitted = true;
}

void IgnoreFileSizeLimitSignal() { ::signal(SIGXFSZ, SIG_IGN); }

void WriteOutputFile(const std::filesystem::path& fileName, std::span<const uint8_t> data) {
  TOutputFile file(fileName);
  file.Write(data);
  file.Commit();
}

void CopyOutputFile(const std::filesystem::path& source, const std::filesystem::path& target) {
  TReadLockedFile input(source);
  TOutputFile output(target);
  // Never larger than the file; an empty source gives an empty block, skips the loop and still
  // creates an empty target.
  std::vector<uint8_t> block(static_cast<size_t>(std::min<uint64_t>(kCopyBlockSize, input.Size())));
  uint64_t copied = 0;
  while (copied < input.Size()) {
    input.Stream().read(reinterpret_cast<char*>(block.data()), static_cast<std::streamsize>(block.size()));
    // The last block may be short, so the count comes from gcount: 5 MiB is copied as 4 MiB and
    // then 1 MiB.
    const auto count = static_cast<size_t>(input.Stream().gcount());
    // A file that shrinks or fails while it is read must not pass for a whole copy.
    if (count == 0) throw ReadError();
    output.Write(std::span(block.data(), count));
    copied += count;
  }
  output.Commit();
}

}  // namespace velquin
