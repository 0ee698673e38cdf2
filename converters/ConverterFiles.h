#pragma once
// The files the converters read and write: input files held against writers while they are
// read, and output files written in one piece.

#include <cstdint>
#include <filesystem>
#include <istream>
#include <memory>
#include <span>
#include <streambuf>

namespace velquin {

// A file opened for reading while writers are kept out: a shared advisory lock (flock) stands
// for the Windows tool's "writes denied to others", so a second running copy that wants to
// write the file sees it held. Fails with the file-open error when the file cannot be opened
// or a writer holds it.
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

 private:
  class TFileBuffer : public std::streambuf {
   public:
    TFileBuffer(int file, off_type size) : FFile(file), FSize(size) {}

   protected:
    pos_type seekoff(off_type offset, std::ios_base::seekdir dir, std::ios_base::openmode) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode) override;
    std::streamsize xsgetn(char* out, std::streamsize count) override;
    int_type underflow() override;

   private:
    std::streamsize ReadAt(char* out, std::streamsize count);

    int FFile;
    off_type FSize;
    // Position of the next byte to read; may stand past the end, where reads give nothing.
    off_type FPosition = 0;
    char FByte = 0;
  };

  int FFile = -1;
  std::unique_ptr<TFileBuffer> FBuffer;
  std::istream FStream{nullptr};
};

// Creates the file or replaces its contents with `data`; fails with the file-create error
// when the file cannot be created and with "Stream write error" when the bytes do not fit.
void WriteOutputFile(const std::filesystem::path& fileName, std::span<const uint8_t> data);

}  // namespace velquin
