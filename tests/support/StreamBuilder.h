#pragma once
// Writes an asset stream (a ".manifest" with its ".bin", ".relo", ".imp" files and the cdata
// folder) from a list of assets, laid out as the reader expects. Every derived field can be
// overridden and the finished manifest bytes patched or cut, to make broken files on purpose.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "OrvixManifest.h"

namespace velquin::test {

struct BuiltAsset {
  std::string TypeName;
  std::string InstanceName;
  // Exact bytes for the name buffer instead of "TypeName:InstanceName" (names without a colon,
  // with two colons, empty names, 8-bit bytes).
  std::optional<std::string> RawName;
  uint32_t TypeId = 0;
  uint32_t InstanceId = 0;
  uint32_t TypeHash = 0;
  uint32_t InstanceHash = 0;
  TAssetReferenceList References;
  std::string SourceFileName;
  Bytes Instance;
  Bytes Relocation;
  Bytes Import;
  std::optional<Bytes> Cdata;
  uint32_t IsTokenized = 0;

  // Overrides of the entry's derived fields, for broken manifests.
  std::optional<uint32_t> AssetReferenceOffset;
  std::optional<uint32_t> AssetReferenceCount;
  std::optional<uint32_t> AssetNameOffset;
  std::optional<uint32_t> SourceFileNameOffset;
  std::optional<uint32_t> InstanceDataSize;
  std::optional<uint32_t> RelocationDataSize;
  std::optional<uint32_t> ImportDataSize;
};

struct StreamSpec {
  uint16_t Version = 7;
  std::vector<BuiltAsset> Assets;

  uint32_t Unknown = 0;  // version 7 only; its upper half must stay 0 for the version probe
  bool BigEndian = false;
  bool Linked = false;
  uint32_t StreamChecksum = 0;
  uint32_t AllTypesHash = 0;
  uint32_t MaxInstanceChunkSize = 0;
  uint32_t MaxRelocationChunkSize = 0;
  uint32_t MaxImportChunkSize = 0;
  // Raw part 4: entries of a kind byte and a manifest name, each ended by NUL.
  Bytes ReferencedManifestNames;

  // Header overrides (the derived values otherwise).
  std::optional<uint32_t> AssetCount;
  std::optional<uint32_t> TotalInstanceDataSize;
  std::optional<uint32_t> AssetReferenceBufferSize;
  std::optional<uint32_t> ReferencedManifestNameBufferSize;
  std::optional<uint32_t> AssetNameBufferSize;
  std::optional<uint32_t> SourceFileNameBufferSize;
  // Bytes appended to the reference buffer after the records (e.g. to make a 13-byte buffer).
  Bytes ReferenceBufferTail;

  // Applied to the finished manifest bytes before they are written.
  std::function<void(Bytes&)> PatchManifest;
  // Header bytes of the ".bin", ".relo" and ".imp" files (their length is 4 or 8 by version).
  uint8_t DataFileHeaderFill = 0xEE;
};

// Entry for "TypeName:InstanceName" with the given ids; hashes default to 0.
BuiltAsset MakeAsset(std::string typeName, std::string instanceName, uint32_t typeId, uint32_t instanceId);

// The manifest's bytes.
Bytes BuildManifestBytes(const StreamSpec& layout);

// Writes the manifest at manifestFile and its companions beside it; cdata files go into
// <folder>/<stem>/cdata/. Creates missing folders.
void WriteStream(const std::filesystem::path& manifestFile, const StreamSpec& layout);

// Little-endian value helpers for building instance data.
void PutU32(Bytes& out, uint32_t value);
void PutF32(Bytes& out, float value);
void PutBytes(Bytes& out, const std::string& text);
void WriteFileBytes(const std::filesystem::path& file, const Bytes& data);
Bytes ReadFileBytes(const std::filesystem::path& file);

}  // namespace velquin::test
