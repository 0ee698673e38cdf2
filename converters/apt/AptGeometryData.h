#pragma once
// "AptGeometryData": the embedded geometry file is written as "<ID>.ru"; the declaration also
// carries the APT identifier from the blob header.

#include <cstdint>
#include <istream>
#include <string>

#include "AptBlobAsset.h"

namespace velquin {

class TAptGeometryData : public TAptBlobAsset {
 public:
  static const TAptKind Kind;
  // Source stands at the asset's first instance byte; it is left after the blob.
  TAptGeometryData(std::string ID, std::istream& Source);
  uint32_t AptID() const { return FAptID; }

 protected:
  void WriteOwnAttributes(TXmlElement& element) const override;

 private:
  uint32_t FAptID = 0;
};

}  // namespace velquin
