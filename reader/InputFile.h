#pragma once
// Opening an input file: without blocking, and only when it is a regular file, so a FIFO or a
// device under an input file's name fails at once with a clear message instead of hanging.

#include <cstdint>
#include <filesystem>

namespace velquin {

// An open descriptor of a regular file, closed by the destructor. Fails with the file-open
// error: the system's reason when the file cannot be opened ("Is a directory" for a folder),
// "It is not a regular file" for a FIFO, socket or device.
class TInputFile {
 public:
  explicit TInputFile(const std::filesystem::path& fileName);
  ~TInputFile();
  TInputFile(const TInputFile&) = delete;
  TInputFile& operator=(const TInputFile&) = delete;

  int Descriptor() const { return FFile; }
  // The size at the opening.
  uint64_t Size() const { return FSize; }
  // Reads up to `count` bytes at `position`; fewer at the end of the file or on a read error.
  uint64_t ReadAt(void* out, uint64_t count, uint64_t position) const;

 private:
  int FFile = -1;
  uint64_t FSize = 0;
};

}  // namespace velquin
