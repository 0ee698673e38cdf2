/*
 * Builds sound data as byte vectors that are appended front to back, with resize padding up to the
 * next fixed offset. The instance builders write header fields and a subtitle name; the cdata
 * builders put a short header before bytes that are already coded, such as those from BigEndianPCM
 * or EncodeXas. EncodeXas finds its parameters by search, with TrySubBlock decoding each candidate
 * to measure its error. No state is kept between calls, so equal input gives equal bytes.
 */
#include "SoundBuilder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "StreamBuilder.h"

namespace velquin::test {

namespace {

constexpr uint32_t kCodecHeaderOffset = 40;
constexpr uint32_t kSubtitleOffset = 44;

// The coefficient pairs of the four indexes that encoders use.
constexpr std::array<std::array<int32_t, 2>, 4> kPairs = {{{0, 0}, {240, 0}, {460, -208}, {392, -220}}};

int16_t Clamp(int32_t value) { return static_cast<int16_t>(std::clamp(value, -32768, 32767)); }

struct TSubBlockChoice {
  int Index = 0;
  int ShiftCode = 0;
  std::array<int, 32> Nibbles{};
  // Starts at infinity so that the first candidate tried replaces the default.
  double Error = std::numeric_limits<double>::infinity();
};

// Encodes 32 samples with one coefficient pair and shift code, decoding as it goes.
TSubBlockChoice TrySubBlock(const int16_t* x, int16_t s0, int16_t s1, int index, int shiftCode) {
  TSubBlockChoice choice;
  choice.Index = index;
  choice.ShiftCode = shiftCode;
  choice.Error = 0;
  const int32_t c1 = kPairs[index][0], c2 = kPairs[index][1];
  // The arithmetic has 8 fraction bits, so shift code 12 gives a step of 256, one sample unit, and
  // shift code 0 gives 4096 units, with which nibble -8 reaches -32768.
  const int32_t step = 1 << (20 - shiftCode);
  int32_t previous1 = s1, previous2 = s0;
  // The first two samples are stored in the frame header, so their nibbles stay 0 and their
  // rounding is not counted in the error.
  for (int m = 2; m < 32; ++m) {
    // The 128 is one half in 8 fraction bits, which makes the later shift by 8 round to nearest.
    const int32_t predicted = previous1 * c1 + previous2 * c2 + 128;
    const double wanted = (double(x[m]) * 256 - predicted) / step;
    const int nibble = std::clamp(static_cast<int>(std::lround(wanted)), -8, 7);
    const int16_t decoded = Clamp((nibble * step + predicted) >> 8);
    choice.Nibbles[m] = nibble;
    choice.Error += double(decoded - x[m]) * double(decoded - x[m]);
    // Prediction goes on from the decoded sample, not the wanted one, because that is all a
    // decoder has; otherwise the two would drift apart.
    previous2 = previous1;
    previous1 = decoded;
  }
  return choice;
}

}  // namespace

Bytes AudioFileInstance(const SoundSpec& shape) {
  Bytes out;
  PutU32(out, 0);
  PutU32(out, static_cast<uint32_t>(shape.SubtitleName.size()));
  PutU32(out, kSubtitleOffset);
  PutU32(out, shape.SampleCount);
  PutU32(out, shape.SampleRate);
  PutU32(out, kCodecHeaderOffset);
  PutU32(out, shape.HeaderDataSize);
  // Seven words fill bytes 0 to 27, so the next push lands at 28 and the one after the resize at
  // 36; this type hash decides which of them holds the real channel count.
  const bool at36 = shape.TypeHash == 0xA372B6C3;
  out.push_back(at36 ? shape.ChannelsAt28 : shape.Channels);
  out.resize(36, 0);
  out.push_back(at36 ? shape.Channels : 0);
  out.resize(kCodecHeaderOffset, 0);
  out.push_back(shape.StreamedCodec);
  out.resize(kSubtitleOffset, 0);
  PutBytes(out, shape.SubtitleName);
  return out;
}

Bytes MP3PassthroughInstance(uint8_t streamedFlag, const std::string& subtitleName) {
  Bytes out;
  PutU32(out, 0);
  PutU32(out, static_cast<uint32_t>(subtitleName.size()));
  PutU32(out, 16);
  // Three words end at 12, so this filler byte puts the streamed flag at 13.
  out.push_back(0);
  out.push_back(streamedFlag);
  out.resize(16, 0);
  PutBytes(out, subtitleName);
  return out;
}

Bytes PlainCdata(uint8_t codec, std::span<const uint8_t> coded) {
  Bytes out(16, 0);
  out[0] = codec;
  out.insert(out.end(), coded.begin(), coded.end());
  return out;
}

Bytes StreamedBlock(uint32_t samplesPerChannel, std::span<const uint8_t> coded) {
  Bytes out = {0xB1, 0x0C, 0x4B, 0x1D};
  // Highest byte first: 256 samples are written as 00 00 01 00.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(samplesPerChannel >> shift));
  out.insert(out.end(), coded.begin(), coded.end());
  return out;
}

Bytes BigEndianPCM(std::span<const int16_t> samples) {
  Bytes out;
  out.reserve(samples.size() * 2);
  for (const int16_t sample : samples) {
    // High byte first, in two's complement: -2 becomes FF FE.
    out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(sample) >> 8));
    out.push_back(static_cast<uint8_t>(sample));
  }
  return out;
}

