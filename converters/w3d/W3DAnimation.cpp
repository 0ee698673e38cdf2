/*
 * Turns the instance data of a W3D animation into a declaration element whose channels list their
 * values frame by frame. SaveW3X first runs ReadChannel over the whole channel table to check the
 * records and total the frames, and only then opens the element. SaveChannels and SaveChannel read
 * the records again and hand them to DecodeDeltas or ExpandKeys, which rely on ReadChannel's
 * checks and write through a TFrameWriter. FFrameCount, set by SaveW3X, is the state these steps
 * share. Arithmetic runs in extended precision and is rounded by Single at fixed points, so moving
 * a rounding can change the written digits.
 */
#include "W3DAnimation.h"

#include <array>
#include <cmath>
#include <limits>

#include "ByteReader.h"
#include "ManifestState.h"
#include "W3DInstanceData.h"

namespace velquin {

namespace {

constexpr std::string_view kKind = "W3D animation";
constexpr uint64_t kHeaderSize = 24;
constexpr uint64_t kDeltaRecordSize = 44;
constexpr uint64_t kKeyRecordSize = 36;
constexpr std::array<std::string_view, 5> kChannelTypes = {"XTranslation", "YTranslation", "ZTranslation",
                                                           "Orientation", "Visibility"};
constexpr int32_t kVisibility = 4;

// Every intermediate is an extended number; single() is the one rounding the format allows.
using Extended = long double;
static_assert(std::numeric_limits<Extended>::digits == 64, "the decoding needs the 80-bit extended format");

float Single(Extended x) { return static_cast<float>(x); }

// One channel record, read and checked against the instance data.
struct TChannel {
  uint32_t Index;  // position in the channel table, for messages
  bool Delta;
  int32_t Type;
  uint32_t V;
  uint32_t Pivot;
  // Delta-compressed.
  float Scale = 0;
  // Stored as a 32-bit number, where anything but zero means yes. Without an initial value the
  // channel writes no frame 0 and its deltas start from zero.
  bool HasInitial = false;
  uint32_t InitialOffset = 0;
  uint32_t Bits = 0;
  bool HasDeltas = false;
  uint32_t DeltaOffset = 0;
  // Key list.
  uint32_t KeyCount = 0;
  uint32_t FramesOffset = 0;
  uint32_t ValuesOffset = 0;

