#pragma once
// Which assets the list shows, and in which order: the "Full Assets Only" restriction, the
// filter text (exact, or with the ASCII letters compared without case) and the sort by name.

#include <QCollator>
#include <QLocale>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "ManifestState.h"

namespace velquin {

class Host;

struct TAssetFilterOptions {
  bool CaseSensitive = false;
  bool FullAssetsOnly = false;
  bool OriginalSorting = false;
};

// One row of the asset list: the display name and the name list's own index object.
struct TAssetListItem {
  QString Text;
  std::shared_ptr<const TAssetIndex> Index;
};
using TAssetListItems = std::vector<TAssetListItem>;

// The open manifest's names in the order of a collator, made at the first sorted run after an
// opening and kept for the next runs: the name list stays as it is until the next opening,
// which calls Clear.
class TSortedNames {
 public:
  const std::vector<uint32_t>& Order(const ManifestState& state, const QCollator& collator, Host& host);
  void Clear() { FOrder.reset(); }

 private:
  std::optional<std::vector<uint32_t>> FOrder;
  QLocale FLocale;  // the collator's, as the order depends on it
};

// The names of the open manifest that pass, sorted by `collator` unless OriginalSorting keeps
// manifest order (names that compare equal have no defined order). Gives the queue a turn and
// one progress step per name, listed or not; the caller starts and ends the progress.
TAssetListItems FilterAssetNames(const ManifestState& state, const QString& filterText,
                                 const TAssetFilterOptions& options, const QCollator& collator,
                                 TSortedNames& sorted, Host& host);
// The same with an order made for this run alone.
TAssetListItems FilterAssetNames(const ManifestState& state, const QString& filterText,
                                 const TAssetFilterOptions& options, const QCollator& collator, Host& host);

}  // namespace velquin
