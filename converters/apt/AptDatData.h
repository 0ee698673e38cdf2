#pragma once
// "AptDatData": the embedded APT file is written as "<ID without \"_dat\">.dat".

#include <istream>
#include <string>

#include "AptBlobAsset.h"

namespace velquin {

class TAptDatData : public TAptBlobAsset {
 public:
  static const TAptKind Kind;
  // Source stands at the asset's first instance byte; it is left after the blob.
  TAptDatData(std::string ID, std::istream& Source);
};

}  // namespace velquin
