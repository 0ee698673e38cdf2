// An input file that is a FIFO (no writer behind it) ends either command at once with a clear
// error instead of waiting for ever.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "ExtractAssets.h"
#include "ExtractFixture.h"

namespace velquin {
namespace {

struct FifoCase {
  const char* Name;
  bool Assets;  // Extract Assets, else Extract Sources
  const char* Fifo;  // relative to the stream's folder
};
void PrintTo(const FifoCase& c, std::ostream* os) { *os << c.Name; }

class FifoInput : public test::ExtractCommandTest, public ::testing::WithParamInterface<FifoCase> {};

TEST_P(FifoInput, EndsTheCommandWithAClearError) {
  const FifoCase& c = GetParam();
  test::BuiltAsset texture = test::MakeAsset("OnDemandTexture", "Rock", 0x10, 0x20);
  texture.Instance = Bytes(16, 0);
  texture.Cdata = Bytes(8, 0);
  Open({texture});
  TCaseFoldedLookup files;
  const std::filesystem::path fifo = c.Fifo == std::string("bin") ? State.CompanionFile(DataFile::Instance, files)
                                                                  : State.CdataFile(*State.Asset(0), files);
  std::filesystem::remove(fifo);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  if (c.Assets)
    ExtractAssets(State, AllItems(), Settings, Host);
  else
    ExtractSources(State, AllItems(), Settings, Host);
  EXPECT_EQ(Host.LastErrorMessage(), "Cannot open file \"" + fifo.string() + "\". It is not a regular file");
}

INSTANTIATE_TEST_SUITE_P(Cases, FifoInput,
                         ::testing::Values(FifoCase{"SourcesBin", false, "bin"}, FifoCase{"SourcesCdata", false, "cdata"},
                                           FifoCase{"AssetsBin", true, "bin"}, FifoCase{"AssetsCdata", true, "cdata"}),
                         [](const auto& param) { return std::string(param.param.Name); });

}  // namespace
}  // namespace velquin
