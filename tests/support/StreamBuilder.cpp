/*
 * Turns a StreamSpec into a manifest and the data files that belong to it. BuildManifestBytes
 * collects the names, references and asset entries in separate buffers, since the header written
 * before them needs their final sizes. WriteStream saves that manifest, then writes the instance,
 * relocation and import files with the assets in the same order, and lastly a cdata file for each
 * asset that has one. The Put functions append to the end of a buffer, so the order of calls is
 * the layout.
 */
#include "StreamBuilder.h"

#include <cstring>
#include <fstream>
#include <stdexcept>

#include "CompanionFiles.h"
#include "Text.h"

namespace velquin::test {

namespace fs = std::filesystem;

BuiltAsset MakeAsset(std::string typeName, std::string instanceName, uint32_t typeId, uint32_t instanceId) {
  BuiltAsset asset;
  asset.TypeName = std::move(typeName);
  asset.InstanceName = std::move(instanceName);
  asset.TypeId = typeId;
  asset.InstanceId = instanceId;
  return asset;
}

void PutU32(Bytes& out, uint32_t value) { AppendU32(out, value); }

void PutF32(Bytes& out, float value) {
  uint32_t bits;
  // Copies the bit pattern instead of converting the number: 1.0f is appended as 0x3F800000.
  std::memcpy(&bits, &value, 4);
  AppendU32(out, bits);
}

// Appends neither a length nor a terminator; callers that need one add it themselves.
void PutBytes(Bytes& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

Bytes BuildManifestBytes(const StreamSpec& layout) {
  const uint8_t headerSize = ManifestHeaderSize(layout.Version);
  const uint8_t assetSize = ManifestAssetSize(layout.Version);
  // A header size of 0 marks a version without a known layout, which is refused before anything is
  // built.
  if (headerSize == 0) throw std::invalid_argument("the builder writes versions 5, 6 and 7 only");

  Bytes references, assetNames, sourceNames, table;
  uint64_t totalInstance = 0;
  for (const BuiltAsset& a : layout.Assets) {
    // Taken before this asset's references are appended, at 8 bytes each: after a first asset with
    // two references, the second starts at 16.
    const auto referenceOffset = static_cast<uint32_t>(references.size());
    for (const auto& r : a.References) {
      AppendU32(references, r.TypeId);
      AppendU32(references, r.InstanceId);
    }
    const auto nameOffset = static_cast<uint32_t>(assetNames.size());
    PutBytes(assetNames, a.RawName ? *a.RawName : a.TypeName + ":" + a.InstanceName);
    // The terminator counts towards the next offset, so after "A:B" the next name starts at 4.
    assetNames.push_back(0);
    const auto sourceOffset = static_cast<uint32_t>(sourceNames.size());
    PutBytes(sourceNames, a.SourceFileName);
    sourceNames.push_back(0);
    // Adds up the real data sizes, even where InstanceDataSize overrides what the entry says.
    totalInstance += a.Instance.size();

    Bytes entry;
    // An override is written as given, even if it disagrees with the buffers; without one, the
    // value computed from the asset is used.
    for (uint32_t value :
         {a.TypeId, a.InstanceId, a.TypeHash, a.InstanceHash, a.AssetReferenceOffset.value_or(referenceOffset),
          a.AssetReferenceCount.value_or(static_cast<uint32_t>(a.References.size())),
          a.AssetNameOffset.value_or(nameOffset), a.SourceFileNameOffset.value_or(sourceOffset),
          a.InstanceDataSize.value_or(static_cast<uint32_t>(a.Instance.size())),
          a.RelocationDataSize.value_or(static_cast<uint32_t>(a.Relocation.size())),
          a.ImportDataSize.value_or(static_cast<uint32_t>(a.Import.size())), a.IsTokenized})
      AppendU32(entry, value);
    // The twelve words take 48 bytes; a version with smaller entries loses the last ones,
    // IsTokenized first, and a larger entry is filled with zeros.
    entry.resize(assetSize);
    table.insert(table.end(), entry.begin(), entry.end());
  }
  // Added after all assets, so their offsets stay valid, yet before the header is written, so the
  // computed buffer size includes it.
  references.insert(references.end(), layout.ReferenceBufferTail.begin(), layout.ReferenceBufferTail.end());

  Bytes out;
  // Version 7 has an extra word in front and puts the version before the two flag bytes; the other
  // versions put the flags first.
  if (layout.Version == 7) {
    AppendU32(out, layout.Unknown);
    AppendU16(out, layout.Version);
    out.push_back(layout.BigEndian);
    out.push_back(layout.Linked);
  } else {
    out.push_back(layout.BigEndian);
    out.push_back(layout.Linked);
    AppendU16(out, layout.Version);
  }
  for (uint32_t value : {layout.StreamChecksum, layout.AllTypesHash,
                         layout.AssetCount.value_or(static_cast<uint32_t>(layout.Assets.size())),
                         layout.TotalInstanceDataSize.value_or(static_cast<uint32_t>(totalInstance)),
                         layout.MaxInstanceChunkSize, layout.MaxRelocationChunkSize, layout.MaxImportChunkSize,
                         layout.AssetReferenceBufferSize.value_or(static_cast<uint32_t>(references.size())),
                         layout.ReferencedManifestNameBufferSize.value_or(
                             static_cast<uint32_t>(layout.ReferencedManifestNames.size())),
                         layout.AssetNameBufferSize.value_or(static_cast<uint32_t>(assetNames.size())),
                         layout.SourceFileNameBufferSize.value_or(static_cast<uint32_t>(sourceNames.size()))})
    AppendU32(out, value);
  // Must follow the order of the size fields in the header: no buffer's start is stored, so it
  // follows from the sizes before it.
  for (const Bytes* part : std::initializer_list<const Bytes*>{&table, &references, &layout.ReferencedManifestNames, &assetNames, &sourceNames})
    out.insert(out.end(), part->begin(), part->end());
  // Runs last, on the finished bytes, so no size or offset is computed again after it.
  if (layout.PatchManifest) layout.PatchManifest(out);
  return out;
}

void WriteFileBytes(const fs::path& file, const Bytes& data) {
  // A bare file name has no parent path and needs no directory.
  if (file.has_parent_path()) fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + file.string());
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

Bytes ReadFileBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  // Stream buffer iterators read raw characters without skipping whitespace; an empty file gives
  // empty Bytes.
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteStream(const fs::path& manifestFile, const StreamSpec& layout) {
  WriteFileBytes(manifestFile, BuildManifestBytes(layout));
  const Bytes header(layout.Version == 7 ? 8 : 4, layout.DataFileHeaderFill);
  for (const DataFile kind : {DataFile::Instance, DataFile::Relocation, DataFile::Import}) {
    Bytes data = header;
    for (const BuiltAsset& a : layout.Assets) {
      const Bytes& part = kind == DataFile::Instance ? a.Instance : kind == DataFile::Relocation ? a.Relocation : a.Import;
      // Parts follow one another without padding: in version 5, after an asset with 16 bytes of
      // instance data, the next begins at 4 + 16 = 20.
      data.insert(data.end(), part.begin(), part.end());
    }
    WriteFileBytes(CompanionFileName(manifestFile, kind), data);
  }
  for (const BuiltAsset& a : layout.Assets) {
    if (!a.Cdata) continue;
    // For "out/a.manifest" the file goes into "out/a/cdata", named by type id, type hash, instance
    // id and instance hash in that order.
    const fs::path cdata = manifestFile.parent_path() / manifestFile.stem() / "cdata" /
                           (Hex8(a.TypeId) + "." + Hex8(a.TypeHash) + "." + Hex8(a.InstanceId) + "." +
                            Hex8(a.InstanceHash) + ".cdata");
    WriteFileBytes(cdata, *a.Cdata);
  }
}

}  // namespace velquin::test
