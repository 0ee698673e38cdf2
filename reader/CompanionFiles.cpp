#include "CompanionFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "Text.h"

namespace velquin {

namespace fs = std::filesystem;

const char* DataFileExtension(DataFile file) {
  switch (file) {
    case DataFile::Instance: return ".bin";
    case DataFile::Relocation: return ".relo";
    case DataFile::Import: return ".imp";
  }
  return "";
}

fs::path CompanionFileName(const fs::path& manifestFileName, DataFile file) {
  fs::path name = manifestFileName;
  return name.replace_extension(DataFileExtension(file));
}

std::string CdataName(const TManifestAsset& asset) {
  return Hex8(asset.TypeId()) + "." + Hex8(asset.TypeHash()) + "." + Hex8(asset.InstanceId()) + "." +
         Hex8(asset.InstanceHash()) + ".cdata";
}

fs::path CdataFileName(const fs::path& manifestFileName, const TManifestAsset& asset) {
  return manifestFileName.parent_path() / manifestFileName.stem() / "cdata" / CdataName(asset);
}

namespace {

// The same as std::hash of AsciiLower(name), without making that text for a short name.
uint64_t FoldedHash(std::string_view name) {
  char folded[256];
  if (name.size() > sizeof folded) return std::hash<std::string>{}(AsciiLower(name));
  for (size_t i = 0; i < name.size(); ++i)
    folded[i] = name[i] >= 'A' && name[i] <= 'Z' ? static_cast<char>(name[i] - 'A' + 'a') : name[i];
  return std::hash<std::string_view>{}(std::string_view(folded, name.size()));
}

}  // namespace

TCaseFoldedLookup::TListing::~TListing() {
  if (Descriptor >= 0) ::close(Descriptor);
}

const TCaseFoldedLookup::TListing& TCaseFoldedLookup::ListingOf(std::string_view folder) {
  if (const auto at = FListings.find(folder); at != FListings.end()) return at->second;
  // Elements of the map stay in place while the folders above are looked up and listed.
  TListing& listing = FListings.try_emplace(std::string(folder)).first->second;
  listing.Folder = folder.empty() ? fs::path() : Find(fs::path(folder));
  listing.AsAsked = listing.Folder.native() == folder;
  listing.Descriptor =
      ::open(listing.Folder.empty() ? "." : listing.Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing.Descriptor < 0) return listing;
  // The listing reads through a descriptor of its own, which closing it closes.
  const int copy = ::fcntl(listing.Descriptor, F_DUPFD_CLOEXEC, 0);
  DIR* const entries = copy < 0 ? nullptr : ::fdopendir(copy);
  if (!entries) {
    if (copy >= 0) ::close(copy);
    return listing;
  }
  while (const dirent* entry = ::readdir(entries)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    const uint64_t hash = FoldedHash(name);
    // Another entry that folds alike (or, against all odds, has the same hash): never guessed.
    if (const auto first = listing.ByFoldedName.Find(hash)) {
      listing.Starts[*first] = kTwice;
      continue;
    }
    listing.ByFoldedName.InsertFirst(hash, static_cast<uint32_t>(listing.Starts.size()));
    listing.Starts.push_back(static_cast<uint32_t>(listing.Names.size()));
    listing.Names.append(name);
    listing.Names.push_back('\0');
  }
  ::closedir(entries);
  return listing;
}

const char* TCaseFoldedLookup::UniqueEntry(const TListing& listing, std::string_view name) {
  const auto index = listing.ByFoldedName.Find(FoldedHash(name));
  if (!index || listing.Starts[*index] == kTwice) return nullptr;
  const char* entry = listing.Names.data() + listing.Starts[*index];
  return AsciiEqualIgnoreCase(entry, name) ? entry : nullptr;
}

bool TCaseFoldedLookup::HasEntry(const TListing& listing, const char* name) {
  struct stat info {};
  return listing.Descriptor >= 0 && ::fstatat(listing.Descriptor, name, &info, 0) == 0;
}

fs::path TCaseFoldedLookup::Find(const fs::path& path) {
  std::error_code ec;
  // Until a folder is listed every name asked for was there as asked.
  const bool listedBefore = !FListings.empty();
  if (path.empty() || (!listedBefore && fs::exists(path, ec))) return path;
  // The last component and its folder, taken from the text ("" for a bare name).
  const std::string_view text = path.native();
  const size_t slash = text.rfind('/');
  const std::string_view name = slash == text.npos ? text : text.substr(slash + 1);
  const std::string_view parent = slash == text.npos ? std::string_view() : text.substr(0, slash == 0 ? 1 : slash);
  // A root, a trailing separator or a step up has no entry of its own to look for.
  if (name.empty() || name == "." || name == "..") return path;
  const auto held = FListings.find(parent);
  if (listedBefore) {
    // The exact name first, in the folder itself when it is held open under the name asked for
    // (the name ends the path's text, so it is ended by a NUL).
    const bool inHeldFolder = held != FListings.end() && held->second.AsAsked && held->second.Descriptor >= 0;
    if (inHeldFolder ? HasEntry(held->second, name.data()) : fs::exists(path, ec)) return path;
  }
  const TListing& listing = held != FListings.end() ? held->second : ListingOf(parent);
  const char* const entry = UniqueEntry(listing, name);
  // The listing may be older than the folder's last change.
  if (!entry || !HasEntry(listing, entry)) return path;
  return listing.Folder.empty() ? fs::path(entry) : listing.Folder / entry;
}

fs::path FindExistingIgnoringCase(const fs::path& path) { return TCaseFoldedLookup().Find(path); }

}  // namespace velquin
