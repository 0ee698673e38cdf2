#pragma once
// "W3DAnimation": channels that drive one component of one pivot of a hierarchy over the frames,
// stored delta-compressed or as key lists, written as its W3X declaration with every frame
// expanded. The decoding computes in the 80-bit extended format and rounds to single precision
// at fixed steps, so that the written numbers match the game's tools to the last digit.

#include <cstdint>

#include "BaseAsset.h"
#include "DeclarationDocument.h"
#include "Host.h"

namespace velquin {

// The TypeHash of the layout whose hierarchy reference counts from 1.
inline constexpr uint32_t kHierarchyFromOneAnimationTypeHash = 0x55455FE8;
// The kind of a delta-compressed channel; any other kind is a key list.
inline constexpr uint32_t kDeltaCompressedChannelKind = 0x77F97305;
// The most frames an animation may write, over all its channels. A real animation writes a few
// hundred thousand; a damaged header could ask for billions from a few bytes, each some 30 to 80
// bytes of the file and some time to decode.
inline constexpr uint64_t kMaxAnimationFrames = 5'000'000;

// The factor by which a delta is scaled under the header byte h of its component record.
float DeltaStepFactor(uint8_t h);

class TW3DAnimation : public TBaseAsset {
 public:
  using TBaseAsset::TBaseAsset;

  // Writes the warning comment and the "W3DAnimation" element into the open root of `out`, one
  // frame at a time (an animation's text is far larger than its data). Every record, value and
  // delta block that the decoding will read, the channel kinds and the number of frames are
  // checked before anything is written; a floating-point fault (a quaternion of four zeros, a
  // value beyond single precision) fails at its frame, and the caller then keeps no file.
  void SaveW3X(TDeclarationStream& out, Host& host);

 private:
  void SaveChannels(TDeclarationStream& out, Host& host) const;
  void SaveChannel(TDeclarationStream& out, uint64_t offset, uint32_t index, Host& host) const;

  uint32_t FFrameCount = 0;
};

}  // namespace velquin
