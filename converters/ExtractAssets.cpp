#include "ExtractAssets.h"

#include <algorithm>
#include <optional>

#include "ConverterFiles.h"
#include "Host.h"
#include "ManifestState.h"

namespace velquin {

namespace fs = std::filesystem;

std::string AssetRecordName(std::string_view itemText) {
  std::string name(itemText);
  std::replace(name.begin(), name.end(), ':', '.');
  return name + ".asset";
}

namespace {

// The three companion files, opened together for the first record of a run and kept open for
// the rest of it: every record needs all three, even one whose size for a file is 0.
class TCompanionReaders {
 public:
  TCompanionReaders(const ManifestState& state, TCaseFoldedLookup& files) : FState(state), FLookup(files) {}

  TReadLockedFile& File(DataFile file) {
    if (!FFiles[0]) {
      for (const DataFile each : {DataFile::Instance, DataFile::Relocation, DataFile::Import})
        FFiles[static_cast<int>(each)].emplace(FState.CompanionFile(each, FLookup));
    }
    return *FFiles[static_cast<int>(file)];
  }

 private:
  const ManifestState& FState;
  TCaseFoldedLookup& FLookup;
  std::optional<TReadLockedFile> FFiles[3];
};

// Where one asset's bytes lie in one companion file, checked against the file's length.
struct TDataRange {
  std::istream* Stream;
  uint64_t Position;
  uint32_t Size;
};

TDataRange CheckedRange(TCompanionReaders& companions, DataFile file, uint64_t position, uint32_t size) {
  TReadLockedFile& companion = companions.File(file);
  if (!InBounds(companion.Size(), position, size)) throw ReadError();
  return {&companion.Stream(), position, size};
}

// The bytes of a name from `offset` in its buffer up to the first NUL byte, at most to the
// buffer's end.
std::span<const uint8_t> NameBytes(std::span<const uint8_t> manifest, uint64_t bufferStart, uint32_t bufferSize,
                                   uint32_t offset, const char* bufferName) {
  if (offset > bufferSize)
    throw Error("EReadError", "The name offset " + std::to_string(offset) + " lies beyond the end of the " +
                                  bufferName + " of " + std::to_string(bufferSize) + " bytes.");
  CheckBounds(manifest, bufferStart + offset, bufferSize - offset);
  const auto rest = manifest.subspan(bufferStart + offset, bufferSize - offset);
  return rest.first(static_cast<size_t>(std::find(rest.begin(), rest.end(), uint8_t(0)) - rest.begin()));
}

void AppendBytes(Bytes& out, std::span<const uint8_t> bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

// The whole record of asset `index`, gathered in memory before anything is written, so that a
// failing read leaves no record behind.
Bytes BuildAssetRecord(const ManifestState& state, std::span<const uint8_t> manifest, uint32_t index,
                       const TManifestAsset& entry, TCompanionReaders& companions, Host& host) {
  const TManifestHeader& header = *state.ManifestHeader;
  const uint64_t referenceStart =
      uint64_t(header.HeaderSize()) + uint64_t(header.AssetCount()) * state.ManifestAssetList->AssetSize();
  const uint64_t nameStart =
      referenceStart + header.AssetReferenceBufferSize() + header.ReferencedManifestNameBufferSize();
  const uint64_t sourceStart = nameStart + header.AssetNameBufferSize();

  const uint64_t referenceBytes = uint64_t(entry.AssetReferenceCount()) * 8;
  CheckBounds(manifest, referenceStart + entry.AssetReferenceOffset(), referenceBytes);
  const auto references = manifest.subspan(referenceStart + entry.AssetReferenceOffset(), referenceBytes);
  const auto name =
      NameBytes(manifest, nameStart, header.AssetNameBufferSize(), entry.AssetNameOffset(), "asset name buffer");
  const auto sourceName = NameBytes(manifest, sourceStart, header.SourceFileNameBufferSize(),
                                    entry.SourceFileNameOffset(), "source file name buffer");
  const TDataRange data[] = {
      CheckedRange(companions, DataFile::Instance, state.DataPosition(index, DataFile::Instance),
                   entry.InstanceDataSize()),
      CheckedRange(companions, DataFile::Relocation, state.DataPosition(index, DataFile::Relocation),
                   entry.RelocationDataSize()),
      CheckedRange(companions, DataFile::Import, state.DataPosition(index, DataFile::Import),
                   entry.ImportDataSize())};

  Bytes record;
  record.reserve(40 + references.size() + name.size() + sourceName.size() + uint64_t(data[0].Size) +
                 data[1].Size + data[2].Size);
  // TypeId, InstanceId, TypeHash, InstanceHash, AssetReferenceCount and the three sizes.
  for (const int field : {0, 4, 8, 12, 20, 32, 36, 40}) AppendBytes(record, std::span(entry.Data()).subspan(field, 4));
  for (size_t k = 0; k < entry.AssetReferenceCount(); ++k) {
    host.Pump();
    AppendBytes(record, references.subspan(8 * k, 8));
  }
  AppendU32(record, static_cast<uint32_t>(name.size()));
  AppendBytes(record, name);
  AppendU32(record, static_cast<uint32_t>(sourceName.size()));
  AppendBytes(record, sourceName);
  for (const TDataRange& range : data) {
    const size_t at = record.size();
    record.resize(at + range.Size);
    range.Stream->clear();
    range.Stream->seekg(static_cast<std::streamoff>(range.Position));
    range.Stream->read(reinterpret_cast<char*>(record.data() + at), range.Size);
    if (static_cast<uint64_t>(range.Stream->gcount()) != range.Size) throw ReadError();
  }
  return record;
}

// A list item text names a file inside the target folder only.
void CheckRecordName(const std::string& itemText) {
  if (itemText.find_first_of("/\\") != std::string::npos)
    throw Error("EInvalidFileName", "The asset name \"" + itemText + "\" does not name a file in the target folder.");
}

void ExtractAsset(const ManifestState& state, std::span<const uint8_t> manifest, uint32_t index,
                  const fs::path& folder, TCaseFoldedLookup& files, TCompanionReaders& companions, Host& host) {
  const auto entry = state.Asset(index);
  if (!entry->IsFullAsset()) return;
  const std::string itemText(state.AssetNameList[index].Name);
  CheckRecordName(itemText);
  const fs::path recordFile = folder / AssetRecordName(itemText);
  if (host.OverwritePrompt(recordFile))
    WriteOutputFile(recordFile, BuildAssetRecord(state, manifest, index, *entry, companions, host));
  const fs::path cdata = state.CdataFile(*entry, files);
  // A folder of that name is no cdata file.
  std::error_code ec;
  const fs::file_status status = fs::status(cdata, ec);
  if (!fs::exists(status) || fs::is_directory(status)) return;
  // Named as the stream names it, whatever case the file found has, so that an earlier copy
  // is the one asked about and replaced.
  const fs::path copy = folder / CdataName(*entry);
  if (host.OverwritePrompt(copy)) CopyOutputFile(cdata, copy);
}

}  // namespace

void ExtractAssets(const ManifestState& state, std::span<const TAssetIndex* const> selected,
                   TExtractSettings& settings, Host& host) {
  RunExtraction("Extract assets to:", "Extracting Assets:", selected.size(), settings, host,
                [&](const fs::path& folder) {
    const Bytes manifest = ReadWholeFile(state.ManifestFileName);
    TCaseFoldedLookup files;
    TCompanionReaders companions(state, files);
    for (const TAssetIndex* item : selected) {
      host.Pump();
      const uint32_t index = item->AssetIndex();
      if (index >= state.AssetNameList.size()) throw ListIndexError(index);
      ExtractAsset(state, manifest, index, folder, files, companions, host);
      host.ProgressStep();
    }
  });
}

}  // namespace velquin
