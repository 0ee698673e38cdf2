#pragma once
// "Extract Sources...": turns the selected assets of the source types into declaration files
// and their side files in a folder that the user picks.

#include <array>
#include <filesystem>
#include <span>
#include <string_view>

namespace velquin {

class Host;
class ManifestState;
class TAssetIndex;

// The type names the command converts, matched with letter case significant. The same table
// decides whether the command is offered for a selection.
inline constexpr std::array<std::string_view, 14> SourceAssetTypes = {
    "AudioFile",    "OnDemandTexture", "PathMusicTrack", "StringHashTable", "Texture",
    "AptAptData",   "AptConstData",    "AptDatData",     "AptGeometryData", "W3DAnimation",
    "W3DCollisionBox", "W3DContainer", "W3DHierarchy",   "W3DMesh"};

bool IsSourceAssetType(std::string_view typeName);

// The window's folder settings that the command reads and updates.
struct TExtractSettings {
  // Initial folder of the folder question; becomes the folder chosen.
  std::filesystem::path ExtractDirectory;
  // The outside decoder program for sounds and music tracks.
  std::filesystem::path EALayer3FileName;
};

// Runs the whole command over `selected` (the selected list items, in list order): asks for
// the folder, reports progress, asks before replacing files and reports a failure through
// `host`, which ends the run at the failing asset. Nothing is written when the folder question
// is cancelled.
void ExtractSources(const ManifestState& state, std::span<const TAssetIndex* const> selected,
                    TExtractSettings& settings, Host& host);

}  // namespace velquin
