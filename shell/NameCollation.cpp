#include "NameCollation.h"

#include <QCollatorSortKey>
#include <QString>

#include <algorithm>

#include "Host.h"

namespace velquin {

QCollator NameCollator(const QLocale& locale) {
  QCollator collator(locale);
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  return collator;
}

namespace {

// Positions in `names` sorted by keys that `makeKey` makes once per name.
template <class MakeKey, class Less>
std::vector<uint32_t> SortedByKeys(const TNameList& names, Host& host, MakeKey makeKey, Less less) {
  using Key = decltype(makeKey(QString()));
  std::vector<std::pair<Key, uint32_t>> keyed;
  keyed.reserve(names.size());
  for (uint32_t i = 0; i < names.size(); ++i) {
    host.Pump();
    const std::string_view name = names[i].Name;
    keyed.emplace_back(makeKey(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))), i);
  }
  std::sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) { return less(a.first, b.first); });
  std::vector<uint32_t> order;
  order.reserve(keyed.size());
  for (const auto& k : keyed) order.push_back(k.second);
  return order;
}

}  // namespace

std::vector<uint32_t> SortedNameOrder(const TNameList& names, const QCollator& collator, Host& host) {
  // In the C locale the collator compares case-folded UTF-16 code units, while its sort keys
  // keep the case: the folded texts are the keys of that order.
  if (collator.locale().language() == QLocale::C && collator.caseSensitivity() == Qt::CaseInsensitive)
    return SortedByKeys(
        names, host, [](const QString& text) { return text.toCaseFolded(); },
        [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseSensitive) < 0; });
  return SortedByKeys(
      names, host, [&](const QString& text) { return collator.sortKey(text); },
      [](const QCollatorSortKey& a, const QCollatorSortKey& b) { return a.compare(b) < 0; });
}

TextCompare CollatorTextCompare(const QCollator& collator) {
  return [collator](std::string_view a, std::string_view b) {
    return collator.compare(QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size())),
                            QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size())));
  };
}

}  // namespace velquin
