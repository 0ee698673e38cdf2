/*
 * Decodes one mesh from the ".bin" stream into a TMesh and writes it as W3X elements, in three
 * steps that must run in order: ReadMesh, CheckMeshOutput, WriteMeshW3X. ReadMesh takes the fixed
 * headers first, because their counts and offsets lead to the vertices, triangles, shader
 * constants and tree; TMeshReader makes these reads, checks their ranges and keeps one budget of
 * entries for the whole mesh. CheckMeshOutput then tests the numbers that TMeshWriter uses as list
 * positions without a test of its own. The type hash picks the vertex layout, so reading and
 * writing need the same one.
 */
#include "w3d/W3DMesh.h"

#include <algorithm>
#include <type_traits>

#include "BaseAsset.h"
#include "ByteReader.h"
#include "DeclarationDocument.h"
#include "Errors.h"
#include "Host.h"
#include "ManifestState.h"
#include "Text.h"

namespace velquin {

namespace {

constexpr uint32_t kMeshHeaderSize = 96;
constexpr uint32_t kVertexDataHeaderSize = 28;
constexpr uint32_t kTriangleSize = 24;
// Hash, name length and name offset are common to every kind of constant. The 4 or 8 bytes after
// them depend on the kind, so ReadConstants reads those separately and asks for none when it does
// not know the kind.
constexpr uint32_t kConstantHeadSize = 12;
constexpr uint32_t kTreeHeaderSize = 16;
constexpr uint32_t kNodeSize = 32;
constexpr uint32_t kPairSize = 8;

// Records means a binary vertex declaration, two float blend weights and texture references
// counted from 0; Text means a declaration in characters, two byte weights and references counted
// from 1. Unknown fails only in a mesh that has vertices; elsewhere it is handled like Records.
enum class TVariant { Records, Text, Unknown };

TVariant VariantOf(uint32_t typeHash) {
  if (typeHash == kMeshRecordsTypeHash || typeHash == kMeshRecordsTypeHash2) return TVariant::Records;
  if (typeHash == kMeshTextTypeHash) return TVariant::Text;
  return TVariant::Unknown;
}

Error MeshError(std::string_view ID, std::string_view what) {
  return Error("EW3DMeshError", "W3DMesh " + std::string(ID) + ": " + std::string(what));
}

TVector3 Vector3At(std::span<const uint8_t> data, uint64_t offset) {
  return {ReadF32(data, offset), ReadF32(data, offset + 4), ReadF32(data, offset + 8)};
}

// Reads the parts of one mesh through the ".bin" stream. Stored offsets lead anywhere in the
// file, so every range is checked against the file's size first; small reads are served from
// two windows of the file, so a walk that alternates between a table and what its records
// point to (triangles and their indexes, nodes and their pairs) costs few stream calls. A window
// that served one read only is loaded smaller the next time, so scattered reads do not each
// copy a whole window.
class TMeshReader {
 public:
  // A fail state left on the stream would block the seek, hence the clear. The entry budget starts
  // at the size of the whole file, not only of the part from B on.
  TMeshReader(const TMeshSource& source) : FBin(source.Bin), FB(source.B) {
    FBin.clear();
    FBin.seekg(0, std::ios::end);
    const std::streamoff end = FBin.tellg();
    if (end < 0) throw ReadError();
    FFileSize = static_cast<uint64_t>(end);
    FEntriesLeft = FFileSize;
  }

  // Fails with "Stream read error" unless count × size bytes at B + offset lie in the file;
  // reading nothing succeeds wherever it is.
  void CheckRange(uint64_t offset, uint64_t count, uint64_t size) const {
    if (count == 0 || size == 0) return;
    const uint64_t position = FB + offset;
    // Dividing the bytes left avoids the product count × size, which could overflow. In a file of
    // 1000 bytes, position 900 leaves 100 bytes, so records of 24 bytes fit 100 / 24 = 4 times and
    // a count of 5 fails. The test of position comes first, as the subtraction would wrap
    // otherwise.
    if (position > FFileSize || count > (FFileSize - position) / size) throw ReadError();
  }

