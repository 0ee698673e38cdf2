/*
 * Lays out header, entries and text in one pass, so offsets are worked out from sizes before the
 * bytes they point to exist.
 */
#include "StringHashTableInstance.h"

#include "StreamBuilder.h"

namespace velquin::test {

Bytes StringHashTableInstance(bool withKind, uint32_t kind, const std::vector<StringHashEntry>& entries,
                              const std::string& texts) {
  const uint32_t headerSize = withKind ? 16 : 12;
  // Two entries with a kind put the text at 16 + 24 = 40.
  const uint32_t textArea = headerSize + 12 * static_cast<uint32_t>(entries.size());
  Bytes data;
  PutU32(data, 0xCCCCCCCC);
  if (withKind) PutU32(data, kind);
  PutU32(data, static_cast<uint32_t>(entries.size()));
  PutU32(data, headerSize);
  for (const auto& e : entries) {
    PutU32(data, e.Hash);
    PutU32(data, e.Length);
    PutU32(data, textArea + e.Offset);
  }
  PutBytes(data, texts);
  return data;
}

}  // namespace velquin::test
