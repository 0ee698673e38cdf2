/*
 * Holds one embedded file between loading and saving. A derived constructor calls Load, which
 * moves the blob into FAptStream; SaveApt and SaveXML then work from that copy in either order.
 * SaveXML records SideFileName(), while SaveApt writes to whatever path it is given, so the caller
 * has to keep the two names matching.
 */
#include "AptBlobAsset.h"

#include "ConverterFiles.h"
#include "Text.h"

namespace velquin {

std::string AptSideFileName(std::string_view ID, std::string_view suffix, std::string_view ending) {
  std::string_view stem = ID;
  // An ID equal to the suffix stays whole: "_apt" gives "_apt.apt", not ".apt".
  if (!suffix.empty() && ID.size() > suffix.size() &&
      AsciiEqualIgnoreCase(ID.substr(ID.size() - suffix.size()), suffix))
    stem.remove_suffix(suffix.size());
  std::string name(stem);
  name += ending;
  return name;
}

// Only a reference to kind is kept, so it must outlive the asset.
TAptBlobAsset::TAptBlobAsset(const TAptKind& kind, std::string ID) : FKind(kind) { FID = std::move(ID); }

TBlobHeader TAptBlobAsset::Load(std::istream& Source, bool withAptID) {
  TEmbeddedBlob embedded = ReadEmbeddedBlob(Source, withAptID);
  FAptStream = std::move(embedded.Blob);
  return embedded.Header;
}

std::string TAptBlobAsset::SideFileName() const { return AptSideFileName(FID, FKind.Suffix, FKind.Ending); }

void TAptBlobAsset::SaveApt(const std::filesystem::path& AptFileName) const {
  WriteOutputFile(AptFileName, FAptStream);
}

void TAptBlobAsset::SaveXML(TDeclarationDocument& XMLDoc) const {
  TXmlElement& element = XMLDoc.Root().NodeNew(std::string(FKind.ElementName));
  element.WriteAttributeString("id", FID);
  element.WriteAttributeString("File", SideFileName());
  WriteOwnAttributes(element);
}

}  // namespace velquin
