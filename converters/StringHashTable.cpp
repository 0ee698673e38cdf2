#include "StringHashTable.h"

#include "ByteReader.h"
#include "Errors.h"
#include "Text.h"

namespace velquin {

namespace {

constexpr uint64_t kEntrySize = 12;
// Entries may share text, so K entries can each name the whole instance data; a table whose
// texts add up to more than this is refused before anything is written. Real tables stay far
// below it.
constexpr uint64_t kMaxTextTotal = uint64_t(64) << 20;

Error TableError(const std::string& what) {
  return Error("EStringHashTableError", "String hash table: " + what + " lies outside the instance data");
}

}  // namespace

TStringHashTable::TStringHashTable(std::string ID, std::istream& Source, const TManifestAsset& ManifestAsset) {
  FID = std::move(ID);
  FTypeHash = ManifestAsset.TypeHash();
  FData = ReadStreamBytes(Source, ManifestAsset.InstanceDataSize());
}

void TStringHashTable::SaveXML(TDeclarationDocument& XMLDoc, Host& host) const {
  const bool withKind = FTypeHash == kStringHashBinTypeHash;
  const uint64_t countOffset = withKind ? 8 : 4;
  if (!InBounds(FData.size(), 0, countOffset + 8)) throw TableError("the header");
  const uint32_t count = ReadU32(FData, countOffset);
  const uint32_t tableOffset = ReadU32(FData, countOffset + 4);
  // An empty table may point anywhere: no entry is read from it.
  if (count != 0 && !InBounds(FData.size(), tableOffset, kEntrySize * count)) throw TableError("the entry table");

  uint64_t textTotal = 0;
  for (uint32_t i = 0; i < count; ++i) {
    textTotal += ReadU32(FData, tableOffset + kEntrySize * i + 4);
    if (textTotal > kMaxTextTotal)
      throw Error("EStringHashTableError", "String hash table: its texts add up to more than 64 MiB");
  }

  TXmlElement& table = XMLDoc.Root().NodeNew("StringHashTable");
  table.WriteAttributeString("id", FID);
  if (withKind) {
    // Only four kinds have names; any other is kept as its number rather than lost.
    const uint32_t kind = ReadU32(FData, 4);
    table.WriteAttributeString("StringHashBin", kind < StringHashBinKinds.size()
                                                    ? std::string(StringHashBinKinds[kind])
                                                    : std::to_string(kind));
  }
  for (uint32_t i = 0; i < count; ++i) {
    host.Pump();
    SaveStringAndHash(table, "StringAndHash", tableOffset + kEntrySize * i);
  }
}

void TStringHashTable::SaveStringAndHash(TXmlElement& parent, std::string name, uint64_t entryOffset) const {
  const uint32_t hash = ReadU32(FData, entryOffset);
  const uint32_t length = ReadU32(FData, entryOffset + 4);
  const uint32_t textOffset = ReadU32(FData, entryOffset + 8);
  if (!InBounds(FData.size(), textOffset, length))
    throw TableError("the text of the entry at offset " + std::to_string(entryOffset));
  TXmlElement& element = parent.NodeNew(std::move(name));
  element.WriteAttributeInt64("Hash", hash);
  element.WriteAttributeString("Text",
                               Cp1252ToUtf8(std::span<const uint8_t>(FData).subspan(textOffset, length)));
}

}  // namespace velquin
