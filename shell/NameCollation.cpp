#include "NameCollation.h"

#include <QString>

namespace velquin {

QCollator NameCollator(const QLocale& locale) {
  QCollator collator(locale);
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  return collator;
}

TextCompare CollatorTextCompare(const QCollator& collator) {
  return [collator](std::string_view a, std::string_view b) {
    return collator.compare(QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size())),
                            QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size())));
  };
}

}  // namespace velquin
