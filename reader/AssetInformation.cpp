#include "AssetInformation.h"

#include <algorithm>
#include <vector>

#include "ManifestState.h"
#include "Text.h"

namespace velquin {

namespace {

// Sorted by `compare`, keeping the first of every run of names that compare equal, as a sorted
// list that refuses duplicates keeps the first one added.
void SortUniqueNames(std::vector<std::string>& names, const TextCompare& compare) {
  std::stable_sort(names.begin(), names.end(),
                   [&](const std::string& a, const std::string& b) { return compare(a, b) < 0; });
  const auto end = std::unique(names.begin(), names.end(),
                               [&](const std::string& a, const std::string& b) { return compare(a, b) == 0; });
  names.erase(end, names.end());
}

}  // namespace

std::string BuildAssetInformationText(const ManifestState& state, uint32_t assetIndex, std::string_view itemText,
                                      const TextCompare& compare, Host* host) {
  const auto asset = state.Asset(assetIndex);
  // Both reads that can fail come first, so a failure leaves no half-built text behind.
  const std::string sourceFileName = state.SourceFileName(*asset);
  std::vector<std::string> references;
  state.GetAssetNames(*asset, references, host);
  SortUniqueNames(references, compare);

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
    for (const auto& name : references) line(name);
  }
  return text;
}

}  // namespace velquin
