#include "BaseAsset.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>

#include "Errors.h"

namespace velquin {

TBaseAsset::TBaseAsset(std::string ID, std::istream& Source, const TManifestAsset& ManifestAsset,
                       const TReferenceNames& ReferenceNames)
    : FID(std::move(ID)),
      FTypeHash(ManifestAsset.TypeHash()),
      FReferenceNames(ReferenceNames),
      FData(ReadStreamBytes(Source, ManifestAsset.InstanceDataSize())) {}

namespace {

// A broken size must fail as a short read, not as an allocation of gigabytes; small reads
// skip the seeks, which would throw away the stream's buffer.
void CheckStreamHolds(std::istream& source, uint64_t count) {
  constexpr uint64_t kCheckedSize = 1024 * 1024;
  if (count <= kCheckedSize) return;
  const std::streamoff position = source.tellg();
  if (position < 0) return;  // the read fails
  source.seekg(0, std::ios::end);
  const std::streamoff end = source.tellg();
  source.seekg(position);
  if (end < position || static_cast<uint64_t>(end - position) < count) throw ReadError();
}

void ReadExactly(std::istream& source, uint8_t* out, uint64_t count) {
  source.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(count));
  if (static_cast<uint64_t>(source.gcount()) != count) throw ReadError();
}

}  // namespace

Bytes ReadStreamBytes(std::istream& source, uint64_t count) {
  CheckStreamHolds(source, count);
  Bytes data(count);
  ReadExactly(source, data.data(), count);
  return data;
}

std::unique_ptr<uint8_t[]> ReadStreamBuffer(std::istream& source, uint64_t count) {
  CheckStreamHolds(source, count);
  auto data = std::make_unique_for_overwrite<uint8_t[]>(count);
  ReadExactly(source, data.get(), count);
  return data;
}

namespace {

// The text of a value below 10^7 from exact integer arithmetic: the value scaled to the
// decimals kept (6, or fewer so that at most 8 digits remain) and rounded half away from zero,
// which is what the digit rounding below gives, at a fraction of its cost (meshes write
// millions of numbers). Writes the text into buffer and gives its end; gives nullptr for the
// rest, and where a fraction just below one half could round differently there, after its
// rounding to 18 significant digits.
char* SmallFloatToUTF8(float value, char* buffer) {
  const float magnitude = std::fabs(value);
  if (!(magnitude < 1e7f)) return nullptr;
  uint32_t bits;
  std::memcpy(&bits, &magnitude, sizeof bits);
  const uint32_t biased = bits >> 23;
  const uint64_t mantissa = (bits & 0x7FFFFFu) | (biased != 0 ? 0x800000u : 0u);
  const int exponent2 = biased != 0 ? static_cast<int>(biased) - 150 : -149;  // magnitude = mantissa × 2^exponent2

  static constexpr uint64_t kPowers[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
  const auto integer = static_cast<uint32_t>(magnitude);
  const int decimals = integer >= 1000000 ? 1
                       : integer >= 100000 ? 2
                       : integer >= 10000  ? 3
                       : integer >= 1000   ? 4
                       : integer >= 100    ? 5
                                           : 6;
  const uint64_t scaled = mantissa * kPowers[decimals];  // below 2^44
  uint64_t rounded = 0;
  if (exponent2 >= 0) {
    rounded = scaled << exponent2;
  } else if (const int shift = -exponent2; shift < 64) {
    rounded = scaled >> shift;
    const uint64_t rest = scaled & ((uint64_t(1) << shift) - 1);
    const uint64_t half = uint64_t(1) << (shift - 1);
    if (rest >= half)
      ++rounded;
    else if (shift > 33 && half - rest < (uint64_t(1) << (shift - 33)))
      return nullptr;
  }
  char* end = buffer;
  if (rounded == 0) return std::copy_n("0.000000", 8, end);
  // The digits of the scaled value, with the point set before its last `decimals` digits.
  char digits[24];
  const auto digitsEnd = std::to_chars(digits, digits + sizeof digits, rounded).ptr;
  const auto count = static_cast<int>(digitsEnd - digits);
  if (value < 0) *end++ = '-';
  if (count <= decimals) {
    *end++ = '0';
    *end++ = '.';
    for (int i = count; i < decimals; ++i) *end++ = '0';
    end = std::copy(digits, digitsEnd, end);
  } else {
    end = std::copy(digits, digitsEnd - decimals, end);
    *end++ = '.';
    end = std::copy(digitsEnd - decimals, digitsEnd, end);
  }
  for (int i = decimals; i < 6; ++i) *end++ = '0';
  return end;
}

}  // namespace

std::string FloatToUTF8(float value) {
  char small[32];
  if (std::isfinite(value) && value != 0)
    if (const char* end = SmallFloatToUTF8(value, small)) return std::string(small, static_cast<size_t>(end - small));
  return FloatToUTF8ByDecimalExpansion(value);
}

std::string FloatToUTF8ByDecimalExpansion(float value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  constexpr std::string_view kZero = "0.000000";
  if (value == 0) return std::string(kZero);

  // The exact magnitude rounded to 18 significant digits: "d.ddddddddddddddddde-XX".
  char buffer[40];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(static_cast<double>(value)),
                                    std::chars_format::scientific, 17);
  const std::string_view text(buffer, static_cast<size_t>(result.ptr - buffer));
  const size_t e = text.find('e');
  std::string digits;
  digits += text[0];
  digits.append(text.substr(2, e - 2));
  int exponent = 0;  // magnitude = 0.d1d2... x 10^exponent
  const std::string_view expText = text.substr(e + (text[e + 1] == '+' ? 2 : 1));
  std::from_chars(expText.data(), expText.data() + expText.size(), exponent);
  exponent += 1;