  // The count × size bytes at B + offset; valid until the next Read.
  std::span<const uint8_t> Read(uint64_t offset, uint64_t count, uint64_t size) {
    CheckRange(offset, count, size);
    const uint64_t position = FB + offset;
    const uint64_t length = count * size;
    if (length == 0) return {};
    for (TWindow& window : FWindows) {
      if (position >= window.Start && position - window.Start + length <= window.Data.size()) {
        window.LastUse = ++FUses;
        ++window.Reads;
        return std::span<const uint8_t>(window.Data).subspan(position - window.Start, length);
      }
    }
    if (length > kLargestWindow) {
      Load(FLarge, position, length);
      return FLarge;
    }
    // The window used longest ago is replaced. Its Reads includes the read it was loaded for, so 1
    // means that nothing else hit it: its size then halves, down to 4 KiB, and otherwise doubles,
    // up to 256 KiB. A first load starts from 128 KiB with Reads at 2 and so takes 256 KiB.
    TWindow& window = FWindows[0].LastUse <= FWindows[1].LastUse ? FWindows[0] : FWindows[1];
    if (window.Reads <= 1)
      window.Size = std::max(kSmallestWindow, window.Size / 2);
    else
      window.Size = std::min(kLargestWindow, window.Size * 2);
    window.Start = position;
    window.LastUse = ++FUses;
    window.Reads = 1;
    // The window stops at the end of the file, and is never shorter than the read itself: a read
    // of 20000 bytes with Size at 4096 loads 20000.
    Load(window.Data, position, std::max(length, std::min(window.Size, FFileSize - position)));
    return std::span<const uint8_t>(window.Data).first(length);
  }

  // The count entries of size bytes at B + offset, counted by Hold; valid until the next Read.
  std::span<const uint8_t> ReadEntries(uint64_t offset, uint64_t count, uint64_t size, std::string_view ID) {
    CheckRange(offset, count, size);
    Hold(count, ID);
    return Read(offset, count, size);
  }

  // count little-endian values (uint16_t, uint32_t or float) at B + offset into list.
  template <class T>
  void ReadList(uint64_t offset, uint32_t count, std::vector<T>& list, std::string_view ID) {
    const auto bytes = ReadEntries(offset, count, sizeof(T), ID);
    list.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
      if constexpr (std::is_same_v<T, uint16_t>)
        list[i] = ReadU16(bytes, 2u * i);
      else if constexpr (std::is_same_v<T, uint32_t>)
        list[i] = ReadU32(bytes, 4u * i);
      else
        list[i] = ReadF32(bytes, 4u * i);
    }
  }

  // count records of size bytes one after another from B + offset into records, each filled
  // by readRecord from its bytes; a record may read what it points to.
  template <class TRecord, class TReadRecord>
  void ReadTable(uint32_t offset, uint32_t count, uint32_t size, std::vector<TRecord>& records, PumpCounter& pump,
                 std::string_view ID, TReadRecord readRecord) {
    // The whole table is checked at once, so a count that the file cannot hold fails before
    // anything is allocated. The vector is resized, not cleared: records left from an earlier read
    // keep their values, and readRecord has to set every field.
    CheckRange(offset, count, size);
    Hold(count, ID);
    records.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
      pump.Turn();
      readRecord(records[i], Read(uint64_t(offset) + uint64_t(i) * size, 1, size));
    }
  }

  // Counts entries that the mesh will hold before they are allocated. Data may be read more
  // than once (triangles sharing an index list, elements sharing vertex bytes), but a mesh
  // that holds more entries than its file has bytes is no mesh: it fails before its counts
  // can ask for gigabytes.
  void Hold(uint64_t entries, std::string_view ID) {
    // Compared before subtracting, so the unsigned rest cannot wrap. A file of 1000 bytes allows
    // 1000 entries in all: after 600 of them, a list of 500 fails because 400 are left. An entry
    // counts as one whatever its size.
    if (entries > FEntriesLeft) throw MeshError(ID, "its counts promise more data than the \".bin\" file holds");
    FEntriesLeft -= entries;
  }

 private:
  static constexpr uint64_t kLargestWindow = 256 * 1024;
  static constexpr uint64_t kSmallestWindow = 4 * 1024;
  struct TWindow {
    uint64_t Start = 0;
    Bytes Data;
    uint64_t LastUse = 0;
    uint64_t Size = kLargestWindow / 2;  // the first load doubles it
    uint64_t Reads = 2;                  // reads served since the last load
  };

  // Moves the stream, so no caller may rely on its position. The state is cleared first because an
  // earlier failure would block the seek; a short read or a failed seek shows in gcount and
  // becomes the read error.
  void Load(Bytes& into, uint64_t position, uint64_t length) {
    into.resize(length);
    FBin.clear();
    FBin.seekg(static_cast<std::streamoff>(position));
    FBin.read(reinterpret_cast<char*>(into.data()), static_cast<std::streamsize>(length));
    if (static_cast<uint64_t>(FBin.gcount()) != length) throw ReadError();
  }

  std::istream& FBin;
  uint64_t FB;
  uint64_t FFileSize = 0;
  uint64_t FEntriesLeft = 0;
  TWindow FWindows[2];
  uint64_t FUses = 0;
  Bytes FLarge;
};

