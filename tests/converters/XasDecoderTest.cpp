#include <gtest/gtest.h>

#include <array>

#include "HeadlessHost.h"
#include "audio/XasDecoder.h"

namespace velquin {
namespace {

using THeader = std::array<uint8_t, 4>;

// A channel frame: sub-block 0 takes `header` and `rowByte` in all 15 rows; the other three
// sub-blocks are zero.
Bytes ChannelFrame(THeader header, uint8_t rowByte) {
  Bytes frame(kXasChannelFrameSize, 0);
  std::copy(header.begin(), header.end(), frame.begin());
  for (int j = 0; j < 15; ++j) frame[16 + 4 * j] = rowByte;
  return frame;
}

TSmallIntArray Decode(const Bytes& data, uint32_t channels) {
  TByteSource source(data);
  TSmallIntArray samples;
  PumpCounter pump(nullptr);
  DecodeXASFrame(source, channels, samples, pump);
  EXPECT_EQ(source.Position(), channels * kXasChannelFrameSize);
  return samples;
}

struct TXasCase {
  const char* Name;
  THeader Header;
  uint8_t RowByte;
  // Samples 0 to 3 of sub-block 0, computed by hand.
  std::array<int16_t, 4> First;
};

// The edge list: coefficient indexes 0, 7 and 15, the largest and smallest steps, clamping at
// both ends, the rounding of -1 >> 8, and a header read with every field set.
const TXasCase kCases[] = {
    // c1 = c2 = 0, shift 8: (7 * 2^20 + 128) >> 8 = 28672; (-8 * 2^20 + 128) >> 8 = -32768.
    {"index0_shift8", {0x00, 0x00, 0x00, 0x00}, 0x78, {0, 0, 28672, -32768}},
    // shift 23: 7 adds 224 -> (224 + 128) >> 8 = 1; -8 adds -256 -> -128 >> 8 = -1.
    {"index0_shift23", {0x00, 0x00, 0x0F, 0x00}, 0x78, {0, 0, 1, -1}},
    // c1 = -220, c2 = 4: (512 * -220 + 256 * 4 + 128) >> 8 = -436; (-436 * -220 + 512 * 4 + 128) >> 8 = 383.
    {"index7", {0x07, 0x01, 0x0F, 0x02}, 0x00, {256, 512, -436, 383}},
    // c1 = 11, c2 = -4: (8192 * 11 - 4096 * 4 + 128) >> 8 = 288; (288 * 11 - 8192 * 4 + 128) >> 8 = -116.
    {"index15", {0x0F, 0x10, 0x0F, 0x20}, 0x00, {4096, 8192, 288, -116}},
    // c1 = 460, c2 = -208 from 32752 with the largest step: far above 32767.
    {"clampedHigh", {0xF2, 0x7F, 0xF0, 0x7F}, 0x77, {32752, 32752, 32767, 32767}},
    {"clampedLow", {0x02, 0x80, 0x00, 0x80}, 0x88, {-32768, -32768, -32768, -32768}},
    // Index 5 (c1 = 0, c2 = 1), sample 0 = 0x8130, shift 23, sample 1 = 0x7F00:
    // (-32464 + 128) >> 8 = -127; (32512 + 128) >> 8 = 127.
    {"headerFields", {0x35, 0x81, 0x0F, 0x7F}, 0x00, {-32464, 32512, -127, 127}},
};

class XasEdgeTest : public ::testing::TestWithParam<TXasCase> {};

TEST_P(XasEdgeTest, DecodesTheFirstSamplesOfASubBlock) {
  const TXasCase& c = GetParam();
  const TSmallIntArray samples = Decode(ChannelFrame(c.Header, c.RowByte), 1);
  ASSERT_EQ(samples.size(), 128u);
  EXPECT_EQ((std::array<int16_t, 4>{samples[0], samples[1], samples[2], samples[3]}), c.First);
}

INSTANTIATE_TEST_SUITE_P(Edges, XasEdgeTest, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.Name); });

