#pragma once
// "Extract Sources...": turns the selected assets of the source types into declaration files
// and their side files in a folder that the user picks.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <istream>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "DeclarationDocument.h"
#include "OrvixManifest.h"

namespace velquin {

class Host;
class ManifestState;
class TCaseFoldedLookup;
struct TMesh;

// The type names the command converts, matched with letter case significant. The same table
// decides whether the command is offered for a selection. The MP3 pass-through sounds are
// offered too: their declaration and ".mp3" copy are sources like any other.
inline constexpr std::array<std::string_view, 15> SourceAssetTypes = {
    "AudioFile",    "OnDemandTexture", "PathMusicTrack", "StringHashTable", "Texture",
    "AptAptData",   "AptConstData",    "AptDatData",     "AptGeometryData", "W3DAnimation",
    "W3DCollisionBox", "W3DContainer", "W3DHierarchy",   "W3DMesh", "AudioFileMP3Passthrough"};

bool IsSourceAssetType(std::string_view typeName);

// The declaration name of the 3D container ("_skn", "_CTR.w3x") and hierarchy ("_skl",
// "_HRC.w3x") types: <ID>.w3x when the ID ends with the suffix (ASCII letters compared without
// case), else <ID><otherEnding>.
std::string W3XFileName(std::string_view ID, std::string_view suffix, std::string_view otherEnding);

// The window's folder settings that the command reads and updates.
struct TExtractSettings {
  // Initial folder of the folder question; becomes the folder chosen.
  std::filesystem::path ExtractDirectory;
  // The outside decoder program for sounds and music tracks.
  std::filesystem::path EALayer3FileName;
};

// What a conversion may rely on when the command hands it one asset: the ".bin" stream stands
// at the asset's first instance byte, and the document holds its root with the namespaces.
struct TSourceAsset {
  TSourceAsset(const ManifestState& state, TCaseFoldedLookup& files, Host& host, const TExtractSettings& settings,
               std::istream& bin)
      : State(state), Files(files), TheHost(host), Settings(settings), Bin(bin) {}

  const ManifestState& State;
  // The run's lookup of the stream's files.
  TCaseFoldedLookup& Files;
  Host& TheHost;
  const TExtractSettings& Settings;
  std::istream& Bin;
  // Position of the asset's instance data in the ".bin" file.
  uint64_t B = 0;
  std::unique_ptr<TManifestAsset> Entry;
  // The instance name; it names every output file.
  std::string ID;
  std::filesystem::path TargetFolder;
  // <target folder>/<ID>.xml; the 3D types replace it by their ".w3x" name first.
  std::filesystem::path DocumentFileName;
  TReferenceNames ReferenceNames;
  TDeclarationDocument Document;
  // The run's one mesh record, reused for every "W3DMesh" asset.
  TMesh* Mesh = nullptr;

  // <target folder>/<ID><ending>: dots inside the ID stay as they are.
  std::filesystem::path NameWithEnding(std::string_view ending) const;
  // The asset's cdata file, whether or not it exists.
  std::filesystem::path CdataPath() const;
};

// The frame of both extraction commands: asks for the folder (nothing more happens when the
// question is cancelled), starts the progress over the selection, sets AskOverwrite for the run
// and keeps the chosen folder in settings; then `walk` runs with that folder. A failure that
// `walk` throws ends the run and goes to ProgressError; otherwise the progress ends.
void RunExtraction(const std::string& folderTitle, const std::string& status, size_t selectedCount,
                   TExtractSettings& settings, Host& host,
                   const std::function<void(const std::filesystem::path& folder)>& walk);

// Runs the whole command over `selected` (the selected list items, in list order): asks for
// the folder, reports progress, asks before replacing files and reports a failure through
// `host`, which ends the run at the failing asset. Nothing is written when the folder question
// is cancelled.
void ExtractSources(const ManifestState& state, std::span<const TAssetIndex* const> selected,
                    TExtractSettings& settings, Host& host);

}  // namespace velquin
