/*
 * Builds string hash tables as raw bytes, loads them through TStringHashTable and compares the XML
 * that SaveXML writes, or the error thrown. The manifest entry supplies the type hash and the data
 * size; the type hash picks one of two layouts, with or without a kind field ahead of the count.
 * Convert does the whole trip for most tests: stream, constructor, document, string. The broken
 * cases change single sizes or offsets in otherwise sound data, so that each one meets one
 * particular bounds check.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "Errors.h"
#include "HeadlessHost.h"
#include "ExpectedDeclaration.h"
#include "StreamBuilder.h"
#include "StringHashTable.h"
#include "StringHashTableInstance.h"

namespace velquin {
namespace {

using test::PutBytes;
using test::PutU32;

using test::Declaration;

constexpr uint32_t kPlainTypeHash = 0x12345678;

// The constants are field numbers and every field takes four bytes, so four times the number is
// the byte offset. Only the two fields these tests depend on are set.
TManifestAsset Entry(uint32_t typeHash, uint32_t instanceDataSize) {
  TManifestAsset entry(7);
  WriteU32(entry.Data(), 4u * kTypeHash, typeHash);
  WriteU32(entry.Data(), 4u * kInstanceDataSize, instanceDataSize);
  return entry;
}

using Text = test::StringHashEntry;
// Arguments are whether the layout has a kind, the kind, the entries and the text bytes. An entry
// gives its hash, the length of its text and where the text starts within those bytes.
constexpr auto Table = test::StringHashTableInstance;

// The size given is the length of the data itself, so shortened data still loads in full and fails
// in the table's own checks, not as a stream read error.
std::string Convert(uint32_t typeHash, const Bytes& data, test::HeadlessHost& host) {
  std::istringstream source(std::string(data.begin(), data.end()), std::ios::binary);
  const TStringHashTable table("tbl", source, Entry(typeHash, static_cast<uint32_t>(data.size())));
  TDeclarationDocument document;
  table.SaveXML(document, host);
  return document.SaveToString();
}

std::string Convert(uint32_t typeHash, const Bytes& data) {
  test::HeadlessHost host;
  return Convert(typeHash, data, host);
}

TEST(StringHashTable, KindLayoutWritesTheKindAndEveryEntryInTableOrder) {
  // Hashes at both ends of the range, an empty text, the escapes, 8-bit characters, and two
  // entries sharing one text.
  const std::string texts = "Hello\"&<>\xE9\x80" "dup";
  // {0x80000000, 6, 5} takes the six bytes after "Hello", and both {7, 3, 11} entries take "dup".
  // The literal above is split before "dup" because the d would otherwise be read as another digit
  // of \x80.
  const Bytes data = Table(true, 2,
                           {{0xFFFFFFFF, 5, 0}, {0, 0, 0}, {0x80000000, 6, 5}, {7, 3, 11}, {7, 3, 11}}, texts);
  test::HeadlessHost host;
  // The texts are read as Windows-1252 and written as UTF-8: byte E9 becomes C3 A9, and byte 80,
  // the euro sign, becomes E2 82 AC. Equal entries are not merged, and hashes print as unsigned
  // numbers.
  EXPECT_EQ(Convert(kStringHashBinTypeHash, data, host),
            Declaration(
                "\r\n"
                "\t<StringHashTable id=\"tbl\" StringHashBin=\"POID\">\r\n"
                "\t\t<StringAndHash Hash=\"4294967295\" Text=\"Hello\"/>\r\n"
                "\t\t<StringAndHash Hash=\"0\" Text=\"\"/>\r\n"
                "\t\t<StringAndHash Hash=\"2147483648\" Text=\"&quot;&amp;&lt;&gt;\xC3\xA9\xE2\x82\xAC\"/>\r\n"
                "\t\t<StringAndHash Hash=\"7\" Text=\"dup\"/>\r\n"
                "\t\t<StringAndHash Hash=\"7\" Text=\"dup\"/>\r\n"
                "\t</StringHashTable>\r\n"));
  // One turn for the host per entry, repeated ones included.
  EXPECT_EQ(host.PumpCount, 5);
}

TEST(StringHashTable, OtherLayoutReadsCountAtFourAndTableAtEight) {
  // Read through the kind layout, this data would give a count of 12 and a table at 42.
  const Bytes data = Table(false, 0, {{42, 2, 0}}, "ok");
  // Here the count 1 is at 4, the table offset 12 at 8 and the first hash, 42, at 12. The kind
  // layout has its fields four bytes later, taking the count from 8 and the offset from 12, so a
  // wrong choice of layout cannot pass unseen.
  EXPECT_EQ(Convert(kPlainTypeHash, data),
            Declaration(
                "\r\n"
                "\t<StringHashTable id=\"tbl\">\r\n"
                "\t\t<StringAndHash Hash=\"42\" Text=\"ok\"/>\r\n"
                "\t</StringHashTable>\r\n"));
}

// Kinds 0 to 3 have names. Any other value is written as an unsigned decimal: 4 is the first
// without a name, and 0xFFFFFFFF must not come out as -1.
TEST(StringHashTable, KindNamesAndNumbersOutsideTheTable) {
  const std::pair<uint32_t, const char*> cases[] = {
      {0, "TYPEID"}, {1, "INSTANCEID"}, {2, "POID"}, {3, "STRINGHASH"}, {4, "4"}, {0xFFFFFFFF, "4294967295"}};
  for (const auto& [kind, text] : cases) {
    EXPECT_EQ(Convert(kStringHashBinTypeHash, Table(true, kind, {}, "")),
              Declaration("\r\n\t<StringHashTable id=\"tbl\" StringHashBin=\"" + std::string(text) + "\"/>\r\n"))
        << kind;
  }
}

TEST(StringHashTable, NoEntriesGivesAnEmptyElement) {
  EXPECT_EQ(Convert(kPlainTypeHash, Table(false, 0, {}, "")),
            Declaration("\r\n\t<StringHashTable id=\"tbl\"/>\r\n"));
  // No entry is read, so the table offset of an empty table may lie anywhere.
  Bytes farTable = Table(false, 0, {}, "");
  // Offset 8 holds the table offset in the plain layout, and 1000 lies far beyond these 12 bytes.
  WriteU32(farTable, 8, 1000);
  EXPECT_EQ(Convert(kPlainTypeHash, farTable),
            Declaration("\r\n\t<StringHashTable id=\"tbl\"/>\r\n"));
}

TEST(StringHashTable, ConstructorCopiesTheInstanceDataAndLeavesTheSourceAfterThem) {
  std::istringstream source(std::string("..ABCDEFGH!!"), std::ios::binary);
  // Reading starts where the source stands, not at its beginning: 8 bytes from position 2 end at
  // 10, just before the two exclamation marks.
  source.seekg(2);
  const TStringHashTable table("id", source, Entry(kPlainTypeHash, 8));
  EXPECT_EQ(table.Data(), (Bytes{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'}));
  EXPECT_EQ(table.TypeHash(), kPlainTypeHash);
  EXPECT_EQ(source.tellg(), std::streamoff(10));

  std::istringstream shortSource(std::string("1234567"), std::ios::binary);
  try {
    // Seven bytes where the entry promises eight: the constructor itself must throw and not keep a
    // shorter copy.
    TStringHashTable("id", shortSource, Entry(kPlainTypeHash, 8));
    FAIL();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Stream read error");
  }
}

struct BrokenCase {
  const char* Name;
  uint32_t TypeHash;
  // A function, so the bytes are built only when the case runs; the shared text case needs more
  // than one MiB.
  std::function<Bytes()> Data;
  const char* Message;
};
// GoogleTest finds this by its name and parameter type when it prints a case; otherwise it would
// dump the bytes of the struct.
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.Name; }

class BrokenStringHashTable : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenStringHashTable, FailsWithoutReadingOutsideTheInstanceData) {
  const auto& c = GetParam();
  try {
    Convert(c.TypeHash, c.Data());
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), c.Message);
  }
}

// The sizes used are one byte too small: 15 for the 16-byte kind header, 11 for the 12-byte plain
// one, and 35 for a plain header with two entries of 12 bytes, which needs 36.
Bytes Cut(Bytes data, size_t size) {
  data.resize(size);
  return data;
}

// Overwrites one 32-bit field. In the plain layout 4 is the count and 20 the text offset of the
// first entry, which starts at 12; in the kind layout 12 is the table offset.
Bytes Patched(Bytes data, uint64_t offset, uint32_t value) {
  WriteU32(data, offset, value);
  return data;
}

// The huge values are chosen to wrap in 32-bit sums: 12 + 0xFFFFFFFF * 12 comes to 0, 0xFFFFFFF8 +
// 12 to 4, and 0xFFFFFFFF + 2 to 1, all of which would seem to lie inside the data. The bounds
// checks therefore have to hold without such a wrap.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenStringHashTable,
    ::testing::Values(
        BrokenCase{"KindHeaderShort", kStringHashBinTypeHash, [] { return Cut(Table(true, 0, {}, ""), 15); },
                   "String hash table: the header lies outside the instance data"},
        BrokenCase{"PlainHeaderShort", kPlainTypeHash, [] { return Cut(Table(false, 0, {}, ""), 11); },
                   "String hash table: the header lies outside the instance data"},
        BrokenCase{"LastEntryCut", kPlainTypeHash, [] { return Cut(Table(false, 0, {{1, 0, 0}, {2, 0, 0}}, ""), 35); },
                   "String hash table: the entry table lies outside the instance data"},
        BrokenCase{"HugeCount", kPlainTypeHash,
                   [] { return Patched(Table(false, 0, {{1, 1, 0}}, "x"), 4, 0xFFFFFFFF); },
                   "String hash table: the entry table lies outside the instance data"},
        BrokenCase{"TableOffsetPastEnd", kStringHashBinTypeHash,
                   [] { return Patched(Table(true, 0, {{1, 1, 0}}, "x"), 12, 0xFFFFFFF8); },
                   "String hash table: the entry table lies outside the instance data"},
        BrokenCase{"TextOnePastEnd", kPlainTypeHash, [] { return Table(false, 0, {{1, 2, 0}, {2, 3, 0}}, "ab"); },
                   "String hash table: the text of the entry at offset 24 lies outside the instance data"},
        // Entries may share text, but 65 entries over one MiB of text add up to more than the
        // 64 MiB a table may write.
        BrokenCase{"SharedTextsAboveTheBound", kPlainTypeHash,
                   [] { return Table(false, 0, std::vector<Text>(65, {1, 1u << 20, 0}), std::string(1u << 20, 'x')); },
                   "String hash table: its texts add up to more than 64 MiB"},
        BrokenCase{"TextOffsetWrapsAround", kPlainTypeHash,
                   [] { return Patched(Table(false, 0, {{1, 2, 0}}, "ab"), 20, 0xFFFFFFFF); },
                   "String hash table: the text of the entry at offset 12 lies outside the instance data"}),
    [](const auto& param) { return std::string(param.param.Name); });

}  // namespace
}  // namespace velquin