// Index 0 with shift code 4 (shift 12) makes every predicted sample its nibble times 256, so
// each sample shows which nibble it came from.
TEST(XasDecoder, NibblesGoHighThenLowIntoTheirSubBlockAndRow) {
  Bytes frame(kXasChannelFrameSize, 0);
  for (int k = 0; k < 4; ++k) {
    frame[4 * k] = static_cast<uint8_t>(0x10 * (k + 1));  // sample 0 = 16 (k + 1), index 0
    frame[4 * k + 2] = 0x04;                              // shift code 4, sample 1 = 0
    for (int j = 0; j < 15; ++j) frame[16 + 4 * j + k] = static_cast<uint8_t>(((j + k) % 8) << 4 | (7 - (j % 8)));
  }
  const TSmallIntArray samples = Decode(frame, 1);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(samples[32 * k], 16 * (k + 1));
    EXPECT_EQ(samples[32 * k + 1], 0);
    for (int j = 0; j < 15; ++j) {
      EXPECT_EQ(samples[32 * k + 2 * j + 2], 256 * ((j + k) % 8)) << "k " << k << " row " << j;
      EXPECT_EQ(samples[32 * k + 2 * j + 3], 256 * (7 - j % 8)) << "k " << k << " row " << j;
    }
  }
}

TEST(XasDecoder, InterleavesTwoChannels) {
  Bytes data = ChannelFrame({0x00, 0x11, 0x00, 0x22}, 0x00);  // channel 0: 0x1100, 0x2200, then 0
  Bytes second(kXasChannelFrameSize, 0);
  second[4] = 0x00;                 // sub-block 1: index 0
  second[6] = 0x04;                 // shift 12
  second[16 + 4 * 1 + 1] = 0x03;    // row 1, sub-block 1: low nibble 3 -> sample 5
  data.insert(data.end(), second.begin(), second.end());
  const TSmallIntArray samples = Decode(data, 2);
  ASSERT_EQ(samples.size(), 256u);
  EXPECT_EQ(samples[0], 0x1100);
  EXPECT_EQ(samples[1], 0);
  EXPECT_EQ(samples[2], 0x2200);
  // Sample 5 of sub-block 1 of channel 1: (32 + 5) x 2 + 1.
  EXPECT_EQ(samples[75], 3 * 256);
  EXPECT_EQ(samples[74], 0);
}

TEST(XasDecoder, AFrameCutShortFailsWithTheReadErrorAndReadsNothing) {
  for (const size_t size : {size_t(0), size_t(75), size_t(76 + 75)}) {
    const Bytes data(size, 0);
    TByteSource source(data);
    TSmallIntArray samples;
    PumpCounter pump(nullptr);
    try {
      DecodeXASFrame(source, 2, samples, pump);
      ADD_FAILURE() << size;
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), "Stream read error");
    }
    EXPECT_EQ(source.Position(), 0u);
  }
}

TEST(XasDecoder, NoChannelsIsRefused) {
  const Bytes data(76, 0);
  TByteSource source(data);
  TSmallIntArray samples;
  PumpCounter pump(nullptr);
  EXPECT_THROW(DecodeXASFrame(source, 0, samples, pump), Error);
  EXPECT_EQ(source.Position(), 0u);
}

// 64 turns per channel frame reach the host once every PumpCounter::kTurnsPerPump turns.
TEST(XasDecoder, GivesTheQueueItsTurnsThroughTheCounter) {
  const Bytes data(2 * 76 * 8, 0);
  TByteSource source(data);
  TSmallIntArray samples;
  test::HeadlessHost host;
  PumpCounter pump(&host);
  for (int i = 0; i < 8; ++i) DecodeXASFrame(source, 2, samples, pump);
  EXPECT_EQ(host.PumpCount, (8 * 2 * 64 + PumpCounter::kTurnsPerPump - 1) / PumpCounter::kTurnsPerPump);
}

}  // namespace
}  // namespace velquin