  // Keep the digits up to the sixth decimal, but never more than eight.
  const int cut = std::min(exponent + 6, 8);
  if (cut < 0) return std::string(kZero);
  const bool roundUp = digits[static_cast<size_t>(cut)] >= '5';
  digits.resize(static_cast<size_t>(cut));
  if (roundUp) {
    int i = cut - 1;
    while (i >= 0 && digits[static_cast<size_t>(i)] == '9') digits[static_cast<size_t>(i--)] = '0';
    if (i >= 0) {
      ++digits[static_cast<size_t>(i)];
    } else {
      digits.assign(1, '1');
      ++exponent;
    }
  }
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  if (digits.empty()) return std::string(kZero);

  std::string out = value < 0 ? "-" : "";
  if (exponent > 8) {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out.append(digits, 1);
    }
    out += 'E';
    out += std::to_string(exponent - 1);
    return out;
  }
  const auto digitAt = [&](int index) {
    return index >= 0 && index < static_cast<int>(digits.size()) ? digits[static_cast<size_t>(index)] : '0';
  };
  if (exponent <= 0) out += '0';
  for (int i = 0; i < exponent; ++i) out += digitAt(i);
  out += '.';
  for (int i = 0; i < 6; ++i) out += digitAt(exponent + i);
  return out;
}

int64_t CopyStream(std::ostream& destination, std::istream& source, int64_t count) {
  if (count == 0) {
    source.seekg(0, std::ios::end);
    const std::streamoff size = source.tellg();
    if (size < 0) throw ReadError();
    source.seekg(0);
    count = size;
  }
  const int64_t bufferSize = std::min(count, kCopyStreamChunk);
  const auto buffer = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(std::max<int64_t>(bufferSize, 1)));
  for (int64_t remaining = count; remaining > 0;) {
    const auto n = static_cast<std::streamsize>(std::min(remaining, bufferSize));
    source.read(buffer.get(), n);
    if (source.gcount() != n) throw ReadError();
    destination.write(buffer.get(), n);
    if (!destination) throw WriteError();
    remaining -= n;
  }
  return count;
}

namespace {

void WriteVector(TXmlElement& node, std::string name, std::span<const uint8_t> data, uint64_t offset,
                 int componentCount) {
  static constexpr const char* kNames[] = {"X", "Y", "Z", "W"};
  CheckBounds(data, offset, 4u * componentCount);
  TXmlElement& element = node.NodeNew(std::move(name));
  for (int i = 0; i < componentCount; ++i)
    element.WriteAttributeString(kNames[i], FloatToUTF8(ReadF32(data, offset + 4u * i)));
}

}  // namespace

void WriteVector3(TXmlElement& node, std::string name, std::span<const uint8_t> data, uint64_t offset) {
  WriteVector(node, std::move(name), data, offset, 3);
}

void WriteVector4(TXmlElement& node, std::string name, std::span<const uint8_t> data, uint64_t offset) {
  WriteVector(node, std::move(name), data, offset, 4);
}

void WriteNodeValue(TXmlElement& node, std::string name, std::string_view value) {
  node.NodeNew(std::move(name)).SetValue(value);
}

}  // namespace velquin