  // A block covers this many frames; each component record in it is 2B + 1 bytes.
  uint64_t FramesPerBlock() const { return Bits == 4 ? 16 : 2ull * Bits; }
  // One byte selects the step factor and 2B bytes hold the deltas. B = 4 packs 16 deltas into 8
  // bytes, so a record has 9 bytes; B = 8 stores 16 deltas of one byte each, so it has 17.
  uint64_t ComponentRecordSize() const { return 2ull * Bits + 1; }
};

std::string ChannelText(uint32_t index) { return "channel " + std::to_string(index); }

Error ChannelError(const TChannel& c, const std::string& what) {
  return Error("EW3DError", std::string(kKind) + ": " + ChannelText(c.Index) + " " + what);
}

// A frame value that left single precision: the floating-point fault of the frame.
Error FrameFault(const TChannel& c, uint64_t frame, float value) {
  // Values reach this point only when they are not finite, so one that is not NaN is an infinity
  // and is reported as an overflow.
  const bool nan = std::isnan(value);
  return Error(nan ? "EInvalidOp" : "EOverflow", std::string(kKind) + ": " + ChannelText(c.Index) + ", frame " +
                                                      std::to_string(frame) + ": " +
                                                      (nan ? "the value is not a number (invalid floating point operation)"
                                                           : "the value does not fit into single precision (floating point overflow)"));
}

// The top bit of the stored number is not part of the frame number: 0x8005 is frame 5.
uint16_t FrameNumber(std::span<const uint8_t> data, const TChannel& c, uint64_t key) {
  return ReadU16(data, c.FramesOffset + 2 * key) & 0x7FFF;
}

// Reads the record at `offset` and checks everything that decoding it over `frameCount` frames
// will read; gives the number of frames it writes.
TChannel ReadChannel(std::span<const uint8_t> data, uint64_t offset, uint32_t index, uint32_t frameCount,
                     uint64_t& frames) {
  // Checked in two steps, because the full record size (44 or 36 bytes) depends on the kind, which
  // lies in the first 20 bytes that both layouts share.
  if (!InBounds(data.size(), offset, 20)) throw W3DDataError(kKind, "the record of " + ChannelText(index));
  TChannel c{index, ReadU32(data, offset) == kDeltaCompressedChannelKind, static_cast<int32_t>(ReadU32(data, offset + 4)),
             ReadU32(data, offset + 12), ReadU32(data, offset + 16)};
  if (!InBounds(data.size(), offset, c.Delta ? kDeltaRecordSize : kKeyRecordSize))
    throw W3DDataError(kKind, "the record of " + ChannelText(index));
  if (c.Type < 0 || c.Type >= static_cast<int32_t>(kChannelTypes.size()))
    throw ChannelError(c, "has the type index " + std::to_string(c.Type) + ", which names no channel type");
  if (c.V != 1 && c.V != 4)
    throw ChannelError(c, "has the vector length " + std::to_string(c.V) + " (1 or 4 can be decoded)");
  const uint64_t valueSize = 4ull * c.V;
  frames = 0;
  if (c.Delta) {
    c.Scale = ReadF32(data, offset + 20);
    c.HasInitial = ReadU32(data, offset + 24) != 0;
    c.InitialOffset = ReadU32(data, offset + 28);
    c.Bits = ReadU32(data, offset + 32);
    c.HasDeltas = ReadU32(data, offset + 36) != 0;
    c.DeltaOffset = ReadU32(data, offset + 40);
    // With no frames nothing will be decoded, so the data offsets stay unchecked here; SaveChannel
    // must not start a decoder in that case.
    if (frameCount == 0) return c;
    if (c.HasInitial) {
      if (!InBounds(data.size(), c.InitialOffset, valueSize))
        throw W3DDataError(kKind, "the initial value of " + ChannelText(index));
      frames = 1;
    }
    if (c.HasDeltas && frameCount > 1) {
      // Zero bits would make FramesPerBlock zero, the divisor just below and in DecodeDeltas.
      if (c.Bits == 0) throw Error("EDivByZero", std::string(kKind) + ": " + ChannelText(index) +
                                                     " stores 0 bits per delta (division by zero)");
      // The frameCount - 1 deltas, rounded up to whole blocks. At 4 bits, 17 frames need (17 - 2)
      // / 16 + 1 = 1 block and 18 frames need 2. The last block must be present in full even if
      // only its first delta is used.
      const uint64_t blocks = (frameCount - 2) / c.FramesPerBlock() + 1;
      if (!InBounds(data.size(), c.DeltaOffset, blocks * c.ComponentRecordSize() * c.V))
        throw W3DDataError(kKind, "the delta data of " + ChannelText(index));
      frames += frameCount - 1;
    }
    return c;
  }
  c.KeyCount = ReadU32(data, offset + 20);
  c.FramesOffset = ReadU32(data, offset + 24);
  c.ValuesOffset = ReadU32(data, offset + 32);
  if (frameCount == 0 || c.KeyCount == 0) return c;
  // Only the first value is read in these cases, so the frame number list is not checked. A single
  // key is repeated for all frames; several keys with one frame give just the first key.
  if (frameCount == 1 || c.KeyCount == 1) {
    if (!InBounds(data.size(), c.ValuesOffset, valueSize)) throw W3DDataError(kKind, "the key data of " + ChannelText(index));
    frames = c.KeyCount == 1 ? frameCount : 1;
    return c;
  }
  if (!InBounds(data.size(), c.FramesOffset, 2ull * c.KeyCount) ||
      !InBounds(data.size(), c.ValuesOffset, valueSize * c.KeyCount))
    throw W3DDataError(kKind, "the key data of " + ChannelText(index));
  frames = 1;
  for (uint64_t j = 0; j + 1 < c.KeyCount; ++j) {
    const uint16_t f0 = FrameNumber(data, c, j), f1 = FrameNumber(data, c, j + 1);
    // Going back would wrap around to tens of thousands of frames with formulas that do not
    // agree with that count.
    if (f1 < f0)
      throw ChannelError(c, "has key frame numbers that decrease (from " + std::to_string(f0) + " to " +
                                std::to_string(f1) + ")");
    // Counts what ExpandKeys writes for the pair: the frames between the keys and the right key
    // itself. Two keys on the same frame still write the right one. Keys at frames 0, 3 and 3 give
    // 1 + 3 + 1 = 5 frames. The two functions must agree, or the frame limit in SaveW3X no longer
    // holds.
    frames += std::max(f1 - f0, 1);
  }
  return c;
}

using TValue = std::array<float, 4>;

// Components from V on stay zero, so a scalar occupies v[0] alone.
TValue ReadValue(std::span<const uint8_t> data, uint64_t offset, uint32_t V) {
  TValue v{};
  for (uint32_t i = 0; i < V; ++i) v[i] = ReadF32(data, offset + 4ull * i);
  return v;
}

// Writes "Frame" elements into the channel element open in `out`; the element is made once and
// its text or attributes replaced for every frame.
class TFrameWriter {
 public:
  TFrameWriter(TDeclarationStream& out, uint32_t V) : FOut(out), FV(V) {}
  void operator()(const TValue& v) {
    if (FV == 1) {
      FFrame.SetValue(FloatToUTF8(v[0]));
    } else {
      FFrame.WriteAttributeString("X", FloatToUTF8(v[0]));
      FFrame.WriteAttributeString("Y", FloatToUTF8(v[1]));
      FFrame.WriteAttributeString("Z", FloatToUTF8(v[2]));
      FFrame.WriteAttributeString("W", FloatToUTF8(v[3]));
    }
    FOut.Write(FFrame);
  }

