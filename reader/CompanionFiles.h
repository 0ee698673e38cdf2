#pragma once
// Where an asset's data lie: the ".bin", ".relo" and ".imp" files beside the manifest, and the
// asset's own ".cdata" file in the folder named like the manifest.

#include <filesystem>
#include <string>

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
std::filesystem::path FindExistingIgnoringCase(const std::filesystem::path& path);

}  // namespace velquin
