#include "ExtractSources.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "ConverterFiles.h"
#include "Host.h"
#include "ManifestState.h"
#include "StringHashTable.h"
#include "Text.h"
#include "apt/AptAptData.h"
#include "apt/AptConstData.h"
#include "apt/AptDatData.h"
#include "apt/AptGeometryData.h"
#include "audio/AudioFile.h"
#include "audio/AudioFileMP3Passthrough.h"
#include "audio/MusicTrack.h"
#include "texture/OnDemandTexture.h"
#include "texture/Texture.h"
#include "w3d/W3DAnimation.h"
#include "w3d/W3DCollisionBox.h"
#include "w3d/W3DContainer.h"
#include "w3d/W3DHierarchy.h"
#include "w3d/W3DMesh.h"

namespace velquin {

namespace fs = std::filesystem;

bool IsSourceAssetType(std::string_view typeName) {
  return std::find(SourceAssetTypes.begin(), SourceAssetTypes.end(), typeName) != SourceAssetTypes.end();
}

std::string W3XFileName(std::string_view ID, std::string_view suffix, std::string_view otherEnding) {
  const bool endsWithSuffix =
      ID.size() >= suffix.size() && AsciiEqualIgnoreCase(ID.substr(ID.size() - suffix.size()), suffix);
  return std::string(ID) + std::string(endsWithSuffix ? std::string_view(".w3x") : otherEnding);
}

fs::path TSourceAsset::NameWithEnding(std::string_view ending) const {
  return TargetFolder / (ID + std::string(ending));
}

fs::path TSourceAsset::CdataPath() const { return State.CdataFile(*Entry, Files); }

namespace {

// The converters of the declaration-and-side-file types read their data before any question;
// the two questions are independent, so declining one still asks the other.
template <class TConverter, class TSaveSide>
void SaveDeclarationAndSideFile(TSourceAsset& asset, const TConverter& converter, const fs::path& sideFile,
                                TSaveSide saveSide) {
  if (asset.TheHost.OverwritePrompt(asset.DocumentFileName)) converter.SaveXML(asset.Document);
  if (asset.TheHost.OverwritePrompt(sideFile)) std::invoke(saveSide, converter, sideFile);
}

void ConvertTexture(TSourceAsset& asset) {
  const TTexture texture(asset.ID, asset.Bin);
  SaveDeclarationAndSideFile(asset, texture, asset.NameWithEnding(".dds"), &TTexture::SaveDDS);
}

void ConvertOnDemandTexture(TSourceAsset& asset) {
  const TOnDemandTexture texture(asset.ID, asset.CdataPath());
  SaveDeclarationAndSideFile(asset, texture, asset.NameWithEnding(".dds"), &TOnDemandTexture::SaveDDS);
}

template <class TApt>
void ConvertApt(TSourceAsset& asset) {
  const TApt apt(asset.ID, asset.Bin);
  SaveDeclarationAndSideFile(asset, apt, asset.TargetFolder / apt.SideFileName(), &TApt::SaveApt);
}

void ConvertAudioFile(TSourceAsset& asset) {
  const TAudioFile sound(asset.ID, asset.CdataPath(), asset.Bin, *asset.Entry);
  // The converter drops the switch for sounds of 2 channels or fewer.
  SaveDeclarationAndSideFile(asset, sound, asset.NameWithEnding(".wav"), [&](const TAudioFile& s, const fs::path& wav) {
    s.SaveWAV(asset.Settings.EALayer3FileName, wav, " -mc", asset.TheHost);
  });
}

void ConvertAudioFileMP3Passthrough(TSourceAsset& asset) {
  const TAudioFileMP3Passthrough sound(asset.ID, asset.Bin, *asset.Entry);
  SaveDeclarationAndSideFile(asset, sound, asset.NameWithEnding(".mp3"),
                             [&](const TAudioFileMP3Passthrough& s, const fs::path& mp3) { s.SaveMP3(asset.CdataPath(), mp3); });
}

void ConvertStringHashTable(TSourceAsset& asset) {
  const TStringHashTable table(asset.ID, asset.Bin, *asset.Entry);
  if (asset.TheHost.OverwritePrompt(asset.DocumentFileName)) table.SaveXML(asset.Document, asset.TheHost);
}

// The 3D types save their ".w3x" declaration alone and read their data only after its question
// allowed writing it.
bool AskForW3X(TSourceAsset& asset, fs::path fileName) {
  asset.DocumentFileName = std::move(fileName);
  return asset.TheHost.OverwritePrompt(asset.DocumentFileName);
}

// A mesh's, an animation's or a container's document can be far larger than its data, so its
// text is streamed into the file as it is made, in the bytes the whole document would give; the
// document itself stays empty and is not saved again. The file is made when the first text is
// ready: the conversions check their data before they write, so a refusal leaves no file behind,
// and a later failure removes it.
template <class TWrite>
void StreamW3X(TSourceAsset& asset, TWrite write) {
  std::optional<TOutputFile> file;
  TDeclarationStream out(asset.Document, [&](std::string_view text) {
    if (!file) file.emplace(asset.DocumentFileName);
    file->Write(text);
  });
  write(out);
  out.Finish();
  file->Commit();
}

void ConvertW3DAnimation(TSourceAsset& asset) {
  if (!AskForW3X(asset, asset.NameWithEnding(".w3x"))) return;
  TW3DAnimation animation(asset.ID, asset.Bin, *asset.Entry, asset.ReferenceNames);
  StreamW3X(asset, [&](TDeclarationStream& out) { animation.SaveW3X(out, asset.TheHost); });
}

void ConvertW3DCollisionBox(TSourceAsset& asset) {
  if (!AskForW3X(asset, asset.NameWithEnding(".w3x"))) return;
  TW3DCollisionBox(asset.ID, asset.Bin, *asset.Entry).SaveW3X(asset.Document);
}

void ConvertW3DContainer(TSourceAsset& asset) {
  if (!AskForW3X(asset, asset.TargetFolder / W3XFileName(asset.ID, "_skn", "_CTR.w3x"))) return;
  const TW3DContainer container(asset.ID, asset.Bin, *asset.Entry, asset.ReferenceNames);
  StreamW3X(asset, [&](TDeclarationStream& out) { container.SaveW3X(out, asset.TheHost); });
}

void ConvertW3DHierarchy(TSourceAsset& asset) {
  if (!AskForW3X(asset, asset.TargetFolder / W3XFileName(asset.ID, "_skl", "_HRC.w3x"))) return;
  TW3DHierarchy(asset.ID, asset.Bin, *asset.Entry).SaveW3X(asset.Document, asset.TheHost);
}

// The mesh is read only after its question allowed the ".w3x" file.
void ConvertMesh(TSourceAsset& asset) {
  if (!AskForW3X(asset, asset.NameWithEnding(".w3x"))) return;
  TMesh& mesh = *asset.Mesh;
  ReadMesh(mesh, {asset.Bin, asset.B, asset.Entry->TypeHash(), asset.ID, asset.ReferenceNames}, asset.TheHost);
  CheckMeshOutput(mesh, asset.ID);
  StreamW3X(asset, [&](TDeclarationStream& out) {
    WriteMeshW3X(mesh, asset.Entry->TypeHash(), asset.ID, out, asset.TheHost);
  });
}

// One row per source type whose conversion exists. A type of SourceAssetTypes without a row
// is passed over like a type outside the table, without a progress step.
struct TSourceConversion {
  std::string_view TypeName;
  void (*Convert)(TSourceAsset&);
};

constexpr TSourceConversion kConversions[] = {
    {"AudioFile", ConvertAudioFile},
    {"AudioFileMP3Passthrough", ConvertAudioFileMP3Passthrough},
    {"OnDemandTexture", ConvertOnDemandTexture},
    {"PathMusicTrack", ConvertPathMusicTrack},
    {"StringHashTable", ConvertStringHashTable},
    {"Texture", ConvertTexture},
    {"AptAptData", ConvertApt<TAptAptData>},
    {"AptConstData", ConvertApt<TAptConstData>},
    {"AptDatData", ConvertApt<TAptDatData>},
    {"AptGeometryData", ConvertApt<TAptGeometryData>},
    {"W3DAnimation", ConvertW3DAnimation},
    {"W3DCollisionBox", ConvertW3DCollisionBox},
    {"W3DContainer", ConvertW3DContainer},
    {"W3DHierarchy", ConvertW3DHierarchy},
    {"W3DMesh", ConvertMesh},
};

const TSourceConversion* FindConversion(std::string_view typeName) {
  for (const auto& row : kConversions)
    if (row.TypeName == typeName) return &row;
  return nullptr;
}

// An ID names files inside the target folder only; one that would lead out of it fails before
// anything of the asset is written. "." and ".." are ordinary names here: every output name
// adds an ending to the ID.
void CheckOutputID(const std::string& id) {
  if (id.find_first_of("/\\") != std::string::npos)
    throw Error("EInvalidFileName", "The asset ID \"" + id + "\" does not name a file in the target folder.");
}

void ExtractOne(TSourceAsset& asset, const TSourceConversion& conversion) {
  CheckOutputID(asset.ID);
  asset.DocumentFileName = asset.NameWithEnding(".xml");
  asset.State.GetAssetNames(*asset.Entry, asset.ReferenceNames, &asset.TheHost);
  asset.Bin.clear();
  asset.Bin.seekg(static_cast<std::streamoff>(asset.B));
  conversion.Convert(asset);
  // Only a document that a conversion added to is saved: a declined question leaves an
  // existing file as it was.
  if (asset.Document.Root().ContentCount() > 0) asset.Document.SaveToFile(asset.DocumentFileName);
}

}  // namespace

void RunExtraction(const std::string& folderTitle, const std::string& status, size_t selectedCount,
                   TExtractSettings& settings, Host& host, const std::function<void(const fs::path&)>& walk) {
  const fs::path folder = host.BrowseForFolder(folderTitle, settings.ExtractDirectory);
  if (folder.empty()) return;
  host.ProgressStart(static_cast<int>(selectedCount), status);
  host.AskOverwrite = true;
  settings.ExtractDirectory = folder;
  try {
    walk(folder);
  } catch (...) {
    host.ProgressError(std::current_exception());
    return;
  }
  host.ProgressEnd();
}

void ExtractSources(const ManifestState& state, std::span<const TAssetIndex* const> selected,
                    TExtractSettings& settings, Host& host) {
  RunExtraction("Extract sources to:", "Extracting Sources:", selected.size(), settings, host,
                [&](const fs::path& folder) {
    TCaseFoldedLookup files;
    TReadLockedFile bin(state.CompanionFile(DataFile::Instance, files));
    TMesh mesh;
    for (const TAssetIndex* item : selected) {
      host.Pump();
      const uint32_t index = item->AssetIndex();
      if (index >= state.AssetNameList.size()) throw ListIndexError(index);
      const std::string_view name = state.AssetNameList[index].Name;
      const TSourceConversion* conversion = FindConversion(TypeNameOf(name));
      if (!conversion) continue;
      TSourceAsset asset(state, files, host, settings, bin.Stream());
      asset.Mesh = &mesh;
      asset.Entry = state.Asset(index);
      if (asset.Entry->IsFullAsset()) {
        asset.B = state.DataPosition(index, DataFile::Instance);
        asset.ID = InstanceNameOf(name);
        asset.TargetFolder = folder;
        ExtractOne(asset, *conversion);
      }
      host.ProgressStep();
    }
  });
}

}  // namespace velquin
