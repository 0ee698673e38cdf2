/*
 * Turns one XAS frame into interleaved 16-bit samples, channel by channel. Each sub-block's header
 * gives two finished samples, a coefficient pair and a shift; each later sample is a scaled nibble
 * added to a prediction from the two before it. That history restarts in every sub-block, so
 * nothing carries over between frames.
 */
#include "XasDecoder.h"

#include <array>

#include "Errors.h"

namespace velquin {

namespace {

// Coefficient index n takes c1 = kCoefficients[n] and c2 = kCoefficients[n + 4]: indexes 4 to
// 15 reach into the later values as they stand.
constexpr std::array<int32_t, 20> kCoefficients = {0, 240, 460, 392, 0, 0, -208, -220, 0, 1,
                                                   3, 4,   7,   8,   10, 11, 0, -1, -3, -4};

constexpr int kSubBlocks = 4;
constexpr int kRows = 15;
constexpr uint32_t kSubBlockSamples = kXasFrameSamples / kSubBlocks;

// The nibble in bits 28-31, shifted right arithmetically: the signed nibble times 2^(28 - shift).
constexpr int32_t NibbleStep(uint32_t nibble, int shift) {
  return static_cast<int32_t>(nibble << 28) >> shift;
}

// Coefficients count in 1/256ths, and the 128 rounds to nearest. With both at 0, nibble 15 at
// shift 20 is a step of -256, and (-256 + 128) >> 8 gives -1.
constexpr int16_t Predict(int32_t step, int32_t previous1, int32_t previous2, int32_t c1, int32_t c2) {
  return ClampSmallInt((step + previous1 * c1 + previous2 * c2 + 128) >> 8);
}

}  // namespace

void DecodeXASFrame(TByteSource& Stream, uint32_t ChannelCount, TSmallIntArray& Samples, PumpCounter& pump) {
  if (ChannelCount == 0) throw Error("EXasError", "An XAS frame needs at least one channel");
  // Taken before the resize, so a short frame leaves Samples untouched too.
  const std::span<const uint8_t> frame = Stream.Take(uint64_t(ChannelCount) * kXasChannelFrameSize);
  Samples.resize(size_t(ChannelCount) * kXasFrameSamples);
  int16_t* const out = Samples.data();

  for (uint32_t c = 0; c < ChannelCount; ++c) {
    const uint8_t* const bytes = frame.data() + size_t(c) * kXasChannelFrameSize;
    int32_t c1[kSubBlocks], c2[kSubBlocks], previous1[kSubBlocks], previous2[kSubBlocks];
    int shift[kSubBlocks];
    for (int k = 0; k < kSubBlocks; ++k) {
      pump.Turn();
      const uint8_t* header = bytes + 4 * k;
      const int n = header[0] & 0x0F;
      c1[k] = kCoefficients[n];
      c2[k] = kCoefficients[n + 4];
      shift[k] = (header[2] & 0x0F) + 8;
      const auto sample0 = static_cast<int16_t>((header[1] << 8) | (header[0] & 0xF0));
      const auto sample1 = static_cast<int16_t>((header[3] << 8) | (header[2] & 0xF0));
      out[(kSubBlockSamples * k) * ChannelCount + c] = sample0;
      out[(kSubBlockSamples * k + 1) * ChannelCount + c] = sample1;
      previous2[k] = sample0;
      previous1[k] = sample1;
    }
    // A row holds one byte per sub-block, so the four advance together, each with its own history.
    for (int j = 0; j < kRows; ++j) {
      const uint8_t* row = bytes + 16 + 4 * j;
      for (int k = 0; k < kSubBlocks; ++k) {
        pump.Turn();
        // The header filled the first two places: k = 3, j = 14 gives 126, and low lands on 127,
        // the last sample.
        const uint32_t m = kSubBlockSamples * k + 2 * j + 2;
        const int16_t high = Predict(NibbleStep(row[k] >> 4, shift[k]), previous1[k], previous2[k], c1[k], c2[k]);
        // The high nibble comes first in time, so low already predicts from it.
        const int16_t low = Predict(NibbleStep(row[k] & 0x0F, shift[k]), high, previous1[k], c1[k], c2[k]);
        out[m * ChannelCount + c] = high;
        out[(m + 1) * ChannelCount + c] = low;
        previous2[k] = high;
        previous1[k] = low;
      }
    }
  }
}

}  // namespace velquin
