#include "AssetFilter.h"

#include <algorithm>

#include "Host.h"
#include "Text.h"

namespace velquin {

TAssetListItems FilterAssetNames(const ManifestState& state, const QString& filterText,
                                 const TAssetFilterOptions& options, const QCollator& collator, Host& host) {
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
  for (const TNameEntry& entry : state.AssetNameList) {
    host.Pump();
    const bool listed = (!options.FullAssetsOnly || state.Asset(entry.Index->AssetIndex())->IsFullAsset()) &&
                        matches(entry.Name);
    if (listed) items.push_back({QString::fromUtf8(entry.Name.data(), static_cast<qsizetype>(entry.Name.size())), entry.Index});
    host.ProgressStep();
  }
  if (!options.OriginalSorting)
    std::sort(items.begin(), items.end(), [&](const TAssetListItem& a, const TAssetListItem& b) {
      return collator.compare(a.Text, b.Text) < 0;
    });
  return items;
}

}  // namespace velquin
