/*
 * Fetches a file embedded in an asset's instance data by reading its short header and then seeking
 * to the offset given there.
 */
#include "BlobHeader.h"

#include "BaseAsset.h"
#include "Errors.h"

namespace velquin {

TBlobHeader TBlobHeader::Read(std::istream& source, bool withAptID) {
  const Bytes header = ReadStreamBytes(source, withAptID ? 16 : 12);
  TBlobHeader result;
  result.BlobOffset = ReadU32(header, 4);
  result.BlobSize = ReadU32(header, 8);
  if (withAptID) result.AptID = ReadU32(header, 12);
  return result;
}

Bytes ReadBlob(std::istream& source, std::streamoff base, uint32_t offset, uint32_t size) {
  source.seekg(base + static_cast<std::streamoff>(offset));
  // An empty blob reads nothing, wherever its offset points.
  if (size == 0) return {};
  return ReadStreamBytes(source, size);
}

TEmbeddedBlob ReadEmbeddedBlob(std::istream& source, bool withAptID) {
  // Taken before the header is read, because the offset counts from here: a header at 100 with
  // offset 16 puts the blob at 116.
  const std::streamoff start = source.tellg();
  if (start < 0) throw ReadError();
  TEmbeddedBlob result;
  result.Header = TBlobHeader::Read(source, withAptID);
  result.Blob = ReadBlob(source, start, result.Header.BlobOffset, result.Header.BlobSize);
  return result;
}

}  // namespace velquin
