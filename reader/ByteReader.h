#pragma once
// Little-endian reads from byte buffers. Every offset comes from a file, so every read is
// checked against the buffer and fails with "Stream read error" instead of reading outside it.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "Errors.h"

namespace velquin {

using Bytes = std::vector<uint8_t>;

// Is [offset, offset + length) inside a buffer of `size` bytes? Safe against wrap-around.
constexpr bool InBounds(uint64_t size, uint64_t offset, uint64_t length) {
  return offset <= size && length <= size - offset;
}

inline void CheckBounds(std::span<const uint8_t> data, uint64_t offset, uint64_t length) {
  if (!InBounds(data.size(), offset, length)) throw ReadError();
}

inline uint8_t ReadU8(std::span<const uint8_t> data, uint64_t offset) {
  CheckBounds(data, offset, 1);
  return data[offset];
}

// One load each, not four: the hot walks over the asset table read millions of fields.
inline uint16_t ReadU16(std::span<const uint8_t> data, uint64_t offset) {
  CheckBounds(data, offset, 2);
  uint16_t value;
  std::memcpy(&value, data.data() + offset, sizeof value);
  if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap16(value);
  return value;
}

inline uint32_t ReadU32(std::span<const uint8_t> data, uint64_t offset) {
  CheckBounds(data, offset, 4);
  uint32_t value;
  std::memcpy(&value, data.data() + offset, sizeof value);
  if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap32(value);
  return value;
}

inline float ReadF32(std::span<const uint8_t> data, uint64_t offset) {
  const uint32_t bits = ReadU32(data, offset);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

inline void WriteU16(std::span<uint8_t> data, uint64_t offset, uint16_t value) {
  CheckBounds(data, offset, 2);
  data[offset] = static_cast<uint8_t>(value);
  data[offset + 1] = static_cast<uint8_t>(value >> 8);
}

inline void WriteU32(std::span<uint8_t> data, uint64_t offset, uint32_t value) {
  CheckBounds(data, offset, 4);
  for (int i = 0; i < 4; ++i) data[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Appends little-endian values; used by writers of binary records.
inline void AppendU16(Bytes& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

inline void AppendU32(Bytes& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace velquin
