/*
 * Reads the blob header without an APT identifier; saving is inherited from TAptBlobAsset.
 */
#include "AptDatData.h"

namespace velquin {

const TAptKind TAptDatData::Kind{"AptDatData", "_dat", ".dat"};

TAptDatData::TAptDatData(std::string ID, std::istream& Source) : TAptBlobAsset(Kind, std::move(ID)) {
  Load(Source, false);
}

}  // namespace velquin
