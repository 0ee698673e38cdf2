/*
 * Loads the blob together with its header's APT identifier, which SaveXML adds after "File" by
 * calling WriteOwnAttributes.
 */
#include "AptGeometryData.h"

namespace velquin {

const TAptKind TAptGeometryData::Kind{"AptGeometryData", "", ".ru"};

TAptGeometryData::TAptGeometryData(std::string ID, std::istream& Source) : TAptBlobAsset(Kind, std::move(ID)) {
  FAptID = Load(Source, true).AptID;
}

void TAptGeometryData::WriteOwnAttributes(TXmlElement& element) const {
  element.WriteAttributeInt64("AptID", FAptID);
}

}  // namespace velquin
