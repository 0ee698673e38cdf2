#pragma once
// Where an asset's data lie: the ".bin", ".relo" and ".imp" files beside the manifest, and the
// asset's own ".cdata" file in the folder named like the manifest.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "FirstIndexMap.h"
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

// Streams copied from the Windows tool's file system keep whatever letter case they had, so a
// name that does not exist as asked is looked for without regard to ASCII case. One lookup
// serves one command (a click on an item, one extraction run) and is dropped with it:
// - the path as asked is taken whenever it exists (one stat);
// - otherwise its folder, found by the same rule, is listed (at most once in the lookup's life,
//   indexed by ASCII-folded names) and its one entry that folds like the name asked for is
//   taken once a stat shows it is still there; two entries that fold alike are never guessed.
// So a command costs at most two stats per name whatever it writes where, and the next command
// sees files renamed, added (also with the folder's time kept) or removed since. When nothing
// is found the path comes back as asked, so the caller reports the name it looked for.
class TCaseFoldedLookup {
 public:
  TCaseFoldedLookup() = default;
  TCaseFoldedLookup(const TCaseFoldedLookup&) = delete;
  TCaseFoldedLookup& operator=(const TCaseFoldedLookup&) = delete;

  std::filesystem::path Find(const std::filesystem::path& path);

 private:
  struct TListing {
    TListing() = default;
    TListing(const TListing&) = delete;
    TListing& operator=(const TListing&) = delete;
    ~TListing();

    std::filesystem::path Folder;  // the folder as found on disk
    bool AsAsked = false;          // found under the name asked for
    // The folder, kept open while the lookup lives: names are tried in it by themselves.
    int Descriptor = -1;
    // The entries' names, each ended by a NUL, and where each one starts (kTwice for a name
    // that another entry folds like).
    std::string Names;
    std::vector<uint32_t> Starts;
    // The hash of an ASCII-folded name -> the first entry that has it.
    TFirstIndexMap<uint64_t> ByFoldedName;
  };
  static constexpr uint32_t kTwice = UINT32_MAX;

  // The listing of the folder asked for as `folder`, taken on its first use; without entries
  // when the folder cannot be listed.
  const TListing& ListingOf(std::string_view folder);
  // The name of the one entry that folds like `name`, or null.
  static const char* UniqueEntry(const TListing& listing, std::string_view name);
  // Whether `name` is an entry of the listed folder now.
  static bool HasEntry(const TListing& listing, const char* name);

  struct TTextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  // By the folder's path as asked for.
  std::unordered_map<std::string, TListing, TTextHash, std::equal_to<>> FListings;
};

// One lookup on its own, for a command that needs a single file.
std::filesystem::path FindExistingIgnoringCase(const std::filesystem::path& path);

}  // namespace velquin
