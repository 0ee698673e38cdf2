#include "AssetInformation.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "Host.h"
#include "ManifestState.h"
#include "Text.h"

namespace velquin {

namespace {

// Sorted by `compare`, keeping the first of every run of names that compare equal, as a sorted
// list that refuses duplicates keeps the first one added.
void SortUniqueNames(std::vector<std::string_view>& names, const TextCompare& compare) {
  std::stable_sort(names.begin(), names.end(),
                   [&](std::string_view a, std::string_view b) { return compare(a, b) < 0; });
  const auto end = std::unique(names.begin(), names.end(),
                               [&](std::string_view a, std::string_view b) { return compare(a, b) == 0; });
  names.erase(end, names.end());
}

// The reference lines of `asset` for the text, sorted and each shown once. Equal ID pairs give
// equal lines, so the work (and what the sort compares) is bounded by the distinct pairs: only
// the first of each pair in stored order is resolved.
std::vector<std::string_view> ReferenceLines(const ManifestState& state, const TManifestAsset& asset,
                                             const TextCompare& compare, Host* host) {
  const std::span<const TAssetReference> references = state.ReferencesOf(asset);
  std::unordered_set<uint64_t> seen;
  std::vector<std::string_view> lines;
  for (const TAssetReference& reference : references) {
    if (host) host->Pump();
    if (seen.insert(uint64_t(reference.TypeId) << 32 | reference.InstanceId).second)
      lines.push_back(state.ReferenceName(reference, host));
  }
  SortUniqueNames(lines, compare);
  return lines;
}

}  // namespace

std::string BuildAssetInformationText(const ManifestState& state, uint32_t assetIndex, std::string_view itemText,
                                      const TextCompare& compare, Host* host) {
  const auto asset = state.Asset(assetIndex);
  // Both reads that can fail come first, so a failure leaves no half-built text behind.
  const std::string sourceFileName = state.SourceFileName(*asset);
  const std::vector<std::string_view> references = ReferenceLines(state, *asset, compare, host);

  std::string text;
  const auto line = [&](std::string_view s) {
    text += CRLF;
    text += s;
  };
  const auto dec = [](uint32_t value) { return std::to_string(value); };
  if (!asset->IsFullAsset()) text = "External ";
  text += "Asset: ";
  text += itemText;
  line("Index: " + dec(assetIndex));
  line("");
  line("Type ID: 0x" + Hex8(asset->TypeId()));
  line("Instance ID: 0x" + Hex8(asset->InstanceId()));
  line("Type Hash: 0x" + Hex8(asset->TypeHash()));
  line("Instance Hash: 0x" + Hex8(asset->InstanceHash()));
  line("");
  line("Asset Reference Offset: " + dec(asset->AssetReferenceOffset()));
  line("Asset Reference Count: " + dec(asset->AssetReferenceCount()));
  line("Asset Name Offset: " + dec(asset->AssetNameOffset()));
  line("Source File Name Offset: " + dec(asset->SourceFileNameOffset()));
  line("");
  line("Binary Data Size: " + dec(asset->InstanceDataSize()));
  line("Relocation Data Size: " + dec(asset->RelocationDataSize()));
  line("Import Data Size: " + dec(asset->ImportDataSize()));
  if (state.ManifestHeader->Version() > 5) line(std::string("Tokenized: ") + (asset->IsTokenized() ? "True" : "False"));
  line("");
  line("Source File: " + sourceFileName);
  if (!references.empty()) {
    line("");
    line("References:");
    for (const std::string_view name : references) line(name);
  }
  return text;
}

}  // namespace velquin
