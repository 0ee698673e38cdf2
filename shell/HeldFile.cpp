#include "HeldFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "Errors.h"

namespace fs = std::filesystem;

namespace {

bool SameFile(int fd, const fs::path& path) {
  struct stat held {}, named {};
  return fstat(fd, &held) == 0 && stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

bool WriteAll(int fd, std::span<const uint8_t> data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Puts a complete copy of `data` at `fileName` unless a file is there already. The bytes go to a
// private name first and are linked into place, so no other copy ever sees a half-written file
// and a file that appeared meanwhile is never replaced.
void WriteIfMissing(const fs::path& fileName, std::span<const uint8_t> data, fs::perms permissions) {
  const fs::path part = fileName.string() + "." + std::to_string(getpid()) + ".part";
  const int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                      static_cast<mode_t>(permissions));
  if (fd < 0) throw velquin::FileCreateError(fileName.string());
  const bool written = WriteAll(fd, data) && fchmod(fd, static_cast<mode_t>(permissions)) == 0;
  const int writeErrno = errno;
  close(fd);
  if (!written) {
    unlink(part.c_str());
    errno = writeErrno;
    throw velquin::FileCreateError(fileName.string());
  }
  const bool linked = link(part.c_str(), fileName.c_str()) == 0 || errno == EEXIST;
  const int linkErrno = errno;
  unlink(part.c_str());
  if (!linked) {
    errno = linkErrno;
    throw velquin::FileCreateError(fileName.string());
  }
}

}  // namespace

std::unique_ptr<THeldFile> THeldFile::HoldShared(const fs::path& fileName, std::span<const uint8_t> dataIfMissing,
                                                 fs::perms permissions) {
  // A closing copy may delete the file between our look and our lock; then write it again.
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::error_code ec;
    if (!fs::exists(fileName, ec)) WriteIfMissing(fileName, dataIfMissing, permissions);
    const int fd = open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ENOENT) continue;
      throw velquin::FileCreateError(fileName.string());
    }
    int locked;
    do locked = flock(fd, LOCK_SH);
    while (locked != 0 && errno == EINTR);
    if (locked == 0 && SameFile(fd, fileName)) return std::unique_ptr<THeldFile>(new THeldFile(fileName, fd));
    close(fd);
  }
  errno = EBUSY;
  throw velquin::FileCreateError(fileName.string());
}

std::unique_ptr<THeldFile> THeldFile::CreatePreview(const fs::path& folder, const std::string& stem) {
  constexpr int lastNumber = 999;
  const auto nameOf = [&](int n) { return folder / (stem + "_" + std::to_string(n) + ".temp"); };
  // Claiming a free number and creating its file is one step, so two copies starting at the same
  // moment never share a number.
  int n = 0;
  int fd = -1;
  for (; n < lastNumber; ++n) {
    fd = open(nameOf(n).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) break;
    if (errno != EEXIST) throw velquin::FileCreateError(nameOf(n).string());
  }
  if (fd < 0) fd = open(nameOf(n).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) throw velquin::FileCreateError(nameOf(n).string());
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 || ftruncate(fd, 0) != 0) {
    const int lockErrno = errno;
    close(fd);
    errno = lockErrno;
    throw velquin::FileCreateError(nameOf(n).string());
  }
  return std::unique_ptr<THeldFile>(new THeldFile(nameOf(n), fd));
}

void THeldFile::Rewrite(std::span<const uint8_t> data) {
  if (FFd < 0 || lseek(FFd, 0, SEEK_SET) != 0) throw velquin::FileCreateError(FPath.string());
  // Written over the old content and then cut to its length: a picture of the same size
  // reuses the file's pages instead of freeing and taking them again.
  if (!WriteAll(FFd, data) || ftruncate(FFd, static_cast<off_t>(data.size())) != 0) {
    const int writeErrno = errno;
    (void)ftruncate(FFd, 0);
    errno = writeErrno;
    throw velquin::WriteError();
  }
}

THeldFile::~THeldFile() { Release(); }

void THeldFile::Release() {
  if (FFd >= 0) close(FFd);
  FFd = -1;
}

void THeldFile::ReleaseAndDelete() {
  if (FFd < 0) return;
  // Only the last holder gets the exclusive lock; it deletes the file while still holding it.
  if (flock(FFd, LOCK_EX | LOCK_NB) == 0 && SameFile(FFd, FPath)) unlink(FPath.c_str());
  Release();
}
