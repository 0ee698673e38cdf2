/*
 * Opens a manifest by reading the whole file into memory, checking its version and section bounds,
 * and filling a ManifestState that later answers queries about names, references and data
 * positions. LoadManifest decodes the asset names once, keeps views into that text, and finishes
 * with BuildIndexes, on which DataPosition and ManifestNameOf depend. Names and reference lines
 * handed out are views into text the state owns, so they must not outlive it. Source file names
 * are the exception to loading up front: SourceFileName goes back to the file on disk for each
 * request. Resolving reference lines fills a mutable cache even though the methods are const.
 */
#include "ManifestState.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "Host.h"
#include "InputFile.h"
#include "KnownNameTable.h"
#include "Text.h"

namespace velquin {

namespace fs = std::filesystem;

// Splits at the first colon, so "A:B:C" gives "A" here and "B:C" from InstanceNameOf. Without a
// colon the result has a null data pointer, which ReferenceName tests for.
std::string_view TypeNameOf(std::string_view displayName) {
  const auto colon = displayName.find(':');
  return colon == std::string_view::npos ? std::string_view() : displayName.substr(0, colon);
}

// The result points into displayName itself, one byte past the colon; ReferenceName relies on that
// position to recognise two halves of the same name.
std::string_view InstanceNameOf(std::string_view displayName) {
  const auto colon = displayName.find(':');
  return colon == std::string_view::npos ? displayName : displayName.substr(colon + 1);
}

Bytes ReadWholeFile(const fs::path& fileName) {
  const TInputFile in(fileName);
  Bytes data(static_cast<size_t>(in.Size()));
  // A short read is an error, so callers never get a buffer whose tail is only zero fill.
  if (in.ReadAt(data.data(), data.size(), 0) != data.size()) throw ReadError();
  return data;
}

std::unique_ptr<TManifestAsset> ManifestState::Asset(uint32_t index) const {
  if (!ManifestAssetList) throw ListIndexError(index);
  return ManifestAssetList->Items(index);
}

bool ManifestState::IsFullAsset(uint32_t index) const {
  // FieldOf does not compare the index with Count, so the range is checked here once before the
  // three reads.
  if (!ManifestAssetList || index >= ManifestAssetList->Count()) throw ListIndexError(index);
  const TManifestAssetList& table = *ManifestAssetList;
  return table.FieldOf(index, kInstanceDataSize) > 0 || table.FieldOf(index, kRelocationDataSize) > 0 ||
         table.FieldOf(index, kImportDataSize) > 0;
}

uint64_t ManifestState::DataPosition(uint32_t index, DataFile file) const {
  // BuildIndexes stores one entry more than there are assets, so an index equal to the asset count
  // passes and gives the end of the last asset's data. Before BuildIndexes has run, the vector is
  // empty and every index fails.
  if (index >= FDataPositions.size()) throw ListIndexError(index);
  // The enumerator value of `file` selects the column, so it must match the order in which
  // BuildIndexes stores the sizes: instance data, relocation, import. With an 8-byte header and
  // two assets of 100 and 40 instance bytes, index 1 gives 108 and index 2 gives 148.
  return DataFileHeaderSize + FDataPositions[index][static_cast<size_t>(file)];
}

fs::path ManifestState::CompanionFile(DataFile file, TCaseFoldedLookup& files) const {
  return files.Find(CompanionFileName(ManifestFileName, file));
}

fs::path ManifestState::CdataFile(const TManifestAsset& asset, TCaseFoldedLookup& files) const {
  return files.Find(CdataFileName(ManifestFileName, asset));
}

// Adds up the sections in file order: header, asset table, references, referenced manifest names,
// asset names. The first terms are widened to 64 bits because a 32-bit asset count times the entry
// size can exceed 32 bits. Needs an open manifest, as both pointers are used unchecked.
uint64_t ManifestState::SourceFileNameBufferStart() const {
  const auto& h = *ManifestHeader;
  return uint64_t(h.HeaderSize()) + uint64_t(h.AssetCount()) * ManifestAssetList->AssetSize() +
         h.AssetReferenceBufferSize() + h.ReferencedManifestNameBufferSize() + h.AssetNameBufferSize();
}

std::string ManifestState::SourceFileName(const TManifestAsset& asset) const {
  const uint64_t bufferSize = ManifestHeader->SourceFileNameBufferSize();
  const uint64_t offset = asset.SourceFileNameOffset();
  // An offset equal to the buffer size passes and yields an empty name, since nothing remains to
  // read; the check also keeps `bufferSize - offset` below from wrapping around.
  if (offset > bufferSize) throw ReadError();
  const TInputFile in(ManifestFileName);
  uint64_t position = SourceFileNameBufferStart() + offset;
  if (position > in.Size()) throw ReadError();
  // Read in blocks up to the first NUL byte, at most to the end of the buffer.
  std::string name;
  uint64_t remaining = bufferSize - offset;
  char block[4096];
  while (remaining > 0) {
    // With 7000 bytes remaining and no NUL, the first pass asks for 4096 bytes and the second for
    // 2904, so the read never runs past the buffer.
    const uint64_t want = std::min<uint64_t>(remaining, sizeof block);
    const uint64_t got = in.ReadAt(block, want, position);
    // The search stops at `got`, not at the block size, because the rest of the block may hold
    // bytes of an earlier pass or none at all.
    const auto nul = std::find(block, block + got, '\0');
    name.append(block, nul);
    // Decoding waits until the name is complete; the raw bytes are gathered first, so block
    // boundaries have no effect on the text.
    if (nul != block + got) return Cp1252ToUtf8(name);
    // Tested after the NUL search on purpose: a name that ends within a short read is still good,
    // and only an unfinished one fails.
    if (got < want) throw ReadError();
    remaining -= got;
    position += got;
  }
  return Cp1252ToUtf8(name);
}

void ManifestState::BuildIndexes() {
  const uint32_t count = AssetCount();
  const auto& table = *ManifestAssetList;
  FDataPositions.clear();
  FDataPositions.reserve(count + 1);
  // The leading zero entry makes entry i the sum of the sizes before asset i. Sizes of 10, 0 and 5
  // give 0, 10, 10, 15, so an asset without data shares its start with the next one.
  FDataPositions.push_back({0, 0, 0});
  FFirstByInstanceId.Reset(count);
  FFirstByTypeId.Reset(0);  // a stream has few types; the map grows as they come
  constexpr uint32_t kAhead = 16;
  for (uint32_t i = 0; i < count; ++i) {
    // Asks for the map slot of an ID 16 assets ahead, so that it may be in cache when the loop
    // reaches it. This affects speed alone; the bound keeps the look-ahead inside the table.
    if (i + kAhead < count) FFirstByInstanceId.Prefetch(table.FieldOf(i + kAhead, kInstanceId));
    const auto before = FDataPositions.back();
    FDataPositions.push_back({before[0] + table.FieldOf(i, kInstanceDataSize),
                              before[1] + table.FieldOf(i, kRelocationDataSize),
                              before[2] + table.FieldOf(i, kImportDataSize)});
    // The walk runs in ascending order and the first insertion for a key is the one kept, which
    // gives the lowest asset index carrying a hash. ManifestNameOf compares these indexes to
    // decide which name wins.
    FFirstByInstanceId.InsertFirst(table.FieldOf(i, kInstanceId), i);
    FFirstByTypeId.InsertFirst(table.FieldOf(i, kTypeId), i);
  }
}

std::optional<std::string_view> ManifestState::ManifestNameOf(uint32_t hash) const {
  const auto byInstance = FFirstByInstanceId.Find(hash);
  const auto byType = FFirstByTypeId.Find(hash);
  // Within one asset InstanceId is tested first, so it wins a tie.
  if (byInstance && (!byType || *byInstance <= *byType)) return InstanceNameOf(AssetNameList[*byInstance].Name);
  if (byType) return TypeNameOf(AssetNameList[*byType].Name);
  return std::nullopt;
}

std::string ManifestState::GetAssetString(uint32_t hash, Host* host) const {
  if (host) host->Pump();
  if (const auto name = ManifestNameOf(hash)) return std::string(*name);
  // Known names are stored as Windows-1252 bytes and need decoding, whereas names of the manifest
  // are already UTF-8.
  if (const auto known = LookupKnownName(hash)) return Cp1252ToUtf8(*known);
  return HashText(hash);
}

std::span<const TAssetReference> ManifestState::ReferencesOf(const TManifestAsset& asset) const {
  // The stored offset is in bytes and a record takes 8, so offset 24 means record 3. The count is
  // in records already.
  const uint64_t first = asset.AssetReferenceOffset() / 8;
  const uint64_t count = asset.AssetReferenceCount();
  if (!InBounds(AssetReferences.size(), first, count))
    throw Error("EReferenceError", "The asset's references (" + std::to_string(count) + " from record " +
                                       std::to_string(first) + ") lie outside the reference table of " +
                                       std::to_string(AssetReferences.size()) + " records.");
  return std::span(AssetReferences).subspan(first, count);
}

std::string_view ManifestState::ReferenceName(const TAssetReference& reference, Host* host) const {
  // A reference to an asset of this manifest, both hashes resolved by its own name: that name
  // as it stands in the name list.
  const auto type = ManifestNameOf(reference.TypeId);
  const auto instance = ManifestNameOf(reference.InstanceId);
  // Both views must come from one "type:instance" name: the instance has to begin exactly one byte
  // after the type ends, with a colon between. The null test comes first because a name without a
  // colon has a type view that points nowhere.
  if (type && instance && type->data() && type->data() + type->size() + 1 == instance->data() &&
      type->data()[type->size()] == ':')
    return std::string_view(type->data(), type->size() + 1 + instance->size());
  // Packs both IDs into one key without loss: type 0x1 and instance 0x2 give 0x0000000100000002,
  // so swapping the two gives a different key.
  const uint64_t key = uint64_t(reference.TypeId) << 32 | reference.InstanceId;
  if (const auto made = FReferenceLines.Find(key)) return FReferenceLineTexts[*made];
  FReferenceLines.InsertFirst(key, static_cast<uint32_t>(FReferenceLineTexts.size()));
  return FReferenceLineTexts.emplace_back(GetAssetString(reference.TypeId, host) + ':' +
                                          GetAssetString(reference.InstanceId, host));
}

void ManifestState::GetAssetNames(const TManifestAsset& asset, TReferenceNames& referenceNames,
                                  Host* host) const {
  // Fetched before the output is touched, so a bad reference range throws with `referenceNames`
  // unchanged. New names are appended after whatever the caller already has there.
  const std::span<const TAssetReference> references = ReferencesOf(asset);
  referenceNames.reserve(referenceNames.size() + references.size());
  for (const TAssetReference& reference : references) {
    if (host) host->Pump();
    referenceNames.push_back(ReferenceName(reference, host));
  }
}

namespace {

std::string BoolText(bool value) { return value ? "True" : "False"; }

// The entries of the referenced-manifest buffer. Each NUL becomes a line break and the text is
// split at CR, LF or CR LF, as a string list takes text: a break at the very end adds no line.
std::vector<std::string> ReferencedManifestEntries(std::span<const uint8_t> buffer, Host* host) {
  std::string text;
  text.reserve(buffer.size() + 16);
  for (const uint8_t byte : buffer) {
    if (host) host->Pump();
    if (byte == 0)
      text += CRLF;
    else
      text += static_cast<char>(byte);
  }
  std::vector<std::string> entries;
  size_t pos = 0;
  // Two NULs in a row produce an empty entry between them, which is kept. "a", NUL, NUL, "b", NUL
  // becomes the three entries "a", "" and "b".
  while (pos < text.size()) {
    const size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) {
      entries.push_back(text.substr(pos));
      break;
    }
    entries.push_back(text.substr(pos, end - pos));
    // CR LF counts as a single break; stepping over one character would leave the LF to create an
    // extra empty entry.
    pos = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return entries;
}

}  // namespace

// Each line is preceded by its break instead of followed by one, so the text ends without a
// trailing CR LF and `line("")` yields a blank line.
std::string BuildManifestInfoText(const fs::path& fileName, const TManifestHeader& h,
                                  std::span<const uint8_t> referencedManifestNames, Host* host) {
  std::string text = "File: " + fileName.string();
  auto line = [&](std::string_view s) {
    text += CRLF;
    text += s;
  };
  line("");
  line("Big Endian: " + BoolText(h.BigEndian()));
  line("Linked: " + BoolText(h.Linked()));
  line("Version: " + std::to_string(h.Version()));
  line("Checksum: 0x" + Hex8(h.StreamChecksum()));
  line("All Types Hash: 0x" + Hex8(h.AllTypesHash()));
  line("Asset Count: " + std::to_string(h.AssetCount()));
  line("Total Binary Data Size: " + std::to_string(h.TotalInstanceDataSize()));
  line("Max Binary Chunk Size: " + std::to_string(h.MaxInstanceChunkSize()));
  line("Max Relocation Chunk Size: " + std::to_string(h.MaxRelocationChunkSize()));
  line("Max Import Chunk Size: " + std::to_string(h.MaxImportChunkSize()));
  line("Asset Reference Buffer Size: " + std::to_string(h.AssetReferenceBufferSize()));
  line("Referenced Manifest Buffer Size: " + std::to_string(h.ReferencedManifestNameBufferSize()));
  line("Asset Name Buffer Size: " + std::to_string(h.AssetNameBufferSize()));
  line("Source File Name Buffer Size: " + std::to_string(h.SourceFileNameBufferSize()));

  std::vector<std::string> entries = ReferencedManifestEntries(referencedManifestNames, host);
  // Picks the first entry that starts with byte 2. Any further entry of that kind stays in the
  // list and appears under "References:".
  const auto patch = std::find_if(entries.begin(), entries.end(), [&](const std::string& e) {
    if (host) host->Pump();
    return !e.empty() && e[0] == '\x02';
  });
  if (patch != entries.end()) {
    line("");
    line("Patch: " + ByteCodesToUtf8(std::string_view(*patch).substr(1)));
    // Erased only after its text has been copied out, since `patch` is invalid from here on. If it
    // was the sole entry, the references heading is left out too.
    entries.erase(patch);
  }
  if (!entries.empty()) {
    line("");
    line("References:");
    for (const auto& entry : entries) {
      if (host) host->Pump();
      // The first byte of an entry is a prefix and is not shown. An empty entry has none to drop,
      // and `substr(1)` on it would throw, so it gives a blank line.
      line(ByteCodesToUtf8(entry.empty() ? std::string_view() : std::string_view(entry).substr(1)));
    }
  }
  return text;
}

namespace {

// The asset name buffer as views into its whole UTF-8 decoding: a name is the text from its
// offset to the next NUL byte, so names that entries share or that overlap are held once.
class TNameBuffer {
 public:
  // Records every NUL position, then maps raw offsets to decoded ones if the text has non-ASCII
  // bytes. Both arguments are kept by reference and must outlive this object.
  TNameBuffer(std::span<const uint8_t> raw, const std::string& text) : FRaw(raw), FText(text) {
    const uint8_t* const end = raw.data() + raw.size();
    for (const uint8_t* at = raw.data(); at != end; ++at) {
      at = static_cast<const uint8_t*>(std::memchr(at, 0, static_cast<size_t>(end - at)));
      if (!at) break;
      FNuls.push_back(static_cast<uint32_t>(at - raw.data()));
    }
    // Equal lengths prove the buffer is ASCII, because every byte from 0x80 up decodes to at least
    // two bytes. FCheckpoints stays empty, and Decoded takes that as the sign to return positions
    // unchanged.
    if (text.size() == raw.size()) return;  // ASCII only: positions are the same in both
    FCheckpoints.reserve(raw.size() / kStride + 1);
    size_t decoded = 0;
    for (size_t i = 0; i < raw.size(); ++i) {
      if (i % kStride == 0) FCheckpoints.push_back(decoded);
      decoded += Cp1252Utf8Length(raw[i]);
    }
  }