// Copies the two fixed headers, the second found through the first. Counts and offsets are stored
// unchecked; the reader checks them when it reads the part they lead to.
void ReadHeaders(TMesh& mesh, TMeshReader& reader) {
  const auto h = reader.Read(0, 1, kMeshHeaderSize);
  mesh.Zeroes = ReadU32(h, 0);
  mesh.VertexDataOffset = ReadU32(h, 4);
  mesh.GeometryType = ReadU32(h, 8);
  mesh.BoundingBox.Min = Vector3At(h, 12);
  mesh.BoundingBox.Max = Vector3At(h, 24);
  mesh.BoundingSphere.Radius = ReadF32(h, 36);
  mesh.BoundingSphere.Center = Vector3At(h, 40);
  mesh.TrianglesCount = ReadU32(h, 52);
  mesh.TrianglesOffset = ReadU32(h, 56);
  mesh.ShaderNameLength = ReadU32(h, 60);
  mesh.ShaderNameOffset = ReadU32(h, 64);
  mesh.TechniqueNameLength = ReadU32(h, 68);
  mesh.TechniqueNameOffset = ReadU32(h, 72);
  mesh.FXShaderConstantOffsetsCount = ReadU32(h, 76);
  mesh.FXShaderConstantOffsetsOffset = ReadU32(h, 80);
  mesh.TechniqueIndex = ReadU8(h, 84);
  mesh.Zeroes2 = {ReadU8(h, 85), ReadU8(h, 86), ReadU8(h, 87)};
  mesh.AABTreeOffset = ReadU32(h, 88);
  mesh.Hidden = ReadU8(h, 92);
  mesh.CastShadow = ReadU8(h, 93);
  mesh.SortLevel = ReadU8(h, 94);
  mesh.GeometryPickable = ReadU8(h, 95);

  TVertexData& v = mesh.VertexData;
  const auto d = reader.Read(mesh.VertexDataOffset, 1, kVertexDataHeaderSize);
  v.VerticesCount = ReadU32(d, 0);
  v.VerticesSize = ReadU32(d, 4);
  v.VerticesOffset = ReadU32(d, 8);
  v.VertexElementsSize = ReadU32(d, 12);
  v.VertexElementsOffset = ReadU32(d, 16);
  v.BoneNumbersCount = ReadU32(d, 20);
  v.BoneNumbersOffset = ReadU32(d, 24);
}

// The bytes of one vertex that an element of this usage reads (0: the element is not decoded).
uint64_t DecodedBytes(uint8_t usage) {
  switch (usage) {
    case D3DDECLUSAGE_POSITION:
    case D3DDECLUSAGE_NORMAL:
    case D3DDECLUSAGE_TANGENT:
    case D3DDECLUSAGE_BINORMAL: return 12;
    case D3DDECLUSAGE_COLOR: return 4;
    case D3DDECLUSAGE_TEXCOORD: return 8;
    // BLENDWEIGHT and BLENDINDICES also end here: ReadVertices works out the bytes of the indices
    // itself and reads weights only together with them.
    default: return 0;
  }
}

void ReadVertexDeclaration(TVertexData& v, TVariant variant, TMeshReader& reader, Host& host,
                           std::string_view ID) {
  if (variant == TVariant::Records) {
    const uint32_t count = v.VertexElementsSize / kVertexElementSize;
    ReadVertexElements(reader.ReadEntries(v.VertexElementsOffset, count, kVertexElementSize, ID), v.VertexElements);
    return;
  }
  const auto text = reader.ReadEntries(v.VertexElementsOffset, v.VertexElementsSize, 1, ID);
  ParseVertexDeclaration(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), ' ', ':',
                         v.VertexElements, host);
  // From here on the size is that of the parsed elements in their binary form, as in the record
  // variants, no longer the length of the text.
  v.VertexElementsSize = static_cast<uint32_t>(kVertexElementSize * v.VertexElements.size());
}

