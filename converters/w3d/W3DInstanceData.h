#pragma once
// What the W3D converters that work on their own copy of the instance data share: the error of
// a place outside it, the inline 8-bit names, the reference names selected by a stored index and
// the bound on the names an output repeats.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "Errors.h"
#include "OrvixManifest.h"

namespace velquin {

// "<kind>: <what> lies outside the instance data", e.g. "W3D hierarchy: pivot 3 lies ...".
Error W3DDataError(std::string_view kind, std::string_view what);

// The name stored as a 32-bit length at data[offset] and a 32-bit offset of that many 8-bit
// characters (no terminator) at data[offset + 4]. The caller has checked the 8 bytes of the pair;
// a name outside the data fails with W3DDataError(kind, what).
std::span<const uint8_t> InlineName(std::span<const uint8_t> data, uint64_t offset, std::string_view kind,
                                    std::string_view what);

// The names one asset's output repeats: the inline names of its records and the reference names
// they select. Records may share a name, but damaged data could make thousands of records name
// the whole data, or one long reference, and the output would grow with the square of the data:
// all names of one asset together may be at most kNameBytesPerDataByte times as long as its
// instance data. A real model's names are a few dozen characters for a record of 16 bytes or
// more plus its own name, far below that.
class TNameBudget {
 public:
  static constexpr uint64_t kNameBytesPerDataByte = 16;

  TNameBudget(uint64_t dataSize, std::string_view kind) : FKind(kind), FLeft(kNameBytesPerDataByte * dataSize) {}

  // Counts a name of `length` bytes; fails once the names counted are longer than the bound.
  void Spend(uint64_t length);

 private:
  std::string_view FKind;
  uint64_t FLeft;
};

// The reference index stored at data[offset], decreased by one for the layouts that count from 1.
int64_t StoredReferenceIndex(std::span<const uint8_t> data, uint64_t offset, bool countsFromOne);

// The reference name ("type:instance") at that position; "List index out of bounds (%d)" when the
// list has none there.
std::string_view ReferenceAt(const TReferenceNames& names, int64_t index);

}  // namespace velquin
