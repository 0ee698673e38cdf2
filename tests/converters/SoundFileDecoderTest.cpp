#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Errors.h"
#include "HeadlessHost.h"
#include "SoundBuilder.h"
#include "audio/AudioFile.h"
#include "audio/SoundFileDecoder.h"

namespace velquin {
namespace {

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes U16(uint16_t v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }
Bytes U32(uint32_t v) { return U16(static_cast<uint16_t>(v)) + U16(static_cast<uint16_t>(v >> 16)); }

Bytes Chunk(const std::string& id, const Bytes& body, uint32_t size) { return Text(id) + U32(size) + body; }
Bytes Chunk(const std::string& id, const Bytes& body) {
  return Chunk(id, body, static_cast<uint32_t>(body.size())) + (body.size() % 2 ? Bytes{0} : Bytes{});
}

// A "fmt " body: tag, channels, rate, byte rate, block size, bits.
Bytes Format(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
  return U16(tag) + U16(channels) + U32(rate) + U32(rate * channels * bits / 8) +
         U16(static_cast<uint16_t>(channels * bits / 8)) + U16(bits);
}

Bytes Wave(const Bytes& chunks) { return Text("RIFF") + U32(static_cast<uint32_t>(chunks.size() + 4)) + Text("WAVE") + chunks; }

// Samples 1, -2 (0xFFFE), 300 (0x012C), -32768.
const Bytes kFourSamples = {0x01, 0x00, 0xFE, 0xFF, 0x2C, 0x01, 0x00, 0x80};

struct TWavCase {
  const char* Name;
  Bytes File;
  uint32_t Rate;
  uint32_t Channels;
  std::vector<int16_t> Samples;
};

class SoundFileWavTest : public testing::TestWithParam<TWavCase> {};

TEST_P(SoundFileWavTest, GivesTheSamples) {
  const TPcmSound sound = DecodeSoundFile(GetParam().File, nullptr);
  EXPECT_EQ(sound.SampleRate, GetParam().Rate);
  EXPECT_EQ(sound.ChannelCount, GetParam().Channels);
  EXPECT_EQ(sound.Samples, GetParam().Samples);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, SoundFileWavTest,
    testing::Values(
        // The program's own 44-byte header.
        TWavCase{"own_header", [] { return WAVHeader(1, 22050, 8) + kFourSamples; }(), 22050, 1, {1, -2, 300, -32768}},
        // A list chunk of odd size (padded) ahead of the format, the samples last.
        TWavCase{"padded_chunk_first",
                 Wave(Chunk("LIST", Text("INFOabc")) + Chunk("fmt ", Format(1, 2, 44100, 16)) + Chunk("data", kFourSamples)),
                 44100, 2, {1, -2, 300, -32768}},
        // The extensible format with a PCM sub-format (its GUID starts with 01 00).
        TWavCase{"extensible",
                 Wave(Chunk("fmt ", Format(0xFFFE, 1, 8000, 16) + U16(22) + U16(16) + U32(4) + U16(1) + Bytes(14, 0)) +
                      Chunk("data", kFourSamples)),
                 8000, 1, {1, -2, 300, -32768}},
        // A data size beyond the file takes what is there; a part frame at the end is left out.
        TWavCase{"data_cut_short",
                 Wave(Chunk("fmt ", Format(1, 2, 11025, 16)) + Chunk("data", kFourSamples + Bytes{7, 0, 9}, 0xFFFFFFFF)),
                 11025, 2, {1, -2, 300, -32768}},
        // A format given twice: the first counts.
        TWavCase{"first_format_counts",
                 Wave(Chunk("fmt ", Format(1, 1, 16000, 16)) + Chunk("fmt ", Format(1, 2, 48000, 16)) +
                      Chunk("data", kFourSamples)),
                 16000, 1, {1, -2, 300, -32768}}),
    [](const auto& param) { return std::string(param.param.Name); });

struct TRefusedCase {
  const char* Name;
  Bytes File;
};

class SoundFileRefusedTest : public testing::TestWithParam<TRefusedCase> {};

TEST_P(SoundFileRefusedTest, CannotBePlayed) {
  try {
    DecodeSoundFile(GetParam().File, nullptr);
    FAIL() << "decoded";
  } catch (const Error& e) {
    EXPECT_EQ(e.ClassName(), "EPlayerError");
    EXPECT_STREQ(e.what(), "The sound cannot be played");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, SoundFileRefusedTest,
    testing::Values(TRefusedCase{"8_bit", Wave(Chunk("fmt ", Format(1, 1, 8000, 8)) + Chunk("data", kFourSamples))},
                    TRefusedCase{"float", Wave(Chunk("fmt ", Format(3, 1, 8000, 16)) + Chunk("data", kFourSamples))},
                    TRefusedCase{"extensible_float", Wave(Chunk("fmt ", Format(0xFFFE, 1, 8000, 16) + U16(22) + U16(16) +
                                                                            U32(4) + U16(3) + Bytes(14, 0)) +
                                                          Chunk("data", kFourSamples))},
                    TRefusedCase{"no_channels", Wave(Chunk("fmt ", Format(1, 0, 8000, 16)) + Chunk("data", kFourSamples))},
                    TRefusedCase{"no_rate", Wave(Chunk("fmt ", Format(1, 1, 0, 16)) + Chunk("data", kFourSamples))},
                    TRefusedCase{"short_format", Wave(Chunk("fmt ", Bytes(14, 1)) + Chunk("data", kFourSamples))},
                    TRefusedCase{"no_format", Wave(Chunk("data", kFourSamples))},
                    TRefusedCase{"no_data", Wave(Chunk("fmt ", Format(1, 1, 8000, 16)))},
                    // Found by fuzzing: no block of samples at all (the sanitizer build runs it).
                    TRefusedCase{"empty", Bytes{}},
                    TRefusedCase{"no_mpeg_frame", Bytes(4000, 0x55)}),
    [](const auto& param) { return std::string(param.param.Name); });

// 20 silent frames of 1152 samples at 44.1 kHz, mono; the frame that tells the count is no sound.
TEST(SoundFileMpegTest, DecodesEveryFrame) {
  const TPcmSound sound = DecodeSoundFile(test::SilentMP3(20), nullptr);
  EXPECT_EQ(sound.SampleRate, 44100u);
  EXPECT_EQ(sound.ChannelCount, 1u);
  EXPECT_EQ(sound.FrameCount(), 20u * 1152u);
  EXPECT_EQ(sound.DurationMs(), 522u);
  EXPECT_EQ(std::count(sound.Samples.begin(), sound.Samples.end(), 0), static_cast<long>(sound.Samples.size()));
}

// A long sound gives the window its turns while it decodes.
TEST(SoundFileMpegTest, PumpsWhileDecoding) {
  test::HeadlessHost host;
  const TPcmSound sound = DecodeSoundFile(test::SilentMP3(2000), &host);
  EXPECT_EQ(sound.FrameCount(), 2000u * 1152u);
  EXPECT_GT(host.PumpCount, 0);
}

}  // namespace
}  // namespace velquin
