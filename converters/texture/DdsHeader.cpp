/*
 * Copies selected fields of a DDS header from their fixed offsets into a TDdsHeader, whose
 * PixelFormat then classifies the pixel-format block by exact bit counts and masks; a layout that
 * differs in any compared mask is Unknown.
 */
#include "DdsHeader.h"

#include "ByteReader.h"

namespace velquin {

TDdsPixelFormat TDdsHeader::PixelFormat() const {
  // The four-character code takes precedence: with this flag set, the bit count and masks are not
  // consulted, even if the RGB flag is set too.
  if (PixelFormatFlags & DDPF_FOURCC) {
    switch (FourCC) {
      case MakeFourCC("DXT1"): return TDdsPixelFormat::DXT1;
      case MakeFourCC("DXT3"): return TDdsPixelFormat::DXT3;
      case MakeFourCC("DXT5"): return TDdsPixelFormat::DXT5;
      default: return TDdsPixelFormat::Unknown;
    }
  }
  if (!(PixelFormatFlags & DDPF_RGB)) return TDdsPixelFormat::Unknown;
  // The alpha mask counts only with the alpha flag (the DDS rule); a flag without a mask is no alpha.
  const bool alpha = (PixelFormatFlags & DDPF_ALPHAPIXELS) != 0 && ABitMask != 0;
  if (RGBBitCount == 16 && RBitMask == 0xF800 && GBitMask == 0x07E0 && BBitMask == 0x001F && !alpha)
    return TDdsPixelFormat::R5G6B5;
  if (RBitMask != 0x00FF0000 || GBitMask != 0x0000FF00 || BBitMask != 0x000000FF) return TDdsPixelFormat::Unknown;
  if (RGBBitCount == 24 && !alpha) return TDdsPixelFormat::R8G8B8;
  if (RGBBitCount == 32 && !alpha) return TDdsPixelFormat::X8R8G8B8;
  // Alpha is true here, as the line above took 32-bit images without it. A mask of 0xFF000000
  // whose alpha flag is missing therefore gives X8R8G8B8.
  if (RGBBitCount == 32 && ABitMask == 0xFF000000) return TDdsPixelFormat::A8R8G8B8;
  return TDdsPixelFormat::Unknown;
}

std::optional<TDdsHeader> ReadDdsHeader(std::span<const uint8_t> file) {
  // The size test comes first so that the magic number is read only from a full header. It also
  // covers the reads below, the last of which ends at byte 116 of 128.
  if (file.size() < TDdsHeader::kSize || ReadU32(file, 0) != TDdsHeader::kMagic) return std::nullopt;
  TDdsHeader h;
  h.Flags = ReadU32(file, 8);
  h.Height = ReadU32(file, 12);
  h.Width = ReadU32(file, 16);
  h.PitchOrLinearSize = ReadU32(file, 20);
  h.Depth = ReadU32(file, 24);
  h.MipMapCount = ReadU32(file, 28);
  h.PixelFormatFlags = ReadU32(file, 80);
  h.FourCC = ReadU32(file, 84);
  h.RGBBitCount = ReadU32(file, 88);
  h.RBitMask = ReadU32(file, 92);
  h.GBitMask = ReadU32(file, 96);
  h.BBitMask = ReadU32(file, 100);
  h.ABitMask = ReadU32(file, 104);
  h.Caps = ReadU32(file, TDdsHeader::kCapsOffset);
  h.Caps2 = ReadU32(file, TDdsHeader::kCaps2Offset);
  return h;
}

}  // namespace velquin