Bytes EncodeXas(std::span<const int16_t> interleaved, uint32_t channels) {
  const size_t perChannel = interleaved.size() / channels;
  // Rounds up, so 129 samples per channel take two frames, and empty input still gives one silent
  // frame. The channel count must not be 0.
  const size_t frames = std::max<size_t>(1, (perChannel + 127) / 128);
  Bytes out;
  out.reserve(frames * channels * 76);
  for (size_t f = 0; f < frames; ++f)
    for (uint32_t c = 0; c < channels; ++c) {
      std::array<int16_t, 128> x{};
      for (size_t t = 0; t < 128; ++t) {
        // With two channels, the first sample of frame 1 on channel 1 is (128 + 0) * 2 + 1 = 257;
        // positions past the end read as silence.
        const size_t i = (f * 128 + t) * channels + c;
        x[t] = i < interleaved.size() ? interleaved[i] : 0;
      }
      uint8_t frame[76] = {};
      TSubBlockChoice best[4];
      for (int k = 0; k < 4; ++k) {
        const int16_t* block = x.data() + 32 * k;
        // The low four bits are cleared because the header keeps the pair index and the shift code
        // there. TrySubBlock must start from these reduced values, as a decoder will.
        const auto s0 = static_cast<int16_t>(block[0] & ~0xF), s1 = static_cast<int16_t>(block[1] & ~0xF);
        for (int index = 0; index < 4; ++index)
          for (int shiftCode = 0; shiftCode < 16; ++shiftCode) {
            TSubBlockChoice tried = TrySubBlock(block, s0, s1, index, shiftCode);
            // Strictly less, so the first of equal candidates stays: a silent sub-block keeps
            // index 0 and shift code 0.
            if (tried.Error < best[k].Error) best[k] = tried;
          }
        frame[4 * k] = static_cast<uint8_t>((s0 & 0xF0) | best[k].Index);
        frame[4 * k + 1] = static_cast<uint8_t>(static_cast<uint16_t>(s0) >> 8);
        frame[4 * k + 2] = static_cast<uint8_t>((s1 & 0xF0) | best[k].ShiftCode);
        frame[4 * k + 3] = static_cast<uint8_t>(static_cast<uint16_t>(s1) >> 8);
      }
      // Each row of four bytes holds the same two samples of all four sub-blocks: bytes 16 to 19
      // hold samples 2 and 3, bytes 72 to 75 samples 30 and 31. The mask keeps a negative nibble's
      // low four bits, so -1 is stored as F.
      for (int j = 0; j < 15; ++j)
        for (int k = 0; k < 4; ++k)
          frame[16 + 4 * j + k] = static_cast<uint8_t>(((best[k].Nibbles[2 * j + 2] & 0xF) << 4) |
                                                       (best[k].Nibbles[2 * j + 3] & 0xF));
      out.insert(out.end(), frame, frame + 76);
    }
  return out;
}

