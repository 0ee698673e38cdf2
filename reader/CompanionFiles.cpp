#include "CompanionFiles.h"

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

bool TCaseFoldedLookup::List(TListing& listing) {
  std::error_code ec;
  const fs::path folder = listing.Folder.empty() ? fs::path(".") : listing.Folder;
  // The time is taken before the entries, so a change during the listing shows as a change.
  listing.Modified = fs::last_write_time(folder, ec);
  if (ec) return false;
  listing.MayChangeUnseen = fs::file_time_type::clock::now() - listing.Modified < std::chrono::seconds(2);
  listing.Entries.clear();
  fs::directory_iterator it(folder, ec);
  if (ec) return false;
  for (const auto& entry : it) {
    const std::string name = entry.path().filename().string();
    const auto [at, added] = listing.Entries.try_emplace(AsciiLower(name), name);
    if (!added) at->second.clear();
  }
  return true;
}

const std::string* TCaseFoldedLookup::UniqueEntry(const TListing& listing, const std::string& foldedName) {
  const auto at = listing.Entries.find(foldedName);
  return at == listing.Entries.end() || at->second.empty() ? nullptr : &at->second;
}

fs::path TCaseFoldedLookup::Find(const fs::path& path) {
  if (path.empty()) return path;
  const fs::path name = path.filename();
  const fs::path parent = path.parent_path();
  if (name.empty() || parent == path) return path;  // a root or a trailing separator
  const auto join = [](const fs::path& folder, const std::string& entry) {
    return folder.empty() ? fs::path(entry) : folder / entry;
  };
  const std::string folded = AsciiLower(name.string());
  // A listed folder answers for the names it holds without asking the file system again.
  auto at = FListings.find(parent.native());
  if (at != FListings.end())
    if (const std::string* match = UniqueEntry(at->second, folded)) return join(at->second.Folder, *match);
  std::error_code ec;
  if (fs::exists(path, ec)) return path;
  if (at == FListings.end()) {
    TListing listing;
    listing.Folder = parent.empty() ? parent : Find(parent);
    if (!List(listing)) return path;
    at = FListings.emplace(parent.native(), std::move(listing)).first;
  } else {
    // Not there when listed: list again only when the folder changed since.
    TListing& listing = at->second;
    const fs::file_time_type modified = fs::last_write_time(listing.Folder.empty() ? "." : listing.Folder, ec);
    if (ec || (modified == listing.Modified && !listing.MayChangeUnseen) || !List(listing)) return path;
  }
  const std::string* match = UniqueEntry(at->second, folded);
  return match ? join(at->second.Folder, *match) : path;
}

fs::path FindExistingIgnoringCase(const fs::path& path) { return TCaseFoldedLookup().Find(path); }

}  // namespace velquin
