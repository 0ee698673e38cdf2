#pragma once
// "AptConstData": the embedded APT file is written as "<ID without \"_const\">.const".

#include <istream>
#include <string>

#include "AptBlobAsset.h"

namespace velquin {

class TAptConstData : public TAptBlobAsset {
 public:
  static const TAptKind Kind;
  // Source stands at the asset's first instance byte; it is left after the blob.
  TAptConstData(std::string ID, std::istream& Source);
};

}  // namespace velquin
