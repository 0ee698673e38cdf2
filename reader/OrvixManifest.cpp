/*
 * Finds fields in a manifest's raw bytes by format version. Versions 5 and 6 share a header layout
 * and version 7 has its own, while entries grow from 44 to 48 bytes after version 5; other
 * versions get size 0. ProbeManifestVersion has to run first, as both record constructors need its
 * result.
 */
#include "OrvixManifest.h"

#include <algorithm>

namespace velquin {

uint16_t ProbeManifestVersion(std::span<const uint8_t> file) {
  const uint16_t atTwo = ReadU16(file, 2);
  // Bytes 00 00 00 00 07 00 give 0 at offset 2, so the version is read as 7 from offset 4.
  return atTwo != 0 ? atTwo : ReadU16(file, 4);
}

bool IsSupportedManifestVersion(uint16_t version) { return version >= 5 && version <= 7; }

uint8_t ManifestHeaderSize(uint16_t version) {
  return version == 5 || version == 6 ? 48 : version == 7 ? 52 : 0;
}

uint8_t ManifestAssetSize(uint16_t version) {
  return version == 5 ? 44 : version == 6 || version == 7 ? 48 : 0;
}

TManifestHeader::TManifestHeader(uint16_t version) {
  if (version == 5 || version == 6) {
    // Eleven 4-byte fields follow FPos: 4 + 44 makes 48 here, and 8 + 44 makes 52 for version 7.
    FHeaderSize = 48, FPos = 4, FPosBigEndian = 0, FPosLinked = 1, FPosVersion = 2;
  } else if (version == 7) {
    FHeaderSize = 52, FPos = 8, FPosBigEndian = 6, FPosLinked = 7, FPosVersion = 4;
  }
  FData.assign(FHeaderSize, 0);
}

void TManifestHeader::SetData(std::span<const uint8_t> data) {
  if (data.size() != FHeaderSize) throw ReadError();
  FData.assign(data.begin(), data.end());
}

TManifestAsset::TManifestAsset(uint16_t version) : FAssetSize(ManifestAssetSize(version)), FData(FAssetSize, 0) {}

TManifestAssetList::TManifestAssetList(uint16_t version, uint32_t count)
    : FAssetSize(ManifestAssetSize(version)), FData(uint64_t(count) * FAssetSize, 0), FVersion(version) {}

TManifestAssetList::TManifestAssetList(uint16_t version, std::span<const uint8_t> entries)
    : FAssetSize(ManifestAssetSize(version)), FData(entries.begin(), entries.end()), FVersion(version) {}

std::unique_ptr<TManifestAsset> TManifestAssetList::FGetItem(uint32_t index) const {
  if (index >= Count()) throw ListIndexError(index);
  // The new item has the table's version, so its buffer is exactly FAssetSize bytes long and the
  // copy fits.
  auto item = std::make_unique<TManifestAsset>(FVersion);
  const auto start = FData.begin() + static_cast<std::ptrdiff_t>(uint64_t(index) * FAssetSize);
  std::copy(start, start + FAssetSize, item->Data().begin());
  return item;
}

}  // namespace velquin
