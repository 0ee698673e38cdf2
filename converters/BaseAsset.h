#pragma once
// The converter base class and the small routines every converter shares: the number text of the
// XML output, the vector and text-element writers, and the chunked stream copy.

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ByteReader.h"
#include "DeclarationDocument.h"
#include "OrvixManifest.h"

namespace velquin {

// What a converter knows about its asset. The extraction command picks the converter class by
// type name and calls that class's own constructor and save methods; there is no common
// conversion operation. Classes with constructors of their own start from the empty base and
// fill only the fields they need.
class TBaseAsset {
 public:
  TBaseAsset() = default;
  // Source stands at the asset's first instance byte and is left after its InstanceDataSize
  // bytes; the reference names are copied (the caller keeps its list).
  TBaseAsset(std::string ID, std::istream& Source, const TManifestAsset& ManifestAsset,
             const TReferenceNames& ReferenceNames);
  virtual ~TBaseAsset() = default;

  const std::string& ID() const { return FID; }
  uint32_t TypeHash() const { return FTypeHash; }
  const TReferenceNames& ReferenceNames() const { return FReferenceNames; }
  const Bytes& Data() const { return FData; }

 protected:
  std::string FID;                            // the instance name; names the output files
  uint32_t FTypeHash = 0;                     // chooses between instance-data layouts
  TReferenceNames FReferenceNames;   // "type:instance" per reference, stored order
  Bytes FData;                                // copy of the instance data
};

// The next `count` bytes of source; fails with "Stream read error" (before allocating) when the
// source holds fewer.
Bytes ReadStreamBytes(std::istream& source, uint64_t count);

// The same into a buffer that is not filled first, for large images that are read whole.
std::unique_ptr<uint8_t[]> ReadStreamBuffer(std::istream& source, uint64_t count);

// The text of every floating-point number in the XML output: at most 8 significant digits,
// exactly 6 decimals while there are at most 8 integer digits, otherwise "d.dddE<exp>";
// "." is the only separator whatever the locale; values that round to zero give "0.000000".
std::string FloatToUTF8(float value);
// The same text through the float's exact decimal expansion (slower; the reference for the
// integer rounding of FloatToUTF8).
std::string FloatToUTF8ByDecimalExpansion(float value);

constexpr bool CardinalToBoolean(uint32_t value) { return value != 0; }

constexpr uint32_t SwapEndian32(uint32_t value) {
  return (value >> 24) | ((value >> 8) & 0x0000FF00u) | ((value << 8) & 0x00FF0000u) | (value << 24);
}

// Copies count bytes from source's position to destination's position, through one buffer of
// at most 16 MiB; a count of 0 copies the whole source from its first byte. Gives the number
// of bytes copied. A short source fails with "Stream read error", a failing destination with
// "Stream write error"; bytes already copied stay written.
int64_t CopyStream(std::ostream& destination, std::istream& source, int64_t count);
inline constexpr int64_t kCopyStreamChunk = 16 * 1024 * 1024;

// A child element `name` of node with the attributes "X", "Y", "Z" (and "W") from the
// little-endian floats at data[offset]...; reads are bounds-checked.
void WriteVector3(TXmlElement& node, std::string name, std::span<const uint8_t> data, uint64_t offset);
void WriteVector4(TXmlElement& node, std::string name, std::span<const uint8_t> data, uint64_t offset);

// A child element `name` of node whose text is value (an empty value leaves it without content).
void WriteNodeValue(TXmlElement& node, std::string name, std::string_view value);

}  // namespace velquin
