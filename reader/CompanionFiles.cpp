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

namespace {

// The one entry of `folder` whose name equals `name` without regard to ASCII case, or empty.
fs::path UniqueCaseMatch(const fs::path& folder, const std::string& name) {
  std::error_code ec;
  fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec);
  if (ec) return {};
  fs::path found;
  for (const auto& entry : it) {
    if (!AsciiEqualIgnoreCase(entry.path().filename().string(), name)) continue;
    if (!found.empty()) return {};
    found = entry.path().filename();
  }
  return found;
}

}  // namespace

fs::path FindExistingIgnoringCase(const fs::path& path) {
  std::error_code ec;
  if (path.empty() || fs::exists(path, ec)) return path;
  // Walk down from the first component; keep exact components while they exist.
  fs::path resolved;
  bool first = true;
  for (const auto& part : path) {
    fs::path next = first ? part : resolved / part;
    first = false;
    if (fs::exists(next, ec) || part == part.root_name() || part == part.root_directory()) {
      resolved = std::move(next);
      continue;
    }
    const fs::path match = UniqueCaseMatch(resolved, part.string());
    if (match.empty()) return path;
    resolved = resolved.empty() ? match : resolved / match;
  }
  return resolved;
}

}  // namespace velquin
