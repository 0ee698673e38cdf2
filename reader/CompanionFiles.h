#pragma once
// Where an asset's data lie: the ".bin", ".relo" and ".imp" files beside the manifest, and the
// asset's own ".cdata" file in the folder named like the manifest.

#include <filesystem>
#include <string>
#include <unordered_map>

#include "OrvixManifest.h"

namespace velquin {

enum class DataFile { Instance, Relocation, Import };

// ".bin", ".relo" or ".imp".
const char* DataFileExtension(DataFile file);

// The manifest's name with its last extension replaced (appended when it has none).
std::filesystem::path CompanionFileName(const std::filesystem::path& manifestFileName, DataFile file);

// "TTTTTTTT.HHHHHHHH.IIIIIIII.JJJJJJJJ.cdata" from TypeId, TypeHash, InstanceId, InstanceHash.
std::string CdataName(const TManifestAsset& asset);
// <manifest folder>/<manifest name without its last extension>/cdata/<CdataName>
std::filesystem::path CdataFileName(const std::filesystem::path& manifestFileName, const TManifestAsset& asset);

// Streams copied from the Windows tool's file system keep whatever letter case they had. When
// `path` does not exist, each missing component is looked up among the entries of its folder
// without regard to ASCII case; a component with exactly one such entry takes that entry's name.
// Gives `path` unchanged when nothing (or more than one entry) matches.
//
// Each folder is listed once and indexed by its ASCII-folded entry names, so a lookup after the
// first costs a hash probe (a listed folder answers for the names it holds). A miss lists the
// folder again when it changed since its listing, so a file added later is still found while a
// run of missing files does not rescan the folder.
class TCaseFoldedLookup {
 public:
  std::filesystem::path Find(const std::filesystem::path& path);

 private:
  struct TListing {
    std::filesystem::path Folder;  // the folder as found on disk
    // Folded entry name -> the entry's name; empty when several entries fold to it.
    std::unordered_map<std::string, std::string> Entries;
    std::filesystem::file_time_type Modified;
    bool MayChangeUnseen = true;  // listed within the timestamp's resolution of a change
  };
  // The one entry of `listing` that folds to `foldedName`, or null.
  static const std::string* UniqueEntry(const TListing& listing, const std::string& foldedName);
  static bool List(TListing& listing);

  // By the folder path as asked for.
  std::unordered_map<std::string, TListing> FListings;
};

// One lookup with a fresh listing.
std::filesystem::path FindExistingIgnoringCase(const std::filesystem::path& path);

}  // namespace velquin
