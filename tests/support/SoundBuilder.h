#pragma once
// Sounds for the tests, the benchmarks, the sample and the fuzzing seeds: the instance data of
// "AudioFile" and "AudioFileMP3Passthrough" assets, their cdata files, an XAS ADPCM encoder, a
// short MP3 of silent frames and the music track containers of "PathMusicTrack" assets.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ByteReader.h"

namespace velquin::test {

struct SoundSpec {
  uint32_t SampleCount = 0;  // per channel
  uint32_t SampleRate = 44100;
  uint8_t Channels = 1;
  // Not 0: streamed, with the codec byte in the instance data's codec header.
  uint32_t HeaderDataSize = 0;
  uint8_t StreamedCodec = 0;
  std::string SubtitleName;
  // 0xA372B6C3 keeps the channel count at offset 36 (offset 28 then holds ChannelsAt28).
  uint32_t TypeHash = 0;
  uint8_t ChannelsAt28 = 0;
};

// The instance data: the fields at 0 to 36, the codec header at 40, the subtitle name at 44.
Bytes AudioFileInstance(const SoundSpec& shape);
// MP3 pass-through instance data: the subtitle name at 16, the streamed flag at 13.
Bytes MP3PassthroughInstance(uint8_t streamedFlag, const std::string& subtitleName);

// A cdata file that is not streamed: the codec byte, 15 bytes not read, then the coded data.
Bytes PlainCdata(uint8_t codec, std::span<const uint8_t> coded);
// One streamed block: 4 bytes not read, N big-endian, the coded data.
Bytes StreamedBlock(uint32_t samplesPerChannel, std::span<const uint8_t> coded);
// Samples as 16-bit big-endian PCM.
Bytes BigEndianPCM(std::span<const int16_t> samples);

// XAS frames for `channels`-interleaved samples, padded with silence to whole frames of 128
// samples per channel; each sub-block takes the coefficients and shift that fit it best.
Bytes EncodeXas(std::span<const int16_t> interleaved, uint32_t channels);

// A sine tone, the same on every channel, interleaved.
std::vector<int16_t> Tone(double frequency, uint32_t sampleRate, uint32_t samplesPerChannel, uint32_t channels,
                          double amplitude = 12000);

// `frames` MPEG-1 Layer III frames of silence (128 kbit/s, 44.1 kHz, mono): a 4-byte header
// and zeroed side information and data each, 26.1 ms a frame; before them a frame that tells
// the frame count ("Xing").
Bytes SilentMP3(uint32_t frames);

struct MusicTrackSpec {
  Bytes Data;
  uint8_t ChannelCount = 2;
  // A gap of 64 bytes (first word 0) in front of this track; the first track has none.
  bool GapBefore = false;
};

// A music track container whose file headers stand at fileHeaderOffset (padding of 0xCC before
// them) with `fillerGroups` zero groups behind them. Every field the conversion must not follow
// is filled with something that would mislead it.
Bytes MusicContainer(const std::vector<MusicTrackSpec>& tracks, uint32_t fileHeaderOffset, int fillerGroups);

}  // namespace velquin::test