// Decodes the elements 0 to n - 2 of the declaration from the vertex block, which is read once.
void ReadVertices(TVertexData& v, TVariant variant, TMeshReader& reader, PumpCounter& pump, std::string_view ID) {
  const std::span<const D3DVERTEXELEMENT9> elements(v.VertexElements);
  // The last element is left out as the end marker that closes a Direct3D 9 declaration. The test
  // also keeps size() - 1 from wrapping for an empty declaration; with one element or none nothing
  // is decoded.
  const size_t decoded = elements.size() >= 2 ? elements.size() - 1 : 0;
  const auto weight = std::find_if(elements.begin(), elements.begin() + static_cast<std::ptrdiff_t>(decoded),
                                   [](const D3DVERTEXELEMENT9& e) { return e.Usage == D3DDECLUSAGE_BLENDWEIGHT; });
  const bool hasWeight = weight != elements.begin() + static_cast<std::ptrdiff_t>(decoded);
  // Only the first weight element counts. Without one the offset is left as it was, and no weight
  // is read through it.
  if (hasWeight) v.BlendWeightOffset = weight->Offset;
  const uint64_t weightBytes = variant == TVariant::Records ? 8 : 2;

  // How far into the last vertex the decoded elements read, and how many lists they make.
  uint64_t reach = 0;
  uint64_t lists = 0;
  for (size_t e = 0; e < decoded; ++e) {
    const D3DVERTEXELEMENT9& element = elements[e];
    if (element.Usage == D3DDECLUSAGE_BLENDINDICES) {
      reach = std::max<uint64_t>(reach, element.Offset + (hasWeight ? 2u : 1u));
      if (hasWeight) reach = std::max<uint64_t>(reach, v.BlendWeightOffset + weightBytes);
      lists += hasWeight ? 2 : 1;
    } else if (const uint64_t bytes = DecodedBytes(element.Usage)) {
      // A position at 0, a normal at 12 and texture coordinates at 24 give a reach of 24 + 8 = 32.
      // The elements may stand in any order, so the furthest end is kept, not the last.
      reach = std::max<uint64_t>(reach, element.Offset + bytes);
      ++lists;
    }
  }
  if (lists == 0) return;
  // ReadMesh calls this only with at least one vertex, so count - 1 cannot wrap. The products
  // below are computed in 64 bits.
  const uint64_t count = v.VerticesCount;
  const uint64_t stride = v.VerticesSize;
  // The last vertex's data must lie in the file: (count - 1) × stride + reach bytes.
  reader.CheckRange(v.VerticesOffset, count - 1, stride);
  // The last vertex may end short of a full stride, hence its own check with reach. The check
  // before it has already bounded (count - 1) × stride, so this sum cannot wrap.
  reader.CheckRange(uint64_t(v.VerticesOffset) + (count - 1) * stride, 1, reach);
  // For 100 vertices with a position, a normal and one set of texture coordinates this counts 300
  // entries. A stride of 0 passes both range checks with any count, so the budget alone bounds the
  // lists then.
  reader.Hold(lists * count, ID);
  // No other Read may happen while the lists are filled, because block would no longer be valid.
  const auto block = reader.Read(v.VerticesOffset, 1, (count - 1) * stride + reach);

  const auto vectors = [&](uint16_t offset) {
    std::vector<TVector3> list(count);
    for (uint64_t i = 0; i < count; ++i) {
      pump.Turn();
      list[i] = Vector3At(block, i * stride + offset);
    }
    return list;
  };
  for (size_t e = 0; e < decoded; ++e) {
    const D3DVERTEXELEMENT9& element = elements[e];
    // Each position, normal and texture coordinate element adds a list of its own, so a vertex may
    // carry several sets. Tangents, binormals and colours have one list, which a later element of
    // the same usage overwrites.
    switch (element.Usage) {
      case D3DDECLUSAGE_POSITION: v.Vertices.push_back(vectors(element.Offset)); break;
      case D3DDECLUSAGE_NORMAL: v.Normals.push_back(vectors(element.Offset)); break;
      case D3DDECLUSAGE_TANGENT: v.Tangents = vectors(element.Offset); break;
      case D3DDECLUSAGE_BINORMAL: v.Binormals = vectors(element.Offset); break;
      case D3DDECLUSAGE_COLOR:
        v.VertexColors.resize(count);
        for (uint64_t i = 0; i < count; ++i) {
          pump.Turn();
          const uint64_t at = i * stride + element.Offset;
          v.VertexColors[i] = {ReadU8(block, at), ReadU8(block, at + 1), ReadU8(block, at + 2), ReadU8(block, at + 3)};
        }
        break;
      case D3DDECLUSAGE_TEXCOORD: {
        std::vector<TVector2>& list = v.TexCoords.emplace_back(count);
        for (uint64_t i = 0; i < count; ++i) {
          pump.Turn();
          const uint64_t at = i * stride + element.Offset;
          list[i].X = ReadF32(block, at);
          list[i].Y = ReadF32(block, at + 4);
        }
        break;
      }
      case D3DDECLUSAGE_BLENDINDICES:
        // The last BLENDINDICES element decides.
        v.BoneInfluences.assign(hasWeight ? 2 : 1, std::vector<TBoneInfluence>(count));
        for (uint64_t i = 0; i < count; ++i) {
          pump.Turn();
          const uint64_t at = i * stride + element.Offset;
          const uint64_t weightAt = i * stride + v.BlendWeightOffset;
          for (size_t k = 0; k < v.BoneInfluences.size(); ++k) {
            TBoneInfluence& influence = v.BoneInfluences[k][i];
            influence.Bone = ReadU8(block, at + k);
            if (!hasWeight) {
              // The only bone has the full weight, set in both forms because the writer takes the
              // byte for the text variant and the float for the others; 255 is written as 255 /
              // 255 = 1.
              influence.WeightFloat = 1.0f;
              influence.WeightByte = 255;
            } else if (variant == TVariant::Records) {
              influence.WeightFloat = ReadF32(block, weightAt + 4 * k);
            } else {
              influence.WeightByte = ReadU8(block, weightAt + k);
            }
          }
        }
        break;
      default: break;
    }
  }
}

