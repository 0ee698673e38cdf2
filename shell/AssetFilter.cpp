#include "AssetFilter.h"

#include <algorithm>

#include "Host.h"
#include "NameCollation.h"
#include "Text.h"

namespace velquin {

const std::vector<uint32_t>& TSortedNames::Order(const ManifestState& state, const QCollator& collator,
                                                  Host& host) {
  if (!FOrder || FLocale != collator.locale()) {
    FOrder = SortedNameOrder(state.AssetNameList, collator, host);
    FLocale = collator.locale();
  }
  return *FOrder;
}

TAssetListItems FilterAssetNames(const ManifestState& state, const QString& filterText,
                                 const TAssetFilterOptions& options, const QCollator& collator,
                                 TSortedNames& sorted, Host& host) {
  // Without "Case-sensitive" both texts are compared with A to Z folded, nothing else: the bytes
  // of those letters never occur inside a multi-byte UTF-8 sequence.
  const std::string filter =
      options.CaseSensitive ? filterText.toStdString() : AsciiLower(filterText.toStdString());
  const auto matches = [&](std::string_view name) {
    if (filter.empty()) return true;
    if (options.CaseSensitive) return name.find(filter) != std::string::npos;
    return AsciiLower(name).find(filter) != std::string::npos;
  };
  TAssetListItems items;
  const auto consider = [&](const TNameEntry& entry) {
    host.Pump();
    const bool listed = (!options.FullAssetsOnly || state.IsFullAsset(entry.Index->AssetIndex())) && matches(entry.Name);
    if (listed) items.push_back({QString::fromUtf8(entry.Name.data(), static_cast<qsizetype>(entry.Name.size())), entry.Index});
    host.ProgressStep();
  };
  if (options.OriginalSorting) {
    for (const TNameEntry& entry : state.AssetNameList) consider(entry);
  } else {
    // Walking the names in sorted order lists the kept ones sorted: no comparison per run.
    for (const uint32_t position : sorted.Order(state, collator, host)) consider(state.AssetNameList[position]);
  }
  return items;
}

TAssetListItems FilterAssetNames(const ManifestState& state, const QString& filterText,
                                 const TAssetFilterOptions& options, const QCollator& collator, Host& host) {
  TSortedNames sorted;
  return FilterAssetNames(state, filterText, options, collator, sorted, host);
}

}  // namespace velquin
