#pragma once
// The family of APT data converters ("AptAptData", "AptConstData", "AptDatData",
// "AptGeometryData"): each cuts the embedded APT file out of the instance data, writes it
// unchanged as a side file and adds an element naming that file to the declaration. The APT
// bytes themselves are never interpreted.

#include <filesystem>
#include <istream>
#include <string>
#include <string_view>

#include "BaseAsset.h"
#include "BlobHeader.h"
#include "DeclarationDocument.h"

namespace velquin {

// What tells the members of the family apart.
struct TAptKind {
  std::string_view ElementName;  // the asset type name, also the declaration element's name
  std::string_view Suffix;       // dropped from the ID's end for the side file; empty: never
  std::string_view Ending;       // the side file's ending
};

// The side file's name for an ID: when the ID is longer than the suffix and ends with it (ASCII
// letters compared without case), the ID without the suffix, else the whole ID; then the ending.
std::string AptSideFileName(std::string_view ID, std::string_view suffix, std::string_view ending);

class TAptBlobAsset : public TBaseAsset {
 public:
  // The side file's name (no folder): the "File" attribute and the file's name in the target folder.
  std::string SideFileName() const;
  // The embedded file's bytes.
  const Bytes& AptStream() const { return FAptStream; }

  // Writes the embedded file unchanged (an empty blob gives an empty file), creating or
  // replacing the file; fails with the file-create or write error.
  void SaveApt(const std::filesystem::path& AptFileName) const;
  // Appends the element with "id" and "File" (and the member's own attributes) to the root.
  void SaveXML(TDeclarationDocument& XMLDoc) const;

 protected:
  TAptBlobAsset(const TAptKind& kind, std::string ID);
  // Reads the header at Source's position (the first instance byte) and copies the blob;
  // Source is left after the blob. Gives the header for the member's own fields.
  TBlobHeader Load(std::istream& Source, bool withAptID);
  // Attributes after "id" and "File"; none unless a member has fields of its own.
  virtual void WriteOwnAttributes(TXmlElement&) const {}

 private:
  const TAptKind& FKind;
  Bytes FAptStream;
};

}  // namespace velquin
