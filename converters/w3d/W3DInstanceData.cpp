/*
 * Resolves the lengths, offsets and indexes stored in instance data, and turns each one that leads
 * outside its data or list into an error.
 */
#include "W3DInstanceData.h"

#include "ByteReader.h"

namespace velquin {

Error W3DDataError(std::string_view kind, std::string_view what) {
  return Error("EW3DError", std::string(kind) + ": " + std::string(what) + " lies outside the instance data");
}

std::span<const uint8_t> InlineName(std::span<const uint8_t> data, uint64_t offset, std::string_view kind,
                                    std::string_view what) {
  const uint32_t length = ReadU32(data, offset);
  const uint32_t nameOffset = ReadU32(data, offset + 4);
  if (!InBounds(data.size(), nameOffset, length)) throw W3DDataError(kind, what);
  return data.subspan(nameOffset, length);
}

void TNameBudget::Spend(uint64_t length) {
  // Tested before the subtraction, because the unsigned rest would wrap; 100 bytes of data allow
  // 1600 bytes of names.
  if (length > FLeft)
    throw Error("EW3DError", std::string(FKind) + ": the names together are more than " +
                                 std::to_string(kNameBytesPerDataByte) +
                                 " times as long as the instance data; the data is damaged");
  FLeft -= length;
}

int64_t StoredReferenceIndex(std::span<const uint8_t> data, uint64_t offset, bool countsFromOne) {
  const auto stored = static_cast<int32_t>(ReadU32(data, offset));
  // Widened first, so the smallest 32-bit value can be decreased too. A stored 0 in a layout that
  // counts from 1 gives -1, which ReferenceAt rejects.
  return int64_t{stored} - (countsFromOne ? 1 : 0);
}

std::string_view ReferenceAt(const TReferenceNames& names, int64_t index) {
  if (index < 0 || static_cast<uint64_t>(index) >= names.size()) throw ListIndexError(index);
  return std::string_view(names[static_cast<size_t>(index)]);
}

}  // namespace velquin