  // Empty when the offset lies outside the buffer or no NUL follows it. `hint` is the index of
  // the NUL that the previous name ended at, as names usually follow each other.
  std::string_view NameAt(uint32_t offset, size_t& hint) const {
    if (offset >= FRaw.size()) return {};
    // The hint is used only if it names the first NUL at or after the offset, which is what the
    // binary search would find. Shared, overlapping or unordered names fail this test and are
    // searched for instead.
    size_t nul = hint < FNuls.size() && FNuls[hint] >= offset && (hint == 0 || FNuls[hint - 1] < offset)
                     ? hint
                     : static_cast<size_t>(std::lower_bound(FNuls.begin(), FNuls.end(), offset) - FNuls.begin());
    if (nul == FNuls.size()) return {};
    hint = nul + 1;
    const size_t begin = Decoded(offset);
    return std::string_view(FText).substr(begin, Decoded(FNuls[nul]) - begin);
  }

 private:
  static constexpr size_t kStride = 64;

  // Position in the decoded text of the raw byte at `raw`.
  size_t Decoded(size_t raw) const {
    // Starts from the nearest checkpoint and adds the lengths of at most 63 bytes. For raw
    // position 130 it takes checkpoint 2, at raw byte 128, and adds bytes 128 and 129.
    if (FCheckpoints.empty()) return raw;
    size_t decoded = FCheckpoints[raw / kStride];
    for (size_t i = raw - raw % kStride; i < raw; ++i) decoded += Cp1252Utf8Length(FRaw[i]);
    return decoded;
  }

