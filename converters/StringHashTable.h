#pragma once
// "StringHashTable": a table of texts, each with its stored 32-bit hash, written into the
// declaration as one "StringAndHash" element per entry. No side file.

#include <array>
#include <cstdint>
#include <istream>
#include <string>
#include <string_view>

#include "BaseAsset.h"
#include "DeclarationDocument.h"
#include "Host.h"
#include "OrvixManifest.h"

namespace velquin {

// The TypeHash of the layout that also stores a kind (written as "StringHashBin").
inline constexpr uint32_t kStringHashBinTypeHash = 0xEBFEC3EB;
inline constexpr std::array<std::string_view, 4> StringHashBinKinds = {"TYPEID", "INSTANCEID", "POID",
                                                                       "STRINGHASH"};

class TStringHashTable : public TBaseAsset {
 public:
  // Source stands at the asset's first instance byte; its InstanceDataSize bytes are copied.
  TStringHashTable(std::string ID, std::istream& Source, const TManifestAsset& ManifestAsset);

  // Appends the "StringHashTable" element to the root, pumping once per entry. Every header
  // field, the entry table and each text are checked against the instance data; anything
  // outside it fails, and the run then saves nothing of this asset.
  void SaveXML(TDeclarationDocument& XMLDoc, Host& host) const;

 private:
  void SaveStringAndHash(TXmlElement& parent, std::string name, uint64_t entryOffset) const;
};

}  // namespace velquin
