#pragma once
// "W3DHierarchy": a skeleton, a list of pivots each with its name, parent, translation, rotation
// and fix-up matrix, written as its W3X declaration.

#include <cstdint>
#include <istream>
#include <string>

#include "BaseAsset.h"
#include "DeclarationDocument.h"
#include "Host.h"
#include "KnownNameTable.h"
#include "OrvixManifest.h"
#include "W3DInstanceData.h"

namespace velquin {

// The TypeHash of the layout with 104-byte pivots that store their names inline; every other
// TypeHash has 100-byte pivots that store a name hash.
inline constexpr uint32_t kInlineNamesHierarchyTypeHash = 0x3BC26A7A;

class TW3DHierarchy : public TBaseAsset {
 public:
  // Source stands at the asset's first instance byte; its InstanceDataSize bytes are copied.
  TW3DHierarchy(std::string ID, std::istream& Source, const TManifestAsset& ManifestAsset);

  // Appends the "W3DHierarchy" element to the root, a comment and a "Pivot" per pivot, pumping
  // once per pivot. Name hashes are turned into names through `knownNames` alone (the open
  // manifest's names are not asked). The header and the pivot array are checked before anything
  // is added; a name outside the instance data fails at its pivot.
  void SaveW3X(TDeclarationDocument& XMLDoc, Host& host,
               const KnownNameTable& knownNames = KnownNameTable::BuiltIn()) const;

 private:
  void SavePivot(TXmlElement& parent, uint64_t offset, uint32_t E, const KnownNameTable& knownNames,
                 TNameBudget& names) const;
  void SaveFixupMatrix(TXmlElement& pivot, uint64_t offset) const;
};

}  // namespace velquin
