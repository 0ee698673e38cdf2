/*
 * Reads the blob header without an APT identifier; saving is inherited from TAptBlobAsset.
 */
#include "AptConstData.h"

namespace velquin {

const TAptKind TAptConstData::Kind{"AptConstData", "_const", ".const"};

TAptConstData::TAptConstData(std::string ID, std::istream& Source) : TAptBlobAsset(Kind, std::move(ID)) {
  Load(Source, false);
}

}  // namespace velquin
