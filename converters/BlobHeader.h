#pragma once
// The small header in front of a file embedded in an asset's instance data ("Texture" and the
// four APT types): 4 bytes we do not read, the blob's offset (from the first instance byte) and
// size, and for "AptGeometryData" the APT identifier.

#include <cstdint>
#include <istream>

#include "ByteReader.h"

namespace velquin {

struct TBlobHeader {
  uint32_t BlobOffset = 0;
  uint32_t BlobSize = 0;
  uint32_t AptID = 0;  // "AptGeometryData" only

  // Reads the header at source's position; source is left right after it. A source too short
  // for the header fails with "Stream read error".
  static TBlobHeader Read(std::istream& source, bool withAptID);
};

// Moves source to base + offset and reads size bytes (none for a size of 0); source is left
// after them. A blob that reaches past the end of the source fails with "Stream read error"
// before anything is allocated for it.
Bytes ReadBlob(std::istream& source, std::streamoff base, uint32_t offset, uint32_t size);

// The header at source's position and the blob it points to, as the texture and APT converters
// read them; source is left after the blob.
struct TEmbeddedBlob {
  TBlobHeader Header;
  Bytes Blob;
};
TEmbeddedBlob ReadEmbeddedBlob(std::istream& source, bool withAptID);

}  // namespace velquin