std::vector<int16_t> Tone(double frequency, uint32_t sampleRate, uint32_t samplesPerChannel, uint32_t channels,
                          double amplitude) {
  std::vector<int16_t> samples;
  samples.reserve(size_t(samplesPerChannel) * channels);
  for (uint32_t t = 0; t < samplesPerChannel; ++t) {
    // The amplitude must not exceed 32767, or the cast no longer holds the value. At 441 Hz and a
    // rate of 44100 the first peak falls on t = 25.
    const auto value = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * frequency * t / sampleRate)));
    for (uint32_t c = 0; c < channels; ++c) samples.push_back(value);
  }
  return samples;
}

Bytes SilentMP3(uint32_t frames) {
  // Sync, MPEG-1, Layer III, no CRC; 128 kbit/s, 44.1 kHz, no padding; mono.
  constexpr uint8_t kHeader[4] = {0xFF, 0xFB, 0x90, 0xC0};
  constexpr size_t kFrameSize = 144 * 128000 / 44100;  // 417 bytes
  Bytes out;
  out.reserve((frames + 1) * kFrameSize);
  // A first frame with the "Xing" tag and the frame count, so players know the duration at once.
  out.insert(out.end(), kHeader, kHeader + 4);
  out.resize(out.size() + 17, 0);  // side information of a mono frame
  PutBytes(out, "Xing");
  for (const uint32_t value : {1u, frames})  // flags: frame count present; the count
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
  // Pads to an absolute size, which works because the tag frame is the first thing in the buffer;
  // the loop below has to pad relative to the current end.
  out.resize(kFrameSize, 0);
  for (uint32_t i = 0; i < frames; ++i) {
    out.insert(out.end(), kHeader, kHeader + 4);
    out.resize(out.size() + kFrameSize - 4, 0);
  }
  return out;
}

Bytes MusicContainer(const std::vector<MusicTrackSpec>& tracks, uint32_t fileHeaderOffset, int fillerGroups) {
  Bytes out;
  PutU32(out, 0xAAAAAAAA);
  PutU32(out, static_cast<uint32_t>(tracks.size()));
  for (int k = 0; k < 8; ++k) PutU32(out, 0xBBBBBBBB);
  for (size_t i = 0; i < tracks.size(); ++i) {
    // Ten words precede the entries and each entry takes 28 bytes, so two tracks end at 40 + 56 =
    // 96. The data size stands at byte 20 of an entry.
    for (uint32_t value : {0x1111u, uint32_t(i), 0xFFFFFFF0u, 0xFFFFFFF1u, 0xFFFFFFF2u,
                           uint32_t(tracks[i].Data.size()), 0xFFFFFFF3u})
      PutU32(out, value);
  }
  // Without this check, the resize below would cut off entries when the offset is too small.
  if (out.size() > fileHeaderOffset) throw std::logic_error("the entries reach past the file headers");
  out.resize(fileHeaderOffset, 0xCC);
  for (const MusicTrackSpec& track : tracks) {
    out.push_back(0x05);
    out.push_back(track.ChannelCount);
    for (int k = 0; k < 14; ++k) out.push_back(0xDD);
  }
  for (int g = 0; g < fillerGroups; ++g) {
    // A filler group is 16 bytes, as long as a file header, but begins with a zero word instead of
    // 0x05.
    PutU32(out, 0);
    for (int k = 0; k < 12; ++k) out.push_back(0xDD);
  }
  for (const MusicTrackSpec& track : tracks) {
    // The gap is not part of the size written in the track's entry.
    if (track.GapBefore) {
      PutU32(out, 0);
      for (int k = 0; k < 60; ++k) out.push_back(0xEE);
    }
    out.insert(out.end(), track.Data.begin(), track.Data.end());
  }
  return out;
}

}  // namespace velquin::test
