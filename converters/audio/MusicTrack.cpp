/*
 * Splits a music container into its tracks and has the outside decoder turn each one into a WAV
 * file. ReadPathMusicTrack parses the tables and finds where the data start, ForEachMusicTrack
 * walks the tracks from there, and ConvertPathMusicTrack passes each through a temporary file.
 * Entry i and file header i describe the same track, and the track data follow in that order.
 */
#include "MusicTrack.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "BaseAsset.h"
#include "ByteReader.h"
#include "ConverterFiles.h"
#include "ExtractSources.h"
#include "Host.h"
#include "OutsideDecoder.h"

namespace velquin {

namespace fs = std::filesystem;

namespace {

constexpr uint64_t kHeaderSize = 40, kEntrySize = 28, kFileHeaderSize = 16, kFillerGroupSize = 16, kGapSize = 64;

}  // namespace

TPathMusicTrack ReadPathMusicTrack(std::span<const uint8_t> container, Host* host) {
  TPathMusicTrack music;
  CheckBounds(container, 0, kHeaderSize);
  uint32_t* const headerFields[] = {&music.Header.Unknown1, &music.Header.EntryCount, &music.Header.Unknown2,
                                    &music.Header.Unknown3, &music.Header.Unknown4,   &music.Header.Unknown5,
                                    &music.Header.Unknown6, &music.Header.Unknown7,   &music.Header.Unknown8,
                                    &music.Header.Unknown9};
  for (uint64_t k = 0; k < 10; ++k) *headerFields[k] = ReadU32(container, 4 * k);

  // Widened to 64 bits so that the table sizes computed from it cannot wrap.
  const uint64_t count = music.Header.EntryCount;
  CheckBounds(container, kHeaderSize, count * kEntrySize);
  // The file headers begin at the next multiple of 256: 3 entries end at 124 and give 256, 8
  // entries end at 264 and give 512.
  const uint64_t fileHeaderStart = (kHeaderSize + count * kEntrySize + 255) / 256 * 256;
  CheckBounds(container, fileHeaderStart, count * kFileHeaderSize);

  music.Entries.resize(count);
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t at = kHeaderSize + i * kEntrySize;
    TPathMusicTrackEntry& entry = music.Entries[i];
    entry = {ReadU32(container, at),      ReadU32(container, at + 4),  ReadU32(container, at + 8),
             ReadU32(container, at + 12), ReadU32(container, at + 16), ReadU32(container, at + 20),
             ReadU32(container, at + 24)};
  }
  music.FileHeaders.resize(count);
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t at = fileHeaderStart + i * kFileHeaderSize;
    music.FileHeaders[i] = {ReadU8(container, at),      ReadU8(container, at + 1), ReadU16(container, at + 2),
                            ReadU32(container, at + 4), ReadU32(container, at + 8), ReadU32(container, at + 12)};
  }

  // Filler comes in 16-byte groups, judged by their first four bytes alone; the first group that
  // starts with a nonzero value is where the track data begin.
  uint64_t position = fileHeaderStart + count * kFileHeaderSize;
  while (ReadU32(container, position) == 0) {
    if (host) host->Pump();
    position += kFillerGroupSize;
  }
  music.DataStart = position;
  return music;
}

// The spans handed to visit are views into container, so they are valid only as long as its bytes
// are.
void ForEachMusicTrack(const TPathMusicTrack& music, std::span<const uint8_t> container,
                       const std::function<void(uint32_t, std::span<const uint8_t>)>& visit) {
  uint64_t position = music.DataStart;
  const auto count = static_cast<uint32_t>(music.Entries.size());
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t size = music.Entries[i].EntrySize;
    // A track without data reads nothing, wherever the position stands.
    if (size > 0) CheckBounds(container, position, size);
    visit(i, size > 0 ? container.subspan(position, size) : std::span<const uint8_t>());
    position += size;
    // A zero value right after a track means one 64-byte gap: a track of 100 bytes at 512 ends at
    // 612, and the next then starts at 676. Nothing is read after the last track, so the container
    // may end there.
    if (i + 1 < count && ReadU32(container, position) == 0) position += kGapSize;
  }
}

namespace {

// A file of its own beside the WAV file for one track's coded data, removed again when it goes
// out of scope. It is created new: a file of the preferred name (or a link of it) is never
// truncated, followed or removed; the next free name "<stem>~<k>.temp" beside it is taken instead.
class TTemporaryTrackFile {
 public:
  explicit TTemporaryTrackFile(const fs::path& preferred) {
    constexpr int kOtherNames = 1000;
    for (int k = 0; k <= kOtherNames; ++k) {
      // Tries "x.temp", then "x~1.temp" up to "x~1000.temp".
      FPath = k == 0 ? preferred
                     : preferred.parent_path() / (preferred.stem().string() + "~" + std::to_string(k) + ".temp");
      // O_EXCL makes an existing name fail with EEXIST, which moves on to the next candidate; any
      // other error ends the search.
      FFile = ::open(FPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (FFile >= 0 || errno != EEXIST) break;
    }
    // Throwing here skips the destructor, so no file of another owner is unlinked.
    if (FFile < 0) throw FileCreateError(FPath.string());
    // Writers of other running copies keep out while the decoder reads it.
    ::flock(FFile, LOCK_SH | LOCK_NB);
  }
  ~TTemporaryTrackFile() {
    ::close(FFile);
    ::unlink(FPath.c_str());
  }
  // A copy would close the descriptor and unlink the path a second time.
  TTemporaryTrackFile(const TTemporaryTrackFile&) = delete;
  TTemporaryTrackFile& operator=(const TTemporaryTrackFile&) = delete;

  // Resumes after a partial write and retries one interrupted by a signal. Empty data leave an
  // empty file.
  void Write(std::span<const uint8_t> data) {
    size_t written = 0;
    while (written < data.size()) {
      const ssize_t n = ::write(FFile, data.data() + written, data.size() - written);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw WriteError();
      written += static_cast<size_t>(n);
    }
  }
  const fs::path& Path() const { return FPath; }

 private:
  fs::path FPath;
  int FFile = -1;
};

}  // namespace

void ConvertPathMusicTrack(TSourceAsset& asset) {
  Host& host = asset.TheHost;
  TReadLockedFile cdata(asset.CdataPath());
  const Bytes container = ReadStreamBytes(cdata.Stream(), cdata.Size());
  const TPathMusicTrack music = ReadPathMusicTrack(container, &host);
  ForEachMusicTrack(music, container, [&](uint32_t i, std::span<const uint8_t> track) {
    host.Pump();
    // File names count from 1, so track 0 becomes "_1.wav".
    const std::string n = std::to_string(i + 1);
    // The decoder runs in its own folder, so it is given absolute paths.
    const fs::path wav = fs::absolute(asset.NameWithEnding("_" + n + ".wav"));
    const bool multiChannel = music.FileHeaders[i].ChannelCount > 4;
    TTemporaryTrackFile temporary(fs::absolute(asset.NameWithEnding("_" + n + ".temp")));
    // Goes straight to the descriptor without a user-space buffer, so the decoder can read all the
    // bytes by path while the file is still open here.
    temporary.Write(track);
    // A refusal skips only this track's decoding; the temporary file is removed either way when
    // the callback ends.
    if (host.OverwritePrompt(wav))
      RunEALayer3Decoder(asset.Settings.EALayer3FileName, temporary.Path(), wav, multiChannel, host,
                         "Track " + n + " of the music track \"" + asset.ID + "\"");
  });
}

}  // namespace velquin
