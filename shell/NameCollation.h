#pragma once
// The order of names that the user sees: the user's locale collation without regard to case,
// for the asset list and for the reference lines of the information text.

#include <QCollator>
#include <QLocale>

#include "AssetInformation.h"

namespace velquin {

// A collator of `locale` that ignores case.
QCollator NameCollator(const QLocale& locale = QLocale());

// `collator` as the core's three-way comparison of UTF-8 texts.
TextCompare CollatorTextCompare(const QCollator& collator);

}  // namespace velquin