void ReadTriangles(TMesh& mesh, TMeshReader& reader, PumpCounter& pump, std::string_view ID) {
  reader.ReadTable(mesh.TrianglesOffset, mesh.TrianglesCount, kTriangleSize, mesh.Triangles, pump, ID,
                   [&](TTriangle& triangle, std::span<const uint8_t> r) {
                     triangle.VCount = ReadU32(r, 0);
                     triangle.VOffset = ReadU32(r, 4);
                     triangle.Nrm = Vector3At(r, 8);
                     triangle.Dist = ReadF32(r, 20);
                     // Last, because it reads from the file and r may then point into replaced
                     // memory.
                     reader.ReadList(triangle.VOffset, triangle.VCount, triangle.V, ID);
                   });
}

std::string ReadText(TMeshReader& reader, uint32_t offset, uint32_t length, std::string_view ID) {
  const auto bytes = reader.ReadEntries(offset, length, 1, ID);
  return std::string(bytes.begin(), bytes.end());
}

// Follows a table of offsets to the constants, which may stand in any order. The fields of each
// Read are copied out before the next one: the head, then what its kind adds, then the name.
void ReadConstants(TMesh& mesh, const TMeshSource& source, TVariant variant, TMeshReader& reader,
                   PumpCounter& pump) {
  const uint32_t count = mesh.FXShaderConstantOffsetsCount;
  reader.ReadList(mesh.FXShaderConstantOffsetsOffset, count, mesh.FXShaderConstantOffsets, source.ID);
  mesh.FXShaderConstants.assign(count, {});
  for (uint32_t i = 0; i < count; ++i) {
    pump.Turn();
    TFXShaderConstant& c = mesh.FXShaderConstants[i];
    const uint64_t at = mesh.FXShaderConstantOffsets[i];
    const auto head = reader.Read(at, 1, kConstantHeadSize);
    c.Hash = ReadU32(head, 0);
    c.NameLength = ReadU32(head, 4);
    c.NameOffset = ReadU32(head, 8);
    if (c.Hash == kConstantFloat) {
      const auto more = reader.Read(at + kConstantHeadSize, 1, 8);
      c.BoolOrIntOrTextureOrFloatsCount = ReadU32(more, 0);
      c.FloatsOffset = ReadU32(more, 4);
      reader.ReadList(c.FloatsOffset, c.BoolOrIntOrTextureOrFloatsCount, c.Floats, source.ID);
    } else if (c.Hash == kConstantTexture || c.Hash == kConstantBool || c.Hash == kConstantInt) {
      c.BoolOrIntOrTextureOrFloatsCount = ReadU32(reader.Read(at + kConstantHeadSize, 1, 4), 0);
      if (c.Hash == kConstantTexture) {
        // The text variant counts its references from 1.
        const uint32_t index = c.BoolOrIntOrTextureOrFloatsCount - (variant == TVariant::Text ? 1u : 0u);
        if (index >= source.ReferenceNames.size()) throw ListIndexError(static_cast<int32_t>(index));
        const std::string_view reference = source.ReferenceNames[index];
        // Many constants may select one long reference, so each copy is charged to the budget; the
        // whole reference is counted, though only its instance part is kept.
        reader.Hold(reference.size(), source.ID);
        c.TextureName = std::string(InstanceNameOf(reference));
      }
    }
    c.Name = ReadText(reader, c.NameOffset, c.NameLength, source.ID);
  }
}

