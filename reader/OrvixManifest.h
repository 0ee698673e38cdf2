#pragma once
// The records of a ".manifest" file: header, asset entries, the asset table, references and the
// index objects that hang on the names of the asset list. Each record is held as its raw bytes
// and every property reads its field in place (little-endian, whatever BigEndian says).

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ByteReader.h"

namespace velquin {

// The format version: the 16-bit value at offset 2, or at offset 4 when that one is 0.
// Throws "Stream read error" when the file is too short to tell.
uint16_t ProbeManifestVersion(std::span<const uint8_t> file);

// Header length (48 or 52) and entry length (44 or 48) of a version; 0 for any other version.
uint8_t ManifestHeaderSize(uint16_t version);
uint8_t ManifestAssetSize(uint16_t version);
bool IsSupportedManifestVersion(uint16_t version);

class TManifestHeader {
 public:
  explicit TManifestHeader(uint16_t version);

  uint32_t Unknown() const { return FHeaderSize == 52 ? ReadU32(FData, 0) : 0; }
  bool BigEndian() const { return ReadU8(FData, FPosBigEndian) != 0; }
  bool Linked() const { return ReadU8(FData, FPosLinked) != 0; }
  uint16_t Version() const { return ReadU16(FData, FPosVersion); }
  uint32_t StreamChecksum() const { return Field(0); }
  uint32_t AllTypesHash() const { return Field(1); }
  uint32_t AssetCount() const { return Field(2); }
  uint32_t TotalInstanceDataSize() const { return Field(3); }
  uint32_t MaxInstanceChunkSize() const { return Field(4); }
  uint32_t MaxRelocationChunkSize() const { return Field(5); }
  uint32_t MaxImportChunkSize() const { return Field(6); }
  uint32_t AssetReferenceBufferSize() const { return Field(7); }
  uint32_t ReferencedManifestNameBufferSize() const { return Field(8); }
  uint32_t AssetNameBufferSize() const { return Field(9); }
  uint32_t SourceFileNameBufferSize() const { return Field(10); }

  const Bytes& Data() const { return FData; }
  // Replaces the raw bytes; the length must stay HeaderSize.
  void SetData(std::span<const uint8_t> data);
  uint8_t HeaderSize() const { return FHeaderSize; }

 private:
  uint32_t Field(int index) const { return ReadU32(FData, FPos + 4u * index); }

  uint8_t FHeaderSize = 0;
  uint8_t FPos = 0;
  uint8_t FPosBigEndian = 0;
  uint8_t FPosLinked = 0;
  uint8_t FPosVersion = 0;
  Bytes FData;
};

class TManifestAsset {
 public:
  explicit TManifestAsset(uint16_t version);

  uint32_t TypeId() const { return Field(0); }
  uint32_t InstanceId() const { return Field(1); }
  uint32_t TypeHash() const { return Field(2); }
  uint32_t InstanceHash() const { return Field(3); }
  uint32_t AssetReferenceOffset() const { return Field(4); }
  uint32_t AssetReferenceCount() const { return Field(5); }
  uint32_t AssetNameOffset() const { return Field(6); }
  uint32_t SourceFileNameOffset() const { return Field(7); }
  uint32_t InstanceDataSize() const { return Field(8); }
  uint32_t RelocationDataSize() const { return Field(9); }
  uint32_t ImportDataSize() const { return Field(10); }
  uint32_t IsTokenized() const { return FAssetSize == 48 ? Field(11) : 0; }
  // An asset with data in at least one of the three companion files.
  bool IsFullAsset() const { return InstanceDataSize() > 0 || RelocationDataSize() > 0 || ImportDataSize() > 0; }

  uint8_t AssetSize() const { return FAssetSize; }
  const Bytes& Data() const { return FData; }
  Bytes& Data() { return FData; }

 private:
  uint32_t Field(int index) const { return ReadU32(FData, 4u * index); }

  uint8_t FAssetSize = 0;
  Bytes FData;
};

class TManifestAssetList {
 public:
  TManifestAssetList(uint16_t version, uint32_t count);
  // The table from its bytes (a whole number of entries).
  TManifestAssetList(uint16_t version, std::span<const uint8_t> entries);

  // A fresh copy of entry `index`; changing it leaves the table unchanged.
  // An index at or above Count fails with "List index out of bounds".
  std::unique_ptr<TManifestAsset> Items(uint32_t index) const { return FGetItem(index); }
  uint32_t Count() const { return FAssetSize ? static_cast<uint32_t>(FData.size() / FAssetSize) : 0; }
  uint8_t AssetSize() const { return FAssetSize; }
  uint16_t Version() const { return FVersion; }
  const Bytes& Data() const { return FData; }
  Bytes& Data() { return FData; }

  // Direct field reads for the hot walks (name index, prefix sums) that need no copy.
  uint32_t FieldOf(uint32_t index, int field) const { return ReadU32(FData, uint64_t(index) * FAssetSize + 4u * field); }

 protected:
  std::unique_ptr<TManifestAsset> FGetItem(uint32_t index) const;

 private:
  uint8_t FAssetSize = 0;
  Bytes FData;
  uint16_t FVersion = 0;
};

// Field numbers of an entry, for TManifestAssetList::FieldOf.
enum AssetField : int {
  kTypeId = 0, kInstanceId, kTypeHash, kInstanceHash, kAssetReferenceOffset, kAssetReferenceCount,
  kAssetNameOffset, kSourceFileNameOffset, kInstanceDataSize, kRelocationDataSize, kImportDataSize, kIsTokenized
};

struct TAssetReference {
  uint32_t TypeId = 0;
  uint32_t InstanceId = 0;
  bool operator==(const TAssetReference&) const = default;
};
using TAssetReferenceList = std::vector<TAssetReference>;

// An asset's index in the table; the same object hangs on the name list and the list box items.
class TAssetIndex {
 public:
  explicit TAssetIndex(uint32_t index) : FAssetIndex(index) {}
  uint32_t AssetIndex() const { return FAssetIndex; }

 private:
  uint32_t FAssetIndex;
};

// The reference names of one asset ("type:instance" per reference, stored order): views of
// texts that the open manifest's state holds, valid until the next opening.
using TReferenceNames = std::vector<std::string_view>;

}  // namespace velquin