  std::span<const uint8_t> FRaw;
  const std::string& FText;
  std::vector<uint32_t> FNuls;          // positions of the NUL bytes, ascending
  std::vector<size_t> FCheckpoints;     // decoded position of every kStride-th raw byte
};

}  // namespace

ManifestState LoadManifest(const fs::path& fileName, Host& host) {
  Bytes file = ReadWholeFile(fileName);
  const uint16_t version = ProbeManifestVersion(file);
  // Must precede the header's construction: for other versions the header and entry sizes are 0
  // and no field could be located.
  if (!IsSupportedManifestVersion(version))
    throw Error("EManifestVersionError", "Unsupported manifest version " + std::to_string(version) +
                                             ": only versions 5, 6 and 7 can be opened.");
  ManifestState state;
  state.ManifestVersion = version;
  state.DataFileHeaderSize = version == 7 ? 8 : 4;

  state.ManifestHeader = std::make_unique<TManifestHeader>(version);
  const uint64_t headerSize = state.ManifestHeader->HeaderSize();
  CheckBounds(file, 0, headerSize);
  state.ManifestHeader->SetData(std::span(file).subspan(0, headerSize));
  const TManifestHeader& h = *state.ManifestHeader;

  const uint32_t assetCount = h.AssetCount();
  host.ProgressStart(static_cast<int>(std::min<uint32_t>(assetCount, INT32_MAX)), "Opening Manifest:");
  const uint64_t tableSize = uint64_t(assetCount) * ManifestAssetSize(version);
  // Checked before anything is allocated for the table.
  CheckBounds(file, headerSize, tableSize);

  state.ManifestAssetList =
      std::make_unique<TManifestAssetList>(version, std::span(file).subspan(headerSize, tableSize));

  const uint64_t referencesStart = headerSize + tableSize;
  const uint64_t manifestNamesStart = referencesStart + h.AssetReferenceBufferSize();
  const uint64_t assetNamesStart = manifestNamesStart + h.ReferencedManifestNameBufferSize();
  CheckBounds(file, manifestNamesStart, h.ReferencedManifestNameBufferSize());
  state.ManifestInfoText = BuildManifestInfoText(
      fileName, h, std::span(file).subspan(manifestNamesStart, h.ReferencedManifestNameBufferSize()), &host);

  CheckBounds(file, referencesStart, h.AssetReferenceBufferSize());
  // A remainder of less than 8 bytes is not read as a record: 20 bytes give 2 records. The start
  // of the next section still counts all 20.
  const uint32_t referenceCount = h.AssetReferenceBufferSize() / 8;
  const std::span<const uint8_t> references = std::span(file).subspan(referencesStart, 8ull * referenceCount);
  state.AssetReferences.resize(referenceCount);
  // The records can be copied as a block only where memory holds them exactly as the file does,
  // little-endian and without padding; elsewhere each field is read on its own.
  if constexpr (std::endian::native == std::endian::little && sizeof(TAssetReference) == 8) {
    if (referenceCount > 0) std::memcpy(state.AssetReferences.data(), references.data(), references.size());
  } else {
    for (uint32_t r = 0; r < referenceCount; ++r)
      state.AssetReferences[r] = {ReadU32(references, 8ull * r), ReadU32(references, 8ull * r + 4)};
  }

  CheckBounds(file, assetNamesStart, h.AssetNameBufferSize());
  const std::span<const uint8_t> names = std::span(file).subspan(assetNamesStart, h.AssetNameBufferSize());
  // Held through a pointer so that the string keeps its address when the state is moved; otherwise
  // the views in AssetNameList could dangle.
  state.FNameText = std::make_unique<const std::string>(Cp1252ToUtf8(names));
  const TNameBuffer nameBuffer(names, *state.FNameText);
  state.AssetNameList.reserve(assetCount);
  // One allocation for all index objects; each entry shares the block's ownership.
  auto indexes = std::make_shared<std::vector<TAssetIndex>>();
  indexes->reserve(assetCount);
  // The vector is filled completely before any pointer into it is handed out, as growth would move
  // the objects.
  for (uint32_t i = 0; i < assetCount; ++i) indexes->emplace_back(i);
  size_t hint = 0;
  for (uint32_t i = 0; i < assetCount; ++i) {
    host.Pump();
    const std::string_view name = nameBuffer.NameAt(state.ManifestAssetList->FieldOf(i, kAssetNameOffset), hint);
    state.AssetNameList.push_back({name, std::shared_ptr<const TAssetIndex>(indexes, &(*indexes)[i])});
    host.ProgressStep();
  }
  // Needs the asset table; the indexes keep asset numbers, which ManifestNameOf turns into names
  // through AssetNameList.
  state.BuildIndexes();
  state.ManifestFileName = fileName;
  return state;
}

}  // namespace velquin
