#pragma once
// Small DDS files and the instance data that embed them, for the texture tests, the texture
// preview's tests and the sample stream.

#include <cstdint>
#include <optional>
#include <string>

#include "StreamBuilder.h"

namespace velquin::test {

struct DdsSpec {
  uint32_t PixelFormatFlags = 0x4;  // DDPF_FOURCC
  std::string FourCC = "DXT5";
  uint32_t RGBBitCount = 0;
  uint32_t RBitMask = 0, GBitMask = 0, BBitMask = 0, ABitMask = 0;
  uint32_t Caps = 0x1000 | 0x400000;  // DDSCAPS_TEXTURE | DDSCAPS_MIPMAP
  uint32_t Caps2 = 0;
  size_t PixelBytes = 16;
  uint32_t Flags = 0x1007;  // caps, height, width, pixel format
  uint32_t Width = 4;
  uint32_t Height = 4;
  uint32_t PitchOrLinearSize = 16;
  // The image data, in place of PixelBytes bytes counting up from 1.
  std::optional<Bytes> Pixels = std::nullopt;
};

// "DDS ", the 124-byte header and the image data (PixelBytes bytes counting up from 1 unless
// Pixels are given).
inline Bytes MakeDds(const DdsSpec& layout = {}) {
  Bytes out;
  PutBytes(out, "DDS ");
  PutU32(out, 124);
  PutU32(out, layout.Flags);
  PutU32(out, layout.Height);
  PutU32(out, layout.Width);
  PutU32(out, layout.PitchOrLinearSize);
  PutU32(out, 0);       // depth
  PutU32(out, 1);       // mipmap count
  for (int i = 0; i < 11; ++i) PutU32(out, 0);
  PutU32(out, 32);
  PutU32(out, layout.PixelFormatFlags);
  std::string fourCC = layout.FourCC;
  fourCC.resize(4, '\0');
  PutBytes(out, fourCC);
  for (uint32_t value : {layout.RGBBitCount, layout.RBitMask, layout.GBitMask, layout.BBitMask, layout.ABitMask, layout.Caps,
                         layout.Caps2, 0u, 0u, 0u})
    PutU32(out, value);
  if (layout.Pixels) out.insert(out.end(), layout.Pixels->begin(), layout.Pixels->end());
  else
    for (size_t i = 0; i < layout.PixelBytes; ++i) out.push_back(static_cast<uint8_t>(i + 1));
  return out;
}

// A blob header (4 filler bytes, offset, size) with the image at `offset` (12 or more) from its
// first byte; the gap is filled with 0xAB.
inline Bytes EmbedInBlob(const Bytes& image, uint32_t offset = 12) {
  Bytes out;
  PutU32(out, 0xCCCCCCCC);
  PutU32(out, offset);
  PutU32(out, static_cast<uint32_t>(image.size()));
  out.resize(offset, 0xAB);
  out.insert(out.end(), image.begin(), image.end());
  return out;
}

}  // namespace velquin::test
