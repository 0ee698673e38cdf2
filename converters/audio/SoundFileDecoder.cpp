// The sound preview's decoding: WAV files of 16-bit PCM by their chunks, MP3 files through
// libmpg123.

#include "SoundFileDecoder.h"

#include <mpg123.h>

#include <cstring>
#include <memory>

#include "ByteReader.h"
#include "Errors.h"

namespace velquin {
namespace {

constexpr uint16_t kWaveFormatPCM = 1;
constexpr uint16_t kWaveFormatExtensible = 0xFFFE;

Error CannotBePlayed() { return Error("EPlayerError", "The sound cannot be played"); }

bool HasTag(std::span<const uint8_t> file, uint64_t offset, const char (&tag)[5]) {
  return file.size() >= offset + 4 && std::memcmp(file.data() + offset, tag, 4) == 0;
}

TPcmSound DecodeWAV(std::span<const uint8_t> file) {
  TPcmSound sound;
  bool haveFormat = false;
  std::span<const uint8_t> data;
  bool haveData = false;
  // Chunks follow the 12-byte RIFF header, each padded to an even size.
  for (uint64_t at = 12; at + 8 <= file.size();) {
    const uint64_t size = ReadU32(file, at + 4);
    const uint64_t body = at + 8;
    const uint64_t available = std::min<uint64_t>(size, file.size() - body);
    if (HasTag(file, at, "fmt ") && !haveFormat) {
      if (available < 16) throw CannotBePlayed();
      const uint16_t tag = ReadU16(file, body);
      const uint16_t bits = ReadU16(file, body + 14);
      // An extensible format names its sample coding in the first two bytes of its sub-format.
      const bool pcm = tag == kWaveFormatPCM || (tag == kWaveFormatExtensible && available >= 26 &&
                                                 ReadU16(file, body + 24) == kWaveFormatPCM);
      sound.ChannelCount = ReadU16(file, body + 2);
      sound.SampleRate = ReadU32(file, body + 4);
      if (!pcm || bits != 16 || sound.ChannelCount == 0 || sound.SampleRate == 0) throw CannotBePlayed();
      haveFormat = true;
    } else if (HasTag(file, at, "data") && !haveData) {
      data = file.subspan(body, available);
      haveData = true;
    }
    at = body + size + (size & 1);
  }
  if (!haveFormat || !haveData) throw CannotBePlayed();
  const uint64_t frameBytes = 2ull * sound.ChannelCount;
  sound.Samples.resize(data.size() / frameBytes * sound.ChannelCount);
  for (size_t i = 0; i < sound.Samples.size(); ++i)
    sound.Samples[i] = static_cast<int16_t>(data[2 * i] | data[2 * i + 1] << 8);
  return sound;
}

struct THandleDeleter {
  void operator()(mpg123_handle* handle) const {
    mpg123_close(handle);
    mpg123_delete(handle);
  }
};

TPcmSound DecodeMPEG(std::span<const uint8_t> file, Host* host) {
  int error = MPG123_OK;
  std::unique_ptr<mpg123_handle, THandleDeleter> handle(mpg123_new(nullptr, &error));
  if (!handle) throw Error("EPlayerError", mpg123_plain_strerror(error));
  mpg123_handle* mh = handle.get();
  mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  // Every frame's samples, so the duration is the one the frames tell; nothing is trimmed.
  mpg123_param(mh, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
  // Every rate and channel count the stream has, always as signed 16-bit samples.
  mpg123_format_none(mh);
  const long* rates = nullptr;
  size_t rateCount = 0;
  mpg123_rates(&rates, &rateCount);
  for (size_t i = 0; i < rateCount; ++i) mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
  if (mpg123_open_feed(mh) != MPG123_OK || mpg123_feed(mh, file.data(), file.size()) != MPG123_OK)
    throw Error("EPlayerError", mpg123_strerror(mh));

  TPcmSound sound;
  std::vector<unsigned char> chunk(64 * 1024);
  for (;;) {
    size_t done = 0;
    const int result = mpg123_read(mh, chunk.data(), chunk.size(), &done);
    if (result == MPG123_NEW_FORMAT) {
      long rate = 0;
      int channels = 0, encoding = 0;
      mpg123_getformat(mh, &rate, &channels, &encoding);
      if (!sound.Samples.empty()) break;
      sound.SampleRate = static_cast<uint32_t>(rate);
      sound.ChannelCount = static_cast<uint32_t>(channels);
      continue;
    }
    const size_t count = done / 2;
    if (count > 0) {
      const size_t start = sound.Samples.size();
      sound.Samples.resize(start + count);
      std::memcpy(sound.Samples.data() + start, chunk.data(), count * 2);
    }
    if (result != MPG123_OK) break;  // the end of the data, or a stream that decodes no further
    // A turn per block of about a second of sound.
    if (host) host->Pump();
  }
  if (sound.Samples.empty() || sound.ChannelCount == 0) throw CannotBePlayed();
  sound.Samples.resize(sound.FrameCount() * sound.ChannelCount);
  return sound;
}

}  // namespace

TPcmSound DecodeSoundFile(std::span<const uint8_t> file, Host* host) {
  if (HasTag(file, 0, "RIFF") && HasTag(file, 8, "WAVE")) return DecodeWAV(file);
  return DecodeMPEG(file, host);
}

}  // namespace velquin