 private:
  TDeclarationStream& FOut;
  uint32_t FV;
  TXmlElement FFrame{"Frame"};
};

// Built once, on the first call, and indexed by the first byte of a component record.
const std::array<float, 256>& StepFactors() {
  // A parabola in h (c1, c2 and c3 as the extended numbers nearest to 1.0E-5, 0.007 and 1.0589),
  // less one for the smallest bytes.
  static const std::array<float, 256> factors = [] {
    constexpr Extended c1 = 1.0E-5L, c2 = 0.007L, c3 = 1.0589L;
    std::array<float, 256> f{};
    // Entry 0 keeps its zero, so a record with step byte 0 adds nothing to the previous value.
    for (uint32_t h = 1; h < 256; ++h) {
      f[h] = Single(Extended(h * h) * c1 - Extended(h) * c2 + c3);
      // The value is rounded to single before the subtraction and again after it. For h = 1 the
      // parabola gives 1.05191 and the entry is about 0.05191; h = 8 is the first to keep its full
      // value, about 1.00354.
      if (h < 8) f[h] = Single(Extended(f[h]) - 1.0L);
    }
    return f;
  }();
  return factors;
}

// Each frame is the previous one plus a scaled delta, so frames can only be decoded in order from
// the start.
void DecodeDeltas(TFrameWriter& writeFrame, std::span<const uint8_t> data, const TChannel& c, uint32_t frameCount,
                  PumpCounter& pump) {
  TValue previous{};
  if (c.HasInitial) {
    previous = ReadValue(data, c.InitialOffset, c.V);
    writeFrame(previous);
  }
  if (!c.HasDeltas || frameCount <= 1) return;
  const std::array<float, 256>& factors = StepFactors();
  const uint64_t framesPerBlock = c.FramesPerBlock();
  const uint64_t recordSize = c.ComponentRecordSize();
  const Extended scale = c.Scale;
  TValue current{};
  for (uint64_t k = 0; k + 1 < frameCount; ++k) {
    // Blocks follow one another, each with one record per component. At 4 bits with four
    // components, k = 17 lies in the second block, 36 bytes after the first, at position 1.
    const uint64_t block = c.DeltaOffset + k / framesPerBlock * recordSize * c.V;
    const uint64_t position = k % framesPerBlock;
    for (uint32_t i = 0; i < c.V; ++i) {
      pump.Turn();
      const uint64_t record = block + recordSize * i;
      const uint8_t h = ReadU8(data, record);
      Extended delta;
      if (c.Bits == 4) {
        const uint8_t byte = ReadU8(data, record + 1 + position / 2);
        // The low half of a byte comes first. Both halves are signed 4-bit numbers from -8 to 7:
        // the byte 0xF1 holds 1, then 15 - 16 = -1.
        const int nibble = position % 2 == 0 ? byte & 0x0F : byte >> 4;
        delta = nibble >= 8 ? nibble - 16 : nibble;
      } else {
        // Any bit count other than 4 is read as one signed byte per delta, in sixteenths: 0xF8 is
        // -8, which gives -0.5.
        delta = Single(Extended(static_cast<int8_t>(ReadU8(data, record + 1 + position))) / 16.0L);
      }
      current[i] = Single(delta * scale * Extended(factors[h]) + Extended(previous[i]));
    }
    const uint64_t frame = k + 1;
    if (c.V == 4) {
      const float n = Single(std::sqrt(Extended(current[0]) * current[0] + Extended(current[1]) * current[1] +
                                       Extended(current[2]) * current[2] + Extended(current[3]) * current[3]));
      // The components are tested before the length, so that an overflow or NaN is reported with
      // the component that caused it. A length can still overflow when its components are finite,
      // hence the separate test below.
      for (uint32_t i = 0; i < 4; ++i)
        if (!std::isfinite(current[i])) throw FrameFault(c, frame, current[i]);
      if (n == 0)
        throw Error("EInvalidOp", std::string(kKind) + ": " + ChannelText(c.Index) + ", frame " +
                                      std::to_string(frame) +
                                      ": a quaternion of four zeros cannot be normalised (invalid floating point operation)");
      if (!std::isfinite(n)) throw FrameFault(c, frame, n);
      for (uint32_t i = 0; i < 4; ++i) {
        pump.Turn();
        current[i] = Single(Extended(current[i]) / n);
      }
    } else if (c.Type == kVisibility) {
      // Visibility is clamped to 0 to 1 instead of failing: NaN and positive infinity become 1,
      // negative infinity 0. This holds for scalar channels only, as four components take the
      // quaternion branch whatever their type.
      if (current[0] > 1 || std::isnan(current[0]))
        current[0] = 1;
      else if (current[0] < 0)
        current[0] = 0;
    } else if (!std::isfinite(current[0])) {
      throw FrameFault(c, frame, current[0]);
    }
    writeFrame(current);
    // The next delta builds on the value as written, after normalising or clamping, not on the raw
    // sum.
    previous = current;
  }
}

// Writes the first key, then for each pair of neighbouring keys the frames between them and the
// right key. With two or more keys, once frameCount exceeds 1, the key frame numbers alone decide
// how many frames are written.
void ExpandKeys(TFrameWriter& writeFrame, std::span<const uint8_t> data, const TChannel& c, uint32_t frameCount,
                PumpCounter& pump) {
  // Must come before the first read: ReadChannel does not check the value offset of a channel
  // without keys.
  if (c.KeyCount == 0) return;
  const uint64_t valueSize = 4ull * c.V;
  const auto key = [&](uint64_t j) {
    for (uint32_t i = 0; i < c.V; ++i) pump.Turn();
    return ReadValue(data, c.ValuesOffset + valueSize * j, c.V);
  };
  TValue left = key(0);
  writeFrame(left);
  if (frameCount <= 1) return;
  if (c.KeyCount == 1) {
    for (uint32_t f = 1; f < frameCount; ++f) {
      pump.Turn();
      writeFrame(left);
    }
    return;
  }
  uint64_t frame = 1;  // of the channel, for messages
  for (uint64_t j = 0; j + 1 < c.KeyCount; ++j) {
    const int f0 = FrameNumber(data, c, j), f1 = FrameNumber(data, c, j + 1);
    // Read afresh from the data, so a sign change made to the right key of the previous pair does
    // not carry over into this one.
    left = key(j);
    TValue right = key(j + 1);
    if (f1 - f0 > 1) {
      const Extended span = f1 - f0;
      if (c.V == 1) {
        // The straight line through both keys, rounded only once per frame. From 2 at frame 10 to
        // 8 at frame 13 the slope is 2 and the constant 2 - 20 = -18, so frames 11 and 12 get 4
        // and 6.
        const Extended slope = (Extended(right[0]) - Extended(left[0])) / span;
        for (int g = f0 + 1; g < f1; ++g, ++frame) {
          pump.Turn();
          TValue v{Single(slope * g + (Extended(left[0]) - slope * f0))};
          if (!std::isfinite(v[0])) throw FrameFault(c, frame, v[0]);
          writeFrame(v);
        }
      } else {
        // For unit quaternions this dot product is the cosine of the angle between them.
        float d = Single(Extended(left[0]) * right[0] + Extended(left[1]) * right[1] + Extended(left[2]) * right[2] +
                         Extended(left[3]) * right[3]);
        // The shorter way round: the second key is negated for the whole pair.
        if (d < 0) {
          d = -d;
          for (uint32_t i = 0; i < 4; ++i) {
            pump.Turn();
            right[i] = -right[i];
          }
        }
        // At d = 1 or above the sine r would be zero or undefined and the division below would
        // fail. The frames in between then repeat the left key; a NaN also fails this comparison
        // and takes that path.
        const bool interpolate = d < 1;
        // The sine of theta, obtained from its cosine d.
        const float r = interpolate ? Single(std::sqrt(1.0L - Extended(d) * d)) : 0;
        const Extended theta = interpolate ? std::acos(Extended(d)) : 0;
        for (int g = f0 + 1; g < f1; ++g, ++frame) {
          TValue q = left;
          if (interpolate) {
            const Extended t = Extended(g - f0) / span;
            // Weights of a spherical interpolation: a falls from sin(theta) to 0 while b rises
            // from 0 to sin(theta), and division by r scales them to 1. Between keys at frames 4
            // and 8, t takes the values 0.25, 0.5 and 0.75.
            const Extended a = std::sin(theta * (1.0L - t)), b = std::sin(theta * t);
            for (uint32_t i = 0; i < 4; ++i) {
              pump.Turn();
              q[i] = Single(a * left[i] / r + b * right[i] / r);
              if (!std::isfinite(q[i])) throw FrameFault(c, frame, q[i]);
            }
          } else {
            for (uint32_t i = 0; i < 4; ++i) pump.Turn();
          }
          writeFrame(q);
        }
      }
    }
    // Written with its sign changed if the pair was negated; a quaternion and its negative
    // describe the same rotation.
    writeFrame(right);
    ++frame;
  }
}

}  // namespace

float DeltaStepFactor(uint8_t h) { return StepFactors()[h]; }

void TW3DAnimation::SaveW3X(TDeclarationStream& out, Host& host) {
  if (FData.size() < kHeaderSize) throw W3DDataError(kKind, "the header");
  const int64_t hierarchy = StoredReferenceIndex(FData, 4, FTypeHash == kHierarchyFromOneAnimationTypeHash);
  const std::string_view hierarchyName = InstanceNameOf(ReferenceAt(FReferenceNames, hierarchy));
  // Must be set before SaveChannels runs, since SaveChannel checks and decodes with this count.
  FFrameCount = ReadU32(FData, 8);
  const uint32_t channelCount = ReadU32(FData, 16);
  const uint32_t tableOffset = ReadU32(FData, 20);
  if (!InBounds(FData.size(), tableOffset, 4ull * channelCount)) throw W3DDataError(kKind, "the channel table");
  // Everything is checked, and the frames counted, before the document grows.
  uint64_t frames = 0;
  // A dry pass: the records are dropped and only their frame counts are kept. Testing the total
  // after each channel stops at the first one that exceeds the limit.
  for (uint32_t i = 0; i < channelCount; ++i) {
    uint64_t channelFrames = 0;
    ReadChannel(FData, ReadU32(FData, tableOffset + 4ull * i), i, FFrameCount, channelFrames);
    frames += channelFrames;
    if (frames > kMaxAnimationFrames)
      throw Error("EW3DError", std::string(kKind) + ": the animation would write more than " +
                                   std::to_string(kMaxAnimationFrames) +
                                   " frames, far more than any real animation; its header is damaged");
  }

  out.Comment(" There is no guarantee that the extracted animation is correct! - Tamsel ");
  TXmlElement animation("W3DAnimation");
  animation.WriteAttributeString("id", FID);
  animation.WriteAttributeString("Hierarchy", hierarchyName);
  animation.WriteAttributeInt64("NumFrames", FFrameCount);
  animation.WriteAttributeInt64("FrameRate", ReadU32(FData, 12));
  out.Open(animation);
  SaveChannels(out, host);
  out.Close();
}

// Reads the channel count and table offset again without a bounds check, which SaveW3X has made
// before calling it.
void TW3DAnimation::SaveChannels(TDeclarationStream& out, Host& host) const {
  out.Open(TXmlElement("Channels"));
  const uint32_t channelCount = ReadU32(FData, 16);
  const uint32_t tableOffset = ReadU32(FData, 20);
  for (uint32_t i = 0; i < channelCount; ++i) SaveChannel(out, ReadU32(FData, tableOffset + 4ull * i), i, host);
  out.Close();
}

void TW3DAnimation::SaveChannel(TDeclarationStream& out, uint64_t offset, uint32_t index, Host& host) const {
  host.Pump();
  uint64_t frames = 0;
  // The frame count is not used here; the call repeats the checks of the first pass to obtain the
  // record.
  const TChannel c = ReadChannel(FData, offset, index, FFrameCount, frames);
  TXmlElement element(c.V == 1 ? "ChannelScalar" : "ChannelQuaternion");
  element.WriteAttributeInt64("Pivot", c.Pivot);
  element.WriteAttributeString("Type", kChannelTypes[static_cast<size_t>(c.Type)]);
  element.WriteAttributeInteger("FirstFrame", 0);
  out.Open(element);
  // With zero frames the channel element stays empty. The test is needed because both decoders
  // would still write their first value, at an offset that ReadChannel did not check.
  if (FFrameCount != 0) {
    PumpCounter pump(&host);
    TFrameWriter writeFrame(out, c.V);
    if (c.Delta)
      DecodeDeltas(writeFrame, FData, c, FFrameCount, pump);
    else
      ExpandKeys(writeFrame, FData, c, FFrameCount, pump);
  }
  out.Close();
}

}  // namespace velquin
