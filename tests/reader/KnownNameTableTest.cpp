/*
 * Checks lookup of a name by its 32-bit hash and the parser of the text form that names and hashes
 * are read from. One full-size table is built before the fixture's test runs, reached through
 * static pointers, and probed at both ends, around one inner boundary and between stored hashes.
 * The parser tests feed short literal texts, one well formed and the others each with a fault
 * whose message is compared.
 */
#include <gtest/gtest.h>

#include "KnownNameFile.h"
#include "KnownNameTable.h"

namespace velquin {
namespace {

constexpr uint32_t kSlots = 570463;

// A table of the real size: slot s holds hash s * 7000 + 5 (slot 0: hash 0), the last slot the
// largest 32-bit value, and slots 1 and 2 two spellings of one name.
class FullSizeTable : public ::testing::Test {
 protected:
  static uint32_t HashOf(uint32_t slot) {
    // The computed hashes stay ascending without wrapping: slot 570461 gives 570461 * 7000 + 5 =
    // 3993227005, still below 0xFFFFFFFE. Ending there leaves 0xFFFFFFFF free for a lookup past
    // the last hash.
    return slot == 0 ? 0 : slot == kSlots - 1 ? 0xFFFFFFFE : slot * 7000u + 5;
  }
  static void SetUpTestSuite() {
    std::vector<uint32_t> hashes(kSlots);
    names = new std::vector<std::string>(kSlots);
    for (uint32_t s = 0; s < kSlots; ++s) {
      hashes[s] = HashOf(s);
      if (s > 0) (*names)[s] = "Name" + std::to_string(s);
    }
    (*names)[1] = "Alpha";
    (*names)[2] = "alpha";
    // Both spellings are set before the views are taken, because assigning to a string afterwards
    // could leave its view with a stale pointer or length.
    std::vector<std::string_view> views(names->begin(), names->end());
    table = new KnownNameTable(std::move(hashes), views);
  }
  static void TearDownTestSuite() {
    delete table;
    delete names;
  }
  static inline KnownNameTable* table = nullptr;
  static inline std::vector<std::string>* names = nullptr;
};

TEST_F(FullSizeTable, EdgesOfTheTable) {
  struct Row {
    uint32_t hash;
    std::optional<std::string> name;
  };
  const Row rows[] = {
      {0, ""},                                   // slot 0, the empty name
      {HashOf(1), "Alpha"},                      // case-differing spellings keep their own hashes
      {HashOf(2), "alpha"},
      {HashOf(299999), "Name299999"},            // last element of the first name array
      {HashOf(300000), "Name300000"},            // first element of the second
      {HashOf(kSlots - 2), "Name570461"},
      {0xFFFFFFFE, "Name570462"},                // the last slot
      {0xFFFFFFFF, std::nullopt},                // larger than every hash
      {1, std::nullopt},                         // between slot 0 and slot 1
      {HashOf(300000) + 1, std::nullopt},
  };
  EXPECT_EQ(table->SlotCount(), kSlots);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.hash);
    const auto found = table->Lookup(row.hash);
    // Stops the test on a mismatch, so below it a found name implies that the row has one too. An
    // empty name in the row is still a value and differs from nullopt.
    ASSERT_EQ(found.has_value(), row.name.has_value());
    if (found) EXPECT_EQ(*found, *row.name);
  }
}

TEST(KnownNameTable, BuiltInTableHoldsSlotZero) {
  ASSERT_TRUE(LookupKnownName(0).has_value());
  EXPECT_EQ(*LookupKnownName(0), "");
}

TEST(KnownNameFile, ParsesTheDataFileForm) {
  // One text covers the tolerated variations: a comment line, a CR before the line feed, a blank
  // line, and hexadecimal digits in either case.
  const auto slots = ParseKnownNameFile("# comment\n00000000\t\r\n0000001a\tA name\n\nFFFFFFFF\tz\n");
  EXPECT_EQ(slots.Hashes, (std::vector<uint32_t>{0, 0x1A, 0xFFFFFFFF}));
  ASSERT_EQ(slots.Names.size(), 3u);
  EXPECT_EQ(slots.Names[0], "");
  EXPECT_EQ(slots.Names[1], "A name");
  EXPECT_EQ(slots.Names[2], "z");
}

TEST(KnownNameFile, RefusesAWrongForm) {
  struct Row {
    const char* text;
    const char* message;
  };
  // The row going from FFFFFFF0 to 0000000F catches an order test made by signed comparison or by
  // subtraction: the 32-bit difference wraps to 0x1F and would look like a rise.
  const Row rows[] = {
      {"", "no slot 0"},
      {"00000001\tx\n", "line 1: slot 0 must hold the hash 00000000 with the empty name"},
      {"00000000\tx\n", "line 1: slot 0 must hold the hash 00000000 with the empty name"},
      {"00000000\t\n00000005\ta\n00000005\tb\n", "line 3: hashes must be strictly ascending"},
      {"00000000\t\nFFFFFFF0\ta\n0000000F\tb\n", "line 3: hashes must be strictly ascending"},
      {"00000000\t\n00000002\t\n", "line 2: only slot 0 has the empty name"},
      {"00000000\t\n0000002 x\n", "line 2: expected 8 hexadecimal digits and a tab"},
      {"00000000\t\n0000002G\tx\n", "line 2: expected 8 hexadecimal digits and a tab"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    try {
      ParseKnownNameFile(row.text);
      FAIL() << "accepted";
    } catch (const std::runtime_error& e) {
      // Searches for the message instead of comparing the whole text, so the exception may carry
      // more around it.
      EXPECT_NE(std::string(e.what()).find(row.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace velquin