void ReadTree(TAABTree& tree, uint32_t treeOffset, TMeshReader& reader, PumpCounter& pump, std::string_view ID) {
  const auto h = reader.Read(treeOffset, 1, kTreeHeaderSize);
  tree.PolyIndicesCount = ReadU32(h, 0);
  tree.PolyIndicesOffset = ReadU32(h, 4);
  tree.NodesCount = ReadU32(h, 8);
  tree.NodesOffset = ReadU32(h, 12);
  reader.ReadList(tree.PolyIndicesOffset, tree.PolyIndicesCount, tree.PolyIndices, ID);
  reader.ReadTable(tree.NodesOffset, tree.NodesCount, kNodeSize, tree.Nodes, pump, ID,
                   [&](TNode& node, std::span<const uint8_t> r) {
                     node.Min = Vector3At(r, 0);
                     node.Max = Vector3At(r, 12);
                     node.ChildrenOffset = ReadU32(r, 24);
                     node.PolysOffset = ReadU32(r, 28);
                     // Reset because the table may still hold nodes of an earlier read. An offset
                     // of 0 would lead to the mesh header, so it can stand for "none"; children
                     // win when both offsets are set, and with neither the pair stays as reset
                     // here.
                     node.ChildrenOrPolys = {};
                     const uint32_t pairOffset = node.ChildrenOffset != 0 ? node.ChildrenOffset : node.PolysOffset;
                     if (pairOffset != 0) {
                       const auto pair = reader.Read(pairOffset, 1, kPairSize);
                       node.ChildrenOrPolys = {ReadU32(pair, 0), ReadU32(pair, 4)};
                     }
                   });
}

}  // namespace

// The headers come first because every later step takes its counts and offsets from them. Nothing
// is undone on failure: a mesh whose reading threw is filled in part and must not be written.
void ReadMesh(TMesh& mesh, const TMeshSource& source, Host& host) {
  TMeshReader reader(source);
  PumpCounter pump(&host);
  const TVariant variant = VariantOf(source.TypeHash);
  ReadHeaders(mesh, reader);
  TVertexData& v = mesh.VertexData;
  reader.ReadList(v.BoneNumbersOffset, v.BoneNumbersCount, v.BoneNumbers, source.ID);

  if (v.VerticesCount > 0) {
    if (variant == TVariant::Unknown)
      throw MeshError(source.ID, "its vertices cannot be read: the type hash " + HashText(source.TypeHash) +
                                     " names no known vertex layout");
    ReadVertexDeclaration(v, variant, reader, host, source.ID);
    // ReadVertices appends to some of these lists, so a mesh that is read again would otherwise
    // keep the old sets beside the new ones.
    v.Vertices.clear();
    v.Normals.clear();
    v.Tangents.clear();
    v.Binormals.clear();
    v.VertexColors.clear();
    v.TexCoords.clear();
    v.BoneInfluences.clear();
    ReadVertices(v, variant, reader, pump, source.ID);
  }
  ReadTriangles(mesh, reader, pump, source.ID);
  mesh.ShaderName = ReadText(reader, mesh.ShaderNameOffset, mesh.ShaderNameLength, source.ID);
  mesh.TechniqueName = ReadText(reader, mesh.TechniqueNameOffset, mesh.TechniqueNameLength, source.ID);
  // The writer tests the same count and the same tree offset, not the lists, so reading and
  // writing leave out the same parts.
  if (mesh.FXShaderConstantOffsetsCount > 0) ReadConstants(mesh, source, variant, reader, pump);
  if (mesh.AABTreeOffset > 0) ReadTree(mesh.AABTree, mesh.AABTreeOffset, reader, pump, source.ID);
}

// Has to pass before WriteMeshW3X, which uses the geometry type and the bone bytes as positions
// without a test. With 5 bone numbers the indexes 0 to 4 pass and 5 fails. Without vertices the
// influences are skipped, as the writer skips them too.
void CheckMeshOutput(const TMesh& mesh, std::string_view ID) {
  if (mesh.GeometryType >= GeometryTypeNames.size())
    throw MeshError(ID, "the geometry type " + std::to_string(mesh.GeometryType) + " has no name");
  if (mesh.VertexData.VerticesCount == 0) return;
  const size_t bones = mesh.VertexData.BoneNumbers.size();
  for (const auto& list : mesh.VertexData.BoneInfluences)
    for (const TBoneInfluence& influence : list)
      if (influence.Bone >= bones)
        throw MeshError(ID, "the bone index " + std::to_string(influence.Bone) + " is not below the " +
                                std::to_string(bones) + " bone numbers");
}

namespace {

void SetVector(TXmlElement& element, const TVector3& v) {
  element.WriteAttributeString("X", FloatToUTF8(v.X));
  element.WriteAttributeString("Y", FloatToUTF8(v.Y));
  element.WriteAttributeString("Z", FloatToUTF8(v.Z));
}

void AddVector(TXmlElement& parent, std::string name, const TVector3& v) { SetVector(parent.NodeNew(std::move(name)), v); }

float ByteToFloat(uint8_t value) { return static_cast<float>(value) / 255.0f; }

class TMeshWriter {
 public:
  TMeshWriter(const TMesh& mesh, uint32_t typeHash, TDeclarationStream& out, Host& host)
      : FMesh(mesh), FText(VariantOf(typeHash) == TVariant::Text), FOut(out), FPump(&host) {}

