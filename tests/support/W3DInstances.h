#pragma once
// Instance data of the W3D collision box, hierarchy, container and animation types, laid out as
// the converters read them; used by the tests, the benchmarks and the sample stream.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ByteReader.h"

namespace velquin::test {

Bytes CollisionBoxInstance(std::array<float, 3> center, std::array<float, 3> extent, uint8_t joypadPickingOnly);

struct PivotSpec {
  uint32_t NameHash = 0;  // 100-byte records
  std::string Name;       // 104-byte records (8-bit bytes as given)
  int32_t Parent = -1;
  std::array<float, 3> Translation{};
  std::array<float, 4> Rotation{0, 0, 0, 1};
  std::array<float, 16> FixupMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};
// Header, the pivot array right after it, then the inline names (104-byte records only).
Bytes HierarchyInstance(const std::vector<PivotSpec>& pivots, bool inlineNames);

struct SubObjectSpec {
  std::string Name;
  int32_t BoneIndex = 0;
  int32_t RenderObject = 0;  // reference index as stored
};
// Header, the sub-object array right after it, then the names.
Bytes ContainerInstance(int32_t hierarchy, const std::vector<SubObjectSpec>& subObjects);

inline constexpr uint32_t kDeltaChannelKind = 0x77F97305;

struct ChannelSpec {
  bool Delta = false;  // delta-compressed (else a key list)
  int32_t Type = 0;
  uint32_t VectorLength = 1;
  uint32_t Pivot = 0;
  // Delta-compressed: the scale, the initial value (absent when empty), bits per delta and the
  // raw delta blocks (absent when empty).
  float Scale = 1;
  std::vector<float> Initial;
  uint32_t Bits = 8;
  Bytes Blocks;
  // Key list: one frame number per key and VectorLength values per key.
  std::vector<uint16_t> KeyFrames;
  std::vector<float> KeyValues;
};
// Header, the channel table, then each channel record followed by its data.
Bytes AnimationInstance(int32_t hierarchy, uint32_t frameCount, uint32_t frameRate,
                        const std::vector<ChannelSpec>& channels);

}  // namespace velquin::test
