/*
 * Writes a list of pivots as nested elements, each pivot read from a record of fixed size. The
 * type hash decides between two record layouts that differ only in their first field, and the
 * shift E carries that difference from SaveW3X into SavePivot. SaveW3X checks the array as a
 * whole, so SavePivot and SaveFixupMatrix read their records without further range checks, except
 * for inline names.
 */
#include "W3DHierarchy.h"

#include "ByteReader.h"
#include "Text.h"

namespace velquin {

namespace {

constexpr std::string_view kKind = "W3D hierarchy";
constexpr uint64_t kHeaderSize = 12;
constexpr uint64_t kHashPivotSize = 100;

}  // namespace

TW3DHierarchy::TW3DHierarchy(std::string ID, std::istream& Source, const TManifestAsset& ManifestAsset) {
  FID = std::move(ID);
  FTypeHash = ManifestAsset.TypeHash();
  FData = ReadStreamBytes(Source, ManifestAsset.InstanceDataSize());
}

void TW3DHierarchy::SaveW3X(TDeclarationDocument& XMLDoc, Host& host, const KnownNameTable& knownNames) const {
  if (FData.size() < kHeaderSize) throw W3DDataError(kKind, "the header");
  const uint32_t count = ReadU32(FData, 4);
  const uint32_t arrayOffset = ReadU32(FData, 8);
  // An inline name takes 8 bytes (length and offset), a hash 4, so every later field moves by E:
  // the parent stands at 4 or at 8, and the matrix, 64 bytes from E + 36, ends the record at 100
  // or 104.
  const uint32_t E = FTypeHash == kInlineNamesHierarchyTypeHash ? 4 : 0;
  const uint64_t pivotSize = kHashPivotSize + E;
  if (!InBounds(FData.size(), arrayOffset, pivotSize * count)) throw W3DDataError(kKind, "the pivot array");

  TXmlElement& hierarchy = XMLDoc.Root().NodeNew("W3DHierarchy");
  hierarchy.WriteAttributeString("id", FID);
  TNameBudget names(FData.size(), kKind);
  for (uint32_t i = 0; i < count; ++i) {
    host.Pump();
    hierarchy.AddComment(" " + std::to_string(i) + " ");
    SavePivot(hierarchy, arrayOffset + pivotSize * i, E, knownNames, names);
  }
}

void TW3DHierarchy::SavePivot(TXmlElement& parent, uint64_t offset, uint32_t E, const KnownNameTable& knownNames,
                              TNameBudget& names) const {
  TXmlElement& pivot = parent.NodeNew("Pivot");
  if (E != 0) {
    const auto name = InlineName(FData, offset, kKind, "the name of the pivot at offset " + std::to_string(offset));
    names.Spend(name.size());
    pivot.WriteAttributeString("Name", Cp1252ToUtf8(name));
  } else {
    const uint32_t hash = ReadU32(FData, offset);
    const auto name = knownNames.Lookup(hash);
    // An unknown hash is not an error; its text form is written instead.
    pivot.WriteAttributeString("Name", name ? std::string(*name) : HashText(hash));
  }
  // Signed, so a stored 0xFFFFFFFF is written as -1.
  pivot.WriteAttributeInteger("Parent", static_cast<int32_t>(ReadU32(FData, offset + E + 4)));
  WriteVector3(pivot, "Translation", FData, offset + E + 8);
  WriteVector4(pivot, "Rotation", FData, offset + E + 20);
  SaveFixupMatrix(pivot, offset + E + 36);
}

void TW3DHierarchy::SaveFixupMatrix(TXmlElement& pivot, uint64_t offset) const {
  // Storage index k is named "M", k mod 4, k div 4: the names stand in storage order.
  static constexpr const char* kNames[16] = {"M00", "M10", "M20", "M30", "M01", "M11", "M21", "M31",
                                             "M02", "M12", "M22", "M32", "M03", "M13", "M23", "M33"};
  TXmlElement& matrix = pivot.NodeNew("FixupMatrix");
  for (uint64_t k = 0; k < 16; ++k) matrix.WriteAttributeString(kNames[k], FloatToUTF8(ReadF32(FData, offset + 4 * k)));
}

}  // namespace velquin
