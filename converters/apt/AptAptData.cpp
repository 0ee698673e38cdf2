/*
 * Reads the blob header without an APT identifier; saving is inherited from TAptBlobAsset.
 */
#include "AptAptData.h"

namespace velquin {

const TAptKind TAptAptData::Kind{"AptAptData", "_apt", ".apt"};

TAptAptData::TAptAptData(std::string ID, std::istream& Source) : TAptBlobAsset(Kind, std::move(ID)) {
  Load(Source, false);
}

}  // namespace velquin
