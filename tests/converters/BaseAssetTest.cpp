/*
 * Checks the text form of floats, stream copying, the XML writers and the reading of an asset's
 * instance data against results written out by hand or computed a second way. Small builders feed
 * the tests: Floats packs values into bytes for the vector writers, Pattern makes bulk data for
 * CopyStream, and Entry makes the manifest entry from which TBaseAsset learns how much to read.
 * RecordingBuffer and Saved sit on the output side and expose what was written. Stream positions
 * matter, so several tests seek before the call.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <locale>
#include <sstream>

#include "BaseAsset.h"
#include "Errors.h"

namespace velquin {
namespace {

struct FloatCase {
  float Value;
  const char* Text;
};

class FloatText : public ::testing::TestWithParam<FloatCase> {};

TEST_P(FloatText, MatchesTable) { EXPECT_EQ(FloatToUTF8(GetParam().Value), GetParam().Text); }

// Below 1E8 a row keeps at most eight significant digits and is then shown with six decimals:
// 1234567.125 becomes 1234567.1, then 1234567.100000. From 1E8 up the eight digits go into
// exponent form: -15000000000 is stored as -15000000512, so its 1.5000000512 rounds to 1.5000001.
// A negative value that rounds to zero loses its sign.
INSTANTIATE_TEST_SUITE_P(
    Table, FloatText,
    ::testing::Values(FloatCase{1.0f, "1.000000"}, FloatCase{0.1f, "0.100000"}, FloatCase{-2.5f, "-2.500000"},
                      FloatCase{0.05f, "0.050000"}, FloatCase{3.14159265f, "3.141593"},
                      FloatCase{12345.678f, "12345.678000"}, FloatCase{1234567.125f, "1234567.100000"},
                      FloatCase{1048576.25f, "1048576.300000"}, FloatCase{16777216.0f, "16777216.000000"},
                      FloatCase{0.000001f, "0.000001"}, FloatCase{0.0000015f, "0.000002"},
                      FloatCase{0.0000001f, "0.000000"}, FloatCase{-0.0000004f, "0.000000"},
                      FloatCase{-0.0000006f, "-0.000001"}, FloatCase{100000000.0f, "1E8"},
                      FloatCase{123456789.0f, "1.2345679E8"}, FloatCase{3000000000.0f, "3E9"},
                      FloatCase{-15000000000.0f, "-1.5000001E10"},
                      // Beyond the table: signs of zero, the special values, carries and extremes.
                      FloatCase{0.0f, "0.000000"}, FloatCase{-0.0f, "0.000000"},
                      FloatCase{std::numeric_limits<float>::quiet_NaN(), "NAN"},
                      FloatCase{std::numeric_limits<float>::infinity(), "INF"},
                      FloatCase{-std::numeric_limits<float>::infinity(), "-INF"},
                      FloatCase{99999999.0f, "1E8"},  // stored as 100000000
                      FloatCase{9.9999995f, "9.999999"}, FloatCase{0.9999999f, "1.000000"},
                      FloatCase{std::numeric_limits<float>::max(), "3.4028235E38"},
                      FloatCase{std::numeric_limits<float>::denorm_min(), "0.000000"}),
    [](const auto& c) { return "Row" + std::to_string(c.index); });

// Any locale whose decimal separator is a comma and which groups thousands.
struct CommaNumbers : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  // The character's numeric value 3 is the group size, so a stream under this locale would print
  // 1234567 as 1.234.567.
  std::string do_grouping() const override { return "\3"; }
};

// The integer rounding below 1E7 against the decimal expansion: a spread over every binade of
// both signs, and the floats around the halves of the last kept digit, where the two roundings
// (to 18 digits, then at the cut) decide.
TEST(FloatToUTF8, IntegerRoundingMatchesTheDecimalExpansion) {
  // A failed ASSERT inside the lambda leaves only the lambda, so the loops go on and report
  // further mismatches.
  const auto check = [](float v) {
    ASSERT_EQ(FloatToUTF8(v), FloatToUTF8ByDecimalExpansion(v)) << std::hexfloat << v;
    ASSERT_EQ(FloatToUTF8(-v), FloatToUTF8ByDecimalExpansion(-v)) << std::hexfloat << -v;
  };
  // Bit patterns of positive floats rise with their value, and 0x4B189680 is 1E7, so this walks
  // from zero up to 1E7. With 2^23 patterns to a binade, the step of 4099 takes about 2046 samples
  // from each full one.
  for (uint32_t bits = 0; bits < 0x4B189681u; bits += 4099) check(std::bit_cast<float>(bits));
  for (int digits = 0; digits <= 7; ++digits) {  // before the decimal point
    // Eight significant digits or six decimals, whichever ends first: with 7 digits before the
    // point 1 decimal is left, with 2 or fewer all 6.
    const int decimals = std::min(6, 8 - digits);
    const double unit = std::pow(10.0, -decimals);
    for (int i = 0; i < 4000; ++i) {
      // For digits = 7 the unit is 0.1, so i = 0 gives 1000000.05 and i = 1 gives 1000791.95, each
      // halfway between two printable values.
      const double half = ((digits == 0 ? 0 : std::pow(10.0, digits - 1)) + i * 7919.0 * unit) + unit / 2;
      const float f = static_cast<float>(half);
      // The cast seldom hits the half exactly, so the neighbours on both sides are tried as well.
      for (const float v : {std::nextafter(f, 0.0f), f, std::nextafter(f, 1e9f)}) check(v);
    }
  }
  for (const float v : {1e-7f, 4.9999997e-7f, 5e-7f, 5.0000006e-7f, 1.5e-6f, 9999999.0f, 9999999.5f})
    check(v);
}

TEST(FloatToUTF8, IgnoresTheUsersNumberFormat) {
  // The locale takes ownership of the facet, so nothing here deletes it.
  const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaNumbers));
  // Copied into a string because a later setlocale call may overwrite the text behind the returned
  // pointer.
  const std::string previousC = std::setlocale(LC_NUMERIC, nullptr);
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // where installed
  const std::string text = FloatToUTF8(1234567.125f);
  // Both settings go back before the check, so that its message and the tests that follow use the
  // previous number format.
  std::setlocale(LC_NUMERIC, previousC.c_str());
  std::locale::global(previous);
  EXPECT_EQ(text, "1234567.100000");
}

TEST(SharedRoutines, SwapEndianAndCardinalToBoolean) {
  EXPECT_EQ(SwapEndian32(0x11223344u), 0x44332211u);
  EXPECT_EQ(SwapEndian32(0x000000FFu), 0xFF000000u);
  EXPECT_TRUE(CardinalToBoolean(0x80000000u));
  EXPECT_FALSE(CardinalToBoolean(0));
}

// A destination that keeps the size of every write it receives.
class RecordingBuffer : public std::streambuf {
 public:
  std::vector<std::streamsize> Writes;
  std::string Bytes;

 protected:
  // ostream::write arrives here with its full count, so one entry in Writes stands for one write
  // call. Returning less than n would make the stream set badbit.
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    Writes.push_back(n);
    Bytes.append(s, static_cast<size_t>(n));
    return n;
  }
  int_type overflow(int_type) override { return traits_type::eof(); }  // single characters: not used
};

std::string Pattern(size_t size) {
  std::string s(size, '\0');
  // Bits 13 to 20 of the product become the byte: index 0 gives 0 and index 1 gives 187, the same
  // on each run.
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 2654435761u) >> 13);
  return s;
}

TEST(CopyStream, CopiesInChunksOf16MiB) {
  const std::string data = Pattern(40000000);
  std::istringstream source(data);
  RecordingBuffer buffer;
  std::ostream destination(&buffer);
  EXPECT_EQ(CopyStream(destination, source, 40000000), 40000000);
  // Two full chunks make 33554432 bytes, which leaves 6445568 for the last.
  EXPECT_EQ(buffer.Writes, (std::vector<std::streamsize>{16777216, 16777216, 6445568}));
  // Compared inside EXPECT_TRUE so that a mismatch does not print two strings of 40 million bytes.
  EXPECT_TRUE(buffer.Bytes == data);
}

TEST(CopyStream, CountZeroCopiesWholeSourceFromFirstByte) {
  std::istringstream source("0123456789");
  // Seeking to 7 first proves that a count of zero rewinds: without that only 3 bytes would be
  // copied.
  source.seekg(7);
  // Opened at the end, since writing would otherwise start at position 0 and overwrite "ab".
  std::ostringstream destination("ab", std::ios::ate);
  EXPECT_EQ(CopyStream(destination, source, 0), 10);
  EXPECT_EQ(destination.str(), "ab0123456789");

  std::istringstream empty("");
  std::ostringstream nothing;
  EXPECT_EQ(CopyStream(nothing, empty, 0), 0);
  EXPECT_EQ(nothing.str(), "");
}

TEST(CopyStream, CopiesFromCurrentPositionAndAdvancesBoth) {
  std::istringstream source("0123456789");
  source.seekg(3);
  std::ostringstream destination;
  EXPECT_EQ(CopyStream(destination, source, 4), 4);
  EXPECT_EQ(destination.str(), "3456");
  EXPECT_EQ(source.tellg(), 7);
}

TEST(CopyStream, ShortSourceAndFailingDestinationFail) {
  std::istringstream shortSource("0123");
  std::ostringstream destination;
  // EXPECT_THROW looks at the type alone, so the inner catch checks the message and throws the
  // error on.
  EXPECT_THROW(
      {
        try {
          CopyStream(destination, shortSource, 5);
        } catch (const Error& e) {
          EXPECT_STREQ(e.what(), "Stream read error");
          throw;
        }
      },
      Error);

  // Holds all 4 requested bytes, so the failure can come only from the writing side.
  std::istringstream source("0123");
  std::ostream broken(nullptr);  // takes nothing
  EXPECT_THROW(
      {
        try {
          CopyStream(broken, source, 4);
        } catch (const Error& e) {
          EXPECT_STREQ(e.what(), "Stream write error");
          throw;
        }
      },
      Error);
}

// Packs the bit pattern of each float as one 32-bit value, so the float at index i starts at byte
// 4 * i.
Bytes Floats(std::initializer_list<float> values) {
  Bytes data;
  for (float v : values) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    AppendU32(data, bits);
  }
  return data;
}

std::string Saved(const TDeclarationDocument& document) {
  // The element lines only, without the declaration line and the root's tags.
  const std::string text = document.SaveToString();
  // The search for the line end starts at the root's tag because the declaration line has one of
  // its own; adding 3 steps over the bracket and the line break.
  const size_t first = text.find(">\r\n", text.find("<AssetDeclaration")) + 3;
  return text.substr(first, text.rfind("</AssetDeclaration>") - first);
}

TEST(XmlWriters, VectorsAndNodeValues) {
  const Bytes data = Floats({9.0f, 1.0f, 2.0f, 3.0f, -0.5f});
  TDeclarationDocument document;
  TXmlElement& root = document.Root();
  // The offset counts bytes: 4 skips the leading 9.0 and makes 1.0 the X value.
  WriteVector3(root, "Translation", data, 4);
  WriteVector4(root, "Rotation", data, 4);
  WriteNodeValue(root, "Name", "a&b");
  WriteNodeValue(root, "Empty", "");
  EXPECT_EQ(Saved(document),
            "\t<Translation X=\"1.000000\" Y=\"2.000000\" Z=\"3.000000\"/>\r\n"
            "\t<Rotation X=\"1.000000\" Y=\"2.000000\" Z=\"3.000000\" W=\"-0.500000\"/>\r\n"
            "\t<Name>a&amp;b</Name>\r\n"
            "\t<Empty/>\r\n");
}

// The data has 12 bytes. Four floats need 16, and three floats from offset 4 also end at 16, so
// both calls must fail, and the range has to be checked before the element is added.
TEST(XmlWriters, VectorOutsideDataFailsWithoutAddingAnElement) {
  const Bytes data = Floats({1.0f, 2.0f, 3.0f});
  TDeclarationDocument document;
  EXPECT_THROW(WriteVector4(document.Root(), "Rotation", data, 0), Error);
  EXPECT_THROW(WriteVector3(document.Root(), "Translation", data, 4), Error);
  EXPECT_EQ(document.Root().ContentCount(), 0u);
}

// Fills just the two fields these tests depend on: the type hash at byte 8 and the instance data
// size at byte 32.
TManifestAsset Entry(uint32_t typeHash, uint32_t instanceDataSize) {
  TManifestAsset asset(7);
  WriteU32(asset.Data(), 8, typeHash);
  WriteU32(asset.Data(), 32, instanceDataSize);
  return asset;
}

TEST(BaseAsset, TakesIdTypeHashOwnNamesAndInstanceData) {
  std::istringstream source("xxABCDEFyy");
  source.seekg(2);
  TReferenceNames names = {"W3DMesh:a", "W3DMesh:a"};
  const TBaseAsset asset("tank", source, Entry(0xCAFEBABE, 6), names);
  // Clearing the caller's list shows that the asset keeps names of its own, duplicates included.
  names.clear();
  EXPECT_EQ(asset.ID(), "tank");
  EXPECT_EQ(asset.TypeHash(), 0xCAFEBABEu);
  EXPECT_EQ(asset.ReferenceNames(), (TReferenceNames{"W3DMesh:a", "W3DMesh:a"}));
  EXPECT_EQ(asset.Data(), (Bytes{'A', 'B', 'C', 'D', 'E', 'F'}));
  EXPECT_EQ(source.tellg(), 8);
}

TEST(BaseAsset, ShortSourceFailsWithReadError) {
  // After the seek 8 bytes remain, so 9 is one too many; the largest 32-bit size must end in the
  // same read error.
  for (const uint32_t size : {9u, 0xFFFFFFFFu}) {
    std::istringstream source("xxABCDEFyy");
    source.seekg(2);
    try {
      TBaseAsset asset("t", source, Entry(0, size), {});
      FAIL() << size;
    } catch (const Error& e) {
      EXPECT_EQ(e.ClassName(), "EReadError");
    }
  }
}

}  // namespace
}  // namespace velquin
