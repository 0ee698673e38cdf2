#pragma once
// The fields of a DDS file's header that the texture converters and the texture preview read.
// Offsets count from the first byte of the file, the 4-byte magic number "DDS " included.

#include <cstdint>
#include <optional>
#include <span>

namespace velquin {

// The pixel formats told apart by their pixel-format block; anything else is Unknown.
enum class TDdsPixelFormat { Unknown, R5G6B5, R8G8B8, X8R8G8B8, A8R8G8B8, DXT1, DXT3, DXT5 };

struct TDdsHeader {
  // Magic number and the 124-byte header: the image data begin here.
  static constexpr uint32_t kSize = 128;
  static constexpr uint32_t kMagic = 0x20534444;  // "DDS "
  static constexpr uint32_t kCapsOffset = 108;
  static constexpr uint32_t kCaps2Offset = 112;

  // dwFlags: the pitch field holds the row pitch of an uncompressed image.
  static constexpr uint32_t DDSD_PITCH = 0x8;
  // Pixel-format flags.
  static constexpr uint32_t DDPF_ALPHAPIXELS = 0x1;
  static constexpr uint32_t DDPF_ALPHA = 0x2;
  static constexpr uint32_t DDPF_FOURCC = 0x4;
  static constexpr uint32_t DDPF_RGB = 0x40;
  static constexpr uint32_t DDPF_LUMINANCE = 0x20000;

  static constexpr uint32_t DDSCAPS_MIPMAP = 0x400000;
  static constexpr uint32_t DDSCAPS2_CUBEMAP = 0x200;
  static constexpr uint32_t DDSCAPS2_VOLUME = 0x200000;

  uint32_t Flags = 0;
  uint32_t Height = 0;
  uint32_t Width = 0;
  uint32_t PitchOrLinearSize = 0;
  uint32_t Depth = 0;
  uint32_t MipMapCount = 0;
  // The pixel-format block.
  uint32_t PixelFormatFlags = 0;
  uint32_t FourCC = 0;
  uint32_t RGBBitCount = 0;
  uint32_t RBitMask = 0;
  uint32_t GBitMask = 0;
  uint32_t BBitMask = 0;
  uint32_t ABitMask = 0;
  uint32_t Caps = 0;
  uint32_t Caps2 = 0;

  TDdsPixelFormat PixelFormat() const;
};

constexpr uint32_t MakeFourCC(const char (&code)[5]) {
  return uint32_t(uint8_t(code[0])) | uint32_t(uint8_t(code[1])) << 8 | uint32_t(uint8_t(code[2])) << 16 |
         uint32_t(uint8_t(code[3])) << 24;
}

// The header of a DDS file: nothing when the bytes do not begin with the magic number or are
// too short to hold the whole header.
std::optional<TDdsHeader> ReadDdsHeader(std::span<const uint8_t> file);

}  // namespace velquin
