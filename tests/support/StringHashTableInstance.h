#pragma once
// The instance data of "StringHashTable" assets, for the converter's tests and the fuzzing seeds.

#include <cstdint>
#include <string>
#include <vector>

#include "ByteReader.h"

namespace velquin::test {

struct StringHashEntry {
  uint32_t Hash;
  uint32_t Length;
  uint32_t Offset;  // counted from the start of the text area
};

// The header of the layout (with the StringHashBin kind when withKind), the entry table, then
// `texts` as the text area.
Bytes StringHashTableInstance(bool withKind, uint32_t kind, const std::vector<StringHashEntry>& entries,
                              const std::string& texts);

}  // namespace velquin::test
