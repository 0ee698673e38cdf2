#pragma once
// The files the converters read and write: input files held against writers while they are
// read, and output files written in one piece.

#include <cstdint>
#include <filesystem>
#include <istream>
#include <memory>
#include <span>
#include <streambuf>
#include <string_view>

#include "InputFile.h"

namespace velquin {

// A file opened for reading while writers are kept out: a shared advisory lock (flock) stands
// for the Windows tool's "writes denied to others", so a second running copy that wants to
// write the file sees it held. Fails with the file-open error when the file cannot be opened
// or a writer holds it, or when it is not a regular file (opened without blocking: a FIFO
// fails at once).
// The stream reads with positioned reads and knows the file's size from the opening, so the
// seeks and size checks of the converters cost no system call: an extraction run reads tens
// of thousands of assets through one such stream.
class TReadLockedFile {
 public:
  explicit TReadLockedFile(const std::filesystem::path& fileName);
  ~TReadLockedFile();
  TReadLockedFile(const TReadLockedFile&) = delete;
  TReadLockedFile& operator=(const TReadLockedFile&) = delete;

  std::istream& Stream() { return FStream; }
  // The file's size when it was opened.
  uint64_t Size() const { return FFile.Size(); }

 private:
  class TFileBuffer : public std::streambuf {
   public:
    explicit TFileBuffer(const TInputFile& file) : FFile(file) {}

   protected:
    pos_type seekoff(off_type offset, std::ios_base::seekdir dir, std::ios_base::openmode) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode) override;
    std::streamsize xsgetn(char* out, std::streamsize count) override;
    int_type underflow() override;

   private:
    std::streamsize ReadAt(char* out, std::streamsize count);

    const TInputFile& FFile;
    // Position of the next byte to read; may stand past the end, where reads give nothing.
    off_type FPosition = 0;
    char FByte = 0;
  };

  TInputFile FFile;
  std::unique_ptr<TFileBuffer> FBuffer;
  std::istream FStream{nullptr};
};

// An output file written whole or not at all: the bytes go to a temporary file in the target's
// folder, which Commit renames over the target. Until then an old file of that name stays byte
// for byte, and a failure (or a destruction without Commit) removes the temporary file. A
// symbolic link of the target's name is replaced itself, so nothing is written where it points.
class TOutputFile {
 public:
  // Fails with the file-create error (naming the target) when the folder takes no new file.
  explicit TOutputFile(const std::filesystem::path& fileName);
  ~TOutputFile();
  TOutputFile(const TOutputFile&) = delete;
  TOutputFile& operator=(const TOutputFile&) = delete;

  // Fails with "Stream write error" when the bytes do not fit; the file can then only be dropped.
  void Write(std::span<const uint8_t> data);
  void Write(std::string_view text);
  // Puts the file in place; fails with "Stream write error" after a failed write or close, and
  // with the file-create error when the rename is refused (e.g. a folder of that name).
  void Commit();

  // For a program that writes the file itself: it may replace this file before Commit.
  const std::filesystem::path& TemporaryPath() const { return FTemporaryPath; }
  const std::filesystem::path& FileName() const { return FFileName; }

 private:
  std::filesystem::path FFileName;
  std::filesystem::path FTemporaryPath;
  int FFile = -1;
  bool FFailed = false;
  bool FCommitted = false;
};

// A write past the process's file size limit (RLIMIT_FSIZE) raises SIGXFSZ, which by default
// ends the program with a partial temporary file left behind. With the signal ignored the write
// fails with EFBIG instead, and is reported as "Stream write error" like a full disk. Called at
// program start, before any output file is written.
void IgnoreFileSizeLimitSignal();

// Writes `data` as fileName through a TOutputFile.
void WriteOutputFile(const std::filesystem::path& fileName, std::span<const uint8_t> data);

// Copies the whole file `source` as the output file `target`, in large blocks. An unreadable
// source fails with the file-open error, a target that cannot be written with the file-create
// or write error; either way an old target stays as it was.
void CopyOutputFile(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace velquin
