#pragma once
// The order of names that the user sees: the user's locale collation without regard to case,
// for the asset list and for the reference lines of the information text.

#include <QCollator>
#include <QLocale>

#include <cstdint>
#include <vector>

#include "AssetInformation.h"
#include "ManifestState.h"

namespace velquin {

// A collator of `locale` that ignores case.
QCollator NameCollator(const QLocale& locale = QLocale());

// Positions in `names` in the order of `collator` (names that compare equal in no defined
// order). Each name's sort key is made once, so the sort compares keys instead of texts.
// Gives the queue a turn per name.
std::vector<uint32_t> SortedNameOrder(const TNameList& names, const QCollator& collator, Host& host);

// `collator` as the core's three-way comparison of UTF-8 texts.
TextCompare CollatorTextCompare(const QCollator& collator);

}  // namespace velquin