  void Write(std::string_view ID) {
    TXmlElement element("W3DMesh");
    element.WriteAttributeString("id", ID);
    if (FMesh.Hidden != 0) element.WriteAttributeBool("Hidden", true);
    if (FMesh.CastShadow != 0) element.WriteAttributeBool("CastShadow", true);
    element.WriteAttributeString("GeometryType", GeometryTypeNames[FMesh.GeometryType]);
    if (FMesh.SortLevel > 0) element.WriteAttributeInteger("SortLevel", FMesh.SortLevel);
    if (FMesh.GeometryPickable != 0) element.WriteAttributeBool("GeometryPickable", true);
    FOut.Open(element);

    TXmlElement box("BoundingBox");
    AddVector(box, "Min", FMesh.BoundingBox.Min);
    AddVector(box, "Max", FMesh.BoundingBox.Max);
    FOut.Write(box);
    TXmlElement sphere("BoundingSphere");
    sphere.WriteAttributeString("Radius", FloatToUTF8(FMesh.BoundingSphere.Radius));
    AddVector(sphere, "Center", FMesh.BoundingSphere.Center);
    FOut.Write(sphere);

    if (FMesh.VertexData.VerticesCount > 0) WriteVertexLists();
    WriteTriangles();
    WriteShader();
    if (FMesh.AABTreeOffset > 0) WriteTree();
    FOut.Close();
  }

 private:
  // A list element with one entry element per item, each set by setEntry; nothing when empty.
  template <class TItem, class TSetEntry>
  void WriteList(std::string listName, std::string entryName, const std::vector<TItem>& items, TSetEntry setEntry) {
    if (items.empty()) return;
    FPump.Turn();
    FOut.Open(TXmlElement(std::move(listName)));
    // One entry element serves the whole list, so setEntry has to set every attribute each time,
    // or a value of the item before could remain.
    TXmlElement entry(std::move(entryName));
    for (const TItem& item : items) {
      FPump.Turn();
      setEntry(entry, item);
      FOut.Write(entry);
    }
    FOut.Close();
  }

  void WriteVertexLists() {
    const TVertexData& v = FMesh.VertexData;
    for (const auto& list : v.Vertices) WriteList("Vertices", "V", list, SetVector);
    for (const auto& list : v.Normals) WriteList("Normals", "N", list, SetVector);
    WriteList("Tangents", "T", v.Tangents, SetVector);
    WriteList("Binormals", "B", v.Binormals, SetVector);
    WriteList("VertexColors", "C", v.VertexColors, [this](TXmlElement& entry, const TRGBAColor& c) {
      // The fields hold the bytes in file order: B, G, R, A for the record variants, R, G, B, A
      // for the text variant.
      entry.WriteAttributeString("R", FloatToUTF8(ByteToFloat(FText ? c.B : c.R)));
      entry.WriteAttributeString("G", FloatToUTF8(ByteToFloat(c.G)));
      entry.WriteAttributeString("B", FloatToUTF8(ByteToFloat(FText ? c.R : c.B)));
      entry.WriteAttributeString("A", FloatToUTF8(ByteToFloat(c.A)));
    });
    for (const auto& list : v.TexCoords)
      WriteList("TexCoords", "T", list, [](TXmlElement& entry, const TVector2& t) {
        entry.WriteAttributeString("X", FloatToUTF8(t.X));
        // Turns the vertical axis over: a stored 0.25 is written as 0.75.
        entry.WriteAttributeString("Y", FloatToUTF8(1.0f - t.Y));
      });
    for (const auto& list : v.BoneInfluences)
      WriteList("BoneInfluences", "I", list, [this, &v](TXmlElement& entry, const TBoneInfluence& influence) {
        // With bone numbers 0, 4 and 9, an influence with Bone 2 is written as bone 9.
        entry.WriteAttributeString("Bone", std::to_string(v.BoneNumbers[influence.Bone]));
        entry.WriteAttributeString("Weight",
                                   FloatToUTF8(FText ? ByteToFloat(influence.WeightByte) : influence.WeightFloat));
      });
  }

