/*
 * Turns the specs into flat byte buffers where counts and offsets from the buffer's start link the
 * parts. The hierarchy and container builders work out name positions while writing the records,
 * ahead of the names themselves. The animation builder reserves its offset table and fills it in
 * as records of varying size are appended. Nothing checks that the given values agree, such as a
 * parent index with the pivot count.
 */
#include "W3DInstances.h"

#include "StreamBuilder.h"

namespace velquin::test {

namespace {

void PutFloats(Bytes& out, const float* values, size_t count) {
  for (size_t i = 0; i < count; ++i) PutF32(out, values[i]);
}

uint32_t Size(const Bytes& data) { return static_cast<uint32_t>(data.size()); }

}  // namespace

Bytes CollisionBoxInstance(std::array<float, 3> center, std::array<float, 3> extent, uint8_t joypadPickingOnly) {
  Bytes out;
  PutU32(out, 0);
  PutFloats(out, center.data(), 3);
  PutFloats(out, extent.data(), 3);
  out.push_back(joypadPickingOnly);
  return out;
}

Bytes HierarchyInstance(const std::vector<PivotSpec>& pivots, bool inlineNames) {
  // The name takes 8 bytes as length and offset, or 4 as a hash; the parent and floats add 4 + 12
  // + 16 + 64 = 96.
  const uint32_t recordSize = inlineNames ? 104 : 100;
  Bytes out;
  PutU32(out, 0);
  PutU32(out, static_cast<uint32_t>(pivots.size()));
  PutU32(out, 12);
  uint32_t nameOffset = 12 + recordSize * static_cast<uint32_t>(pivots.size());
  for (const auto& p : pivots) {
    if (inlineNames) {
      PutU32(out, static_cast<uint32_t>(p.Name.size()));
      PutU32(out, nameOffset);
      nameOffset += static_cast<uint32_t>(p.Name.size());
    } else {
      PutU32(out, p.NameHash);
    }
    PutU32(out, static_cast<uint32_t>(p.Parent));
    PutFloats(out, p.Translation.data(), 3);
    PutFloats(out, p.Rotation.data(), 4);
    PutFloats(out, p.FixupMatrix.data(), 16);
  }
  // Must follow the record order, as the offsets assume names back to back without terminators:
  // two pivots put the first name at 12 + 2 * 104 = 220, and if it has 4 bytes the next is at 224.
  if (inlineNames)
    for (const auto& p : pivots) PutBytes(out, p.Name);
  return out;
}

Bytes ContainerInstance(int32_t hierarchy, const std::vector<SubObjectSpec>& subObjects) {
  Bytes out;
  PutU32(out, 0);
  PutU32(out, static_cast<uint32_t>(hierarchy));
  PutU32(out, static_cast<uint32_t>(subObjects.size()));
  PutU32(out, 16);
  // Header and records are 16 bytes each, so two sub-objects put the first name at 48.
  uint32_t nameOffset = 16 + 16 * static_cast<uint32_t>(subObjects.size());
  for (const auto& s : subObjects) {
    PutU32(out, static_cast<uint32_t>(s.BoneIndex));
    PutU32(out, static_cast<uint32_t>(s.Name.size()));
    PutU32(out, nameOffset);
    PutU32(out, static_cast<uint32_t>(s.RenderObject));
    nameOffset += static_cast<uint32_t>(s.Name.size());
  }
  for (const auto& s : subObjects) PutBytes(out, s.Name);
  return out;
}

Bytes AnimationInstance(int32_t hierarchy, uint32_t frameCount, uint32_t frameRate,
                        const std::vector<ChannelSpec>& channels) {
  Bytes out;
  PutU32(out, 0);
  PutU32(out, static_cast<uint32_t>(hierarchy));
  PutU32(out, frameCount);
  PutU32(out, frameRate);
  PutU32(out, static_cast<uint32_t>(channels.size()));
  PutU32(out, 24);
  // Zero slots keep the table in one piece; each is overwritten once its record's start is known.
  out.resize(out.size() + 4 * channels.size());
  for (size_t i = 0; i < channels.size(); ++i) {
    const ChannelSpec& c = channels[i];
    const uint32_t record = Size(out);
    WriteU32(out, 24 + 4 * i, record);
    PutU32(out, c.Delta ? kDeltaChannelKind : 0);
    PutU32(out, static_cast<uint32_t>(c.Type));
    PutU32(out, 0);
    PutU32(out, c.VectorLength);
    PutU32(out, c.Pivot);
    if (c.Delta) {
      // Five common and six delta fields make 44 bytes. Both offsets are written even when their
      // part is empty.
      const uint32_t initial = record + 44;
      const uint32_t blocks = initial + 4 * static_cast<uint32_t>(c.Initial.size());
      PutF32(out, c.Scale);
      PutU32(out, c.Initial.empty() ? 0 : 1);
      PutU32(out, initial);
      PutU32(out, c.Bits);
      PutU32(out, c.Blocks.empty() ? 0 : 1);
      PutU32(out, blocks);
      PutFloats(out, c.Initial.data(), c.Initial.size());
      out.insert(out.end(), c.Blocks.begin(), c.Blocks.end());
    } else {
      const uint32_t frames = record + 36;
      // No padding follows the 16-bit frame numbers: a single channel's record starts at 28, so
      // three keys put the frames at 64 and the values at 70.
      const uint32_t values = frames + 2 * static_cast<uint32_t>(c.KeyFrames.size());
      PutU32(out, static_cast<uint32_t>(c.KeyFrames.size()));
      PutU32(out, frames);
      PutU32(out, 0);
      PutU32(out, values);
      for (const uint16_t f : c.KeyFrames) AppendU16(out, f);
      PutFloats(out, c.KeyValues.data(), c.KeyValues.size());
    }
  }
  return out;
}

}  // namespace velquin::test
