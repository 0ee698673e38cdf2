#include "AssetFilter.h"

#include <algorithm>

#include "Host.h"

namespace velquin {

namespace {

constexpr char AsciiLowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// UTF-8 bytes of A to Z never occur inside a multi-byte sequence, so folding them byte by byte
// is the same as folding the text's characters.
bool ContainsIgnoringAsciiCase(std::string_view text, std::string_view part) {
  return std::search(text.begin(), text.end(), part.begin(), part.end(), [](char a, char b) {
           return AsciiLowerChar(a) == AsciiLowerChar(b);
         }) != text.end();
}

bool MatchesFilterText(std::string_view name, std::string_view filter, bool caseSensitive) {
  if (filter.empty()) return true;
  return caseSensitive ? name.find(filter) != std::string_view::npos : ContainsIgnoringAsciiCase(name, filter);
}

}  // namespace

TAssetListItems FilterAssetNames(const ManifestState& state, const QString& filterText,
                                 const TAssetFilterOptions& options, const QCollator& collator, Host& host) {
  const std::string filter = filterText.toStdString();
  TAssetListItems items;
  for (const TNameEntry& entry : state.AssetNameList) {
    host.Pump();
    const bool listed = (!options.FullAssetsOnly || state.Asset(entry.Index->AssetIndex())->IsFullAsset()) &&
                        MatchesFilterText(entry.Name, filter, options.CaseSensitive);
    if (listed)
      items.push_back({QString::fromStdString(entry.Name), entry.Index});
    host.ProgressStep();
  }
  if (!options.OriginalSorting)
    std::sort(items.begin(), items.end(), [&](const TAssetListItem& a, const TAssetListItem& b) {
      return collator.compare(a.Text, b.Text) < 0;
    });
  return items;
}

}  // namespace velquin