  void WriteTriangles() {
    FOut.Open(TXmlElement("Triangles"));
    TXmlElement t("T"), index("V"), normal("Nrm"), distance("Dist");
    for (const TTriangle& triangle : FMesh.Triangles) {
      FOut.Open(t);
      for (const uint32_t vertex : triangle.V) {
        FPump.Turn();
        index.SetValue(std::to_string(vertex));
        FOut.Write(index);
      }
      SetVector(normal, triangle.Nrm);
      FOut.Write(normal);
      distance.SetValue(FloatToUTF8(triangle.Dist));
      FOut.Write(distance);
      FOut.Close();
    }
    FOut.Close();
  }

  void WriteShader() {
    TXmlElement shader("FXShader");
    shader.WriteAttributeString("ShaderName", Cp1252ToUtf8(FMesh.ShaderName));
    if (!FMesh.TechniqueName.empty()) shader.WriteAttributeString("TechniqueName", Cp1252ToUtf8(FMesh.TechniqueName));
    if (FMesh.TechniqueIndex > 0) shader.WriteAttributeInteger("TechniqueIndex", FMesh.TechniqueIndex);
    // Without constants the element has no children and is written whole; otherwise it has to stay
    // open while the constants follow one at a time, and the two closes at the end match
    // "Constants" and the shader.
    if (FMesh.FXShaderConstantOffsetsCount == 0) {
      FOut.Write(shader);
      return;
    }
    FOut.Open(shader);
    FOut.Open(TXmlElement("Constants"));
    for (const TFXShaderConstant& c : FMesh.FXShaderConstants) {
      FPump.Turn();
      const char* type = c.Hash == kConstantFloat     ? "Float"
                         : c.Hash == kConstantTexture ? "Texture"
                         : c.Hash == kConstantBool    ? "Bool"
                         : c.Hash == kConstantInt     ? "Int"
                                                      : nullptr;
      // A constant of any other kind was read with its name, but is left out of the output without
      // an error.
      if (!type) continue;
      TXmlElement constant(type);
      constant.WriteAttributeString("Name", Cp1252ToUtf8(c.Name));
      if (c.Hash == kConstantFloat) {
        for (const float value : c.Floats) {
          FPump.Turn();
          WriteNodeValue(constant, "Value", FloatToUTF8(value));
        }
      } else if (c.Hash == kConstantTexture) {
        WriteNodeValue(constant, "Value", c.TextureName);
      } else if (c.Hash == kConstantBool) {
        constant.NodeNew("Value").SetValueAsBool(CardinalToBoolean(c.BoolOrIntOrTextureOrFloatsCount));
      } else {
        constant.NodeNew("Value").SetValueAsInt64(c.BoolOrIntOrTextureOrFloatsCount);
      }
      FOut.Write(constant);
    }
    FOut.Close();
    FOut.Close();
  }

  void WriteTree() {
    const TAABTree& tree = FMesh.AABTree;
    FOut.Open(TXmlElement("AABTree"));
    FOut.Open(TXmlElement("PolyIndices"));
    TXmlElement poly("P");
    for (const uint32_t index : tree.PolyIndices) {
      FPump.Turn();
      poly.SetValue(std::to_string(index));
      FOut.Write(poly);
    }
    FOut.Close();
    TXmlElement node("Node"), min("Min"), max("Max"), children("Children"), polys("Polys");
    for (const TNode& n : tree.Nodes) {
      FPump.Turn();
      FOut.Open(node);
      SetVector(min, n.Min);
      FOut.Write(min);
      SetVector(max, n.Max);
      FOut.Write(max);
      // The same order of tests as in ReadTree, so the pair is named after the offset it was read
      // from: front and back for children, begin and count for polys. A node with neither offset
      // gets only its two corners.
      if (n.ChildrenOffset != 0) {
        children.WriteAttributeString("Front", std::to_string(n.ChildrenOrPolys.FrontOrBegin));
        children.WriteAttributeString("Back", std::to_string(n.ChildrenOrPolys.BackOrCount));
        FOut.Write(children);
      } else if (n.PolysOffset != 0) {
        polys.WriteAttributeString("Begin", std::to_string(n.ChildrenOrPolys.FrontOrBegin));
        polys.WriteAttributeString("Count", std::to_string(n.ChildrenOrPolys.BackOrCount));
        FOut.Write(polys);
      }
      FOut.Close();
    }
    FOut.Close();
  }

  const TMesh& FMesh;
  const bool FText;
  TDeclarationStream& FOut;
  PumpCounter FPump;
};

}  // namespace

// The type hash must be the one the mesh was read with: it decides whether the byte or the float
// weight is written, and in a mesh with blend weights only one of the two was filled in.
void WriteMeshW3X(const TMesh& mesh, uint32_t typeHash, std::string_view ID, TDeclarationStream& out, Host& host) {
  TMeshWriter(mesh, typeHash, out, host).Write(ID);
}

}  // namespace velquin
