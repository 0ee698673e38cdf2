#pragma once
// EA-XAS ADPCM: channel frames of 76 bytes that decode into 128 signed 16-bit samples each.
// The decoder is a plain function of bytes to samples; its only tie to the window is the
// optional pump counter that gives the message queue its turns.

#include <cstdint>
#include <span>
#include <vector>

#include "ByteReader.h"
#include "Host.h"

namespace velquin {

using TSmallIntArray = std::vector<int16_t>;

inline constexpr uint32_t kXasChannelFrameSize = 76;
inline constexpr uint32_t kXasFrameSamples = 128;

// A read position in a byte buffer; every read is checked and fails with "Stream read error".
class TByteSource {
 public:
  explicit TByteSource(std::span<const uint8_t> data, uint64_t position = 0) : FData(data), FPosition(position) {}

  // The next `count` bytes; the position moves behind them.
  std::span<const uint8_t> Take(uint64_t count) {
    CheckBounds(FData, FPosition, count);
    const auto bytes = FData.subspan(FPosition, count);
    FPosition += count;
    return bytes;
  }
  // Fails unless `count` more bytes follow the position.
  void Require(uint64_t count) const { CheckBounds(FData, FPosition, count); }
  uint64_t Position() const { return FPosition; }

 private:
  std::span<const uint8_t> FData;
  uint64_t FPosition;
};

// -32768 below the 16-bit range, 32767 above it, the value itself inside it.
constexpr int16_t ClampSmallInt(int32_t Value) {
  return static_cast<int16_t>(Value < -32768 ? -32768 : Value > 32767 ? 32767 : Value);
}

// Decodes one frame, ChannelCount channel frames in channel order, from Stream into Samples
// (resized to ChannelCount x 128): sample t of channel c stands at t x ChannelCount + c.
// A ChannelCount of 0 fails before anything is read; a frame cut short fails with the read
// error and leaves Stream where it was. Gives the queue 64 turns per channel frame.
void DecodeXASFrame(TByteSource& Stream, uint32_t ChannelCount, TSmallIntArray& Samples, PumpCounter& pump);

}  // namespace velquin
