#pragma once
// "AptAptData": the embedded APT file is written as "<ID without \"_apt\">.apt".

#include <istream>
#include <string>

#include "AptBlobAsset.h"

namespace velquin {

class TAptAptData : public TAptBlobAsset {
 public:
  static const TAptKind Kind;
  // Source stands at the asset's first instance byte; it is left after the blob.
  TAptAptData(std::string ID, std::istream& Source);
};

}  // namespace velquin
