#pragma once
// The open manifest: what the opening read from one ".manifest" file, plus the indexes built
// once per opening so that data positions and names cost constant time per asset.

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "CompanionFiles.h"
#include "FirstIndexMap.h"
#include "OrvixManifest.h"

namespace velquin {

class Host;

// One entry of AssetNameList: the asset's display name (UTF-8, a view into the names that the
// open state holds, valid while it lives) and its shared index object.
struct TNameEntry {
  std::string_view Name;
  std::shared_ptr<const TAssetIndex> Index;
};
using TNameList = std::vector<TNameEntry>;

// Text before the first colon (empty without one), and after it (the whole text without one).
std::string_view TypeNameOf(std::string_view displayName);
std::string_view InstanceNameOf(std::string_view displayName);

class ManifestState {
 public:
  std::filesystem::path ManifestFileName;
  uint16_t ManifestVersion = 0;
  uint8_t DataFileHeaderSize = 0;
  std::unique_ptr<TManifestHeader> ManifestHeader;
  std::unique_ptr<TManifestAssetList> ManifestAssetList;
  TAssetReferenceList AssetReferences;
  TNameList AssetNameList;
  // The manifest information text shown beside the list (CR LF between lines).
  std::string ManifestInfoText;

  bool IsOpen() const { return ManifestAssetList != nullptr; }
  uint32_t AssetCount() const { return ManifestAssetList ? ManifestAssetList->Count() : 0; }

  // A fresh copy of entry `index`.
  std::unique_ptr<TManifestAsset> Asset(uint32_t index) const;
  // Whether asset `index` has data, read in place (for walks over every name).
  bool IsFullAsset(uint32_t index) const;

  // Where asset `index`'s data begin in the ".bin", ".relo" or ".imp" file: the header length
  // plus the sizes of all assets before it.
  uint64_t DataPosition(uint32_t index, DataFile file) const;

  // Companion and cdata files of the open manifest as `files`, the lookup of the command that
  // asks, finds them.
  std::filesystem::path CompanionFile(DataFile file, TCaseFoldedLookup& files) const;
  std::filesystem::path CdataFile(const TManifestAsset& asset, TCaseFoldedLookup& files) const;

  // Start of part 6 and its length; the source file names are read from the file when needed.
  uint64_t SourceFileNameBufferStart() const;

  // The source file name of an asset, read from the manifest file again.
  std::string SourceFileName(const TManifestAsset& asset) const;

  // Name resolution: the open manifest's names first (the first asset in manifest order that
  // carries the hash, InstanceId before TypeId), then the known-name table, then "0x%08X".
  std::string GetAssetString(uint32_t hash, Host* host = nullptr) const;
  // One "type:instance" line per reference of `asset`, in stored order with duplicates kept.
  // Fails before adding anything when the references lie outside the reference table. The lines
  // are views of texts that this state holds until the next opening, each made once per pair
  // of IDs, so many references to one long name cost one text.
  void GetAssetNames(const TManifestAsset& asset, TReferenceNames& referenceNames,
                     Host* host = nullptr) const;
  // The reference records of `asset`; fails as GetAssetNames does.
  std::span<const TAssetReference> ReferencesOf(const TManifestAsset& asset) const;
  // The line of one reference, as GetAssetNames gives it.
  std::string_view ReferenceName(const TAssetReference& reference, Host* host = nullptr) const;

  // Builds the derived indexes; the opening calls it once the table and names are in place.
  void BuildIndexes();

 private:
  // Prefix sums of the three sizes (by DataFile): entry i holds the data starts of asset i,
  // relative to the header.
  std::vector<std::array<uint64_t, 3>> FDataPositions;
  // First asset (in manifest order) whose InstanceId / TypeId is the key.
  FirstIndexMap FFirstByInstanceId, FFirstByTypeId;
  // The name of a hash from this manifest's names alone (a view into them), if any carries it.
  std::optional<std::string_view> ManifestNameOf(uint32_t hash) const;

  // The decoded asset name buffer that AssetNameList views.
  std::unique_ptr<const std::string> FNameText;
  friend ManifestState LoadManifest(const std::filesystem::path& fileName, Host& host);
  // Reference lines that are not a name of the list as it stands, made as references are
  // resolved: the texts (a deque keeps each in place) and their positions by the ID pair.
  mutable std::deque<std::string> FReferenceLineTexts;
  mutable TFirstIndexMap<uint64_t> FReferenceLines;
};

// Reads and checks the whole manifest at fileName and gives the new state; nothing of the
// current state is touched, so a failure leaves the open manifest as it was. Reports progress
// ("Opening Manifest:", one step per asset) and pumps through the host; the caller ends the
// progress once it has taken the state over.
ManifestState LoadManifest(const std::filesystem::path& fileName, Host& host);

// The manifest information text of a header and its referenced-manifest name buffer.
std::string BuildManifestInfoText(const std::filesystem::path& fileName, const TManifestHeader& header,
                                  std::span<const uint8_t> referencedManifestNames, Host* host = nullptr);

// Reads a whole file; a missing or unreadable file fails with the file-open error.
Bytes ReadWholeFile(const std::filesystem::path& fileName);

}  // namespace velquin
