// The stream's files renamed, added and removed while it stays open, between two runs of either
// extraction command: each run finds them as they are when it runs.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "DdsImage.h"
#include "ExtractAssets.h"
#include "ExtractFixture.h"
#include "Text.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;

Bytes Image(uint8_t fill) {
  test::DdsSpec layout;
  layout.Pixels = Bytes(16, fill);
  return test::MakeDds(layout);
}

// Two images, so that a run shows which of two cdata files it read.
const Bytes kImageA = Image(0xA1), kImageB = Image(0xB2);
const Bytes kInstance = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// An on-demand texture's cdata file: the image's offset (8) at 32 and its length at 36.
Bytes CdataOf(const Bytes& image) {
  Bytes cdata(32, 0);
  test::PutU32(cdata, 8);
  test::PutU32(cdata, static_cast<uint32_t>(image.size()));
  cdata.insert(cdata.end(), image.begin(), image.end());
  return cdata;
}

class StreamFilesBetweenCommands : public test::ExtractCommandTest {
 protected:
  // A fresh stream of one "OnDemandTexture" whose cdata file holds image A under its exact name.
  void OpenFresh() {
    for (const auto& entry : fs::directory_iterator(Dir.Path())) fs::remove_all(entry.path());
    test::BuiltAsset texture = test::MakeAsset("OnDemandTexture", "t", 0x1A, 0x2B);
    texture.TypeHash = 0xABCDEF12;  // letters in the cdata name
    texture.Instance = kInstance;
    texture.Cdata = CdataOf(kImageA);
    Open({texture});
  }

  // Runs one command over the asset into an empty folder and checks that it used the cdata file
  // holding `image` (null: that it found none).
  void RunAndCheck(bool assets, const Bytes* image) {
    fs::remove_all(Out());
    fs::create_directories(Out());
    Host = test::HeadlessHost();
    Host.ChosenFolder = Out();
    // Files are read only where the names written are right, so every scenario reports.
    const auto has = [&](const std::set<std::string>& names) {
      EXPECT_EQ(Written(), names);
      return Written() == names;
    };
    if (assets) {
      ExtractAssets(State, AllItems(), Settings, Host);
      EXPECT_EQ(Host.LastErrorMessage(), "");
      if (image ? !has({"OnDemandTexture.t.asset", kCdataName}) : !has({"OnDemandTexture.t.asset"})) return;
      // The record ends with the instance data, read through the ".bin" file.
      const Bytes record = Read("OnDemandTexture.t.asset");
      EXPECT_TRUE(record.size() > kInstance.size() &&
                  std::equal(kInstance.begin(), kInstance.end(), record.end() - kInstance.size()));
      if (image) {
        EXPECT_EQ(Read(kCdataName), CdataOf(*image));
      }
    } else {
      ExtractSources(State, AllItems(), Settings, Host);
      if (image) {
        EXPECT_EQ(Host.LastErrorMessage(), "");
        if (has({"t.xml", "t.dds"})) {
          EXPECT_EQ(Read("t.dds"), *image);
        }
      } else {
        // The file looked for is named.
        EXPECT_EQ(Host.LastErrorMessage(),
                  "Cannot open file \"" + Exact().string() + "\". No such file or directory");
        EXPECT_TRUE(Written().empty());
      }
    }
  }

  static constexpr const char* kCdataName = "0000001A.ABCDEF12.0000002B.00000000.cdata";
  fs::path Folder() const { return Dir / "stream" / "cdata"; }
  fs::path Exact() const { return Folder() / kCdataName; }
  fs::path Lower() const { return Folder() / AsciiLower(kCdataName); }
  // Neither the exact spelling nor the lower-case one.
  fs::path Other() const { return Folder() / "0000001a.AbCdEf12.0000002B.00000000.CDATA"; }
  fs::path Bin(const char* name) const { return Dir / name; }
};

TEST_F(StreamFilesBetweenCommands, EachRunFindsTheFilesAsTheyAreNow) {
  struct Scenario {
    const char* Name;
    std::function<void()> Before;   // after the opening
    std::function<void()> Between;  // between the two runs
    const Bytes* First;
    const Bytes* Second;
  };
  const auto oldTime = fs::file_time_type::clock::now() - std::chrono::hours(1);
  const Scenario scenarios[] = {
      {"lower-case cdata file renamed to its exact name", [&] { fs::rename(Exact(), Lower()); },
       [&] { fs::rename(Lower(), Exact()); }, &kImageA, &kImageA},
      {"lower-case cdata file renamed to another spelling", [&] { fs::rename(Exact(), Lower()); },
       [&] { fs::rename(Lower(), Other()); }, &kImageA, &kImageA},
      {"exact cdata file renamed to lower case", [] {}, [&] { fs::rename(Exact(), Lower()); },
       &kImageA, &kImageA},
      {"upper-case cdata folder renamed to its exact name",
       [&] { fs::rename(Folder(), Dir / "stream" / "CDATA"); },
       [&] { fs::rename(Dir / "stream" / "CDATA", Folder()); }, &kImageA, &kImageA},
      {"upper-case cdata folder renamed to another spelling",
       [&] { fs::rename(Folder(), Dir / "stream" / "CDATA"); },
       [&] { fs::rename(Dir / "stream" / "CDATA", Dir / "stream" / "Cdata"); }, &kImageA, &kImageA},
      {"exact cdata file added beside a lower-case one", [&] { fs::rename(Exact(), Lower()); },
       [&] { test::WriteFileBytes(Exact(), CdataOf(kImageB)); }, &kImageA, &kImageB},
      {"second spelling added beside a lower-case one: never guessed",
       [&] { fs::rename(Exact(), Lower()); },
       [&] { test::WriteFileBytes(Other(), CdataOf(kImageB)); }, &kImageA, nullptr},
      {"lower-case file added with the folder's time kept",
       [&] {
         fs::remove(Exact());
         fs::last_write_time(Folder(), oldTime);
       },
       [&] {
         test::WriteFileBytes(Lower(), CdataOf(kImageB));
         fs::last_write_time(Folder(), oldTime);
       },
       nullptr, &kImageB},
      {"lower-case cdata file removed", [&] { fs::rename(Exact(), Lower()); },
       [&] { fs::remove(Lower()); }, &kImageA, nullptr},
      {"exact cdata file removed beside a lower-case one",
       [&] { test::WriteFileBytes(Lower(), CdataOf(kImageB)); }, [&] { fs::remove(Exact()); },
       &kImageA, &kImageB},
      {"upper-case cdata folder removed", [&] { fs::rename(Folder(), Dir / "stream" / "CDATA"); },
       [&] { fs::remove_all(Dir / "stream" / "CDATA"); }, &kImageA, nullptr},
      {"upper-case .bin renamed to its exact name", [&] { fs::rename(Bin("stream.bin"), Bin("STREAM.BIN")); },
       [&] { fs::rename(Bin("STREAM.BIN"), Bin("stream.bin")); }, &kImageA, &kImageA},
      {"upper-case .bin renamed to another spelling",
       [&] { fs::rename(Bin("stream.bin"), Bin("STREAM.BIN")); },
       [&] { fs::rename(Bin("STREAM.BIN"), Bin("Stream.Bin")); }, &kImageA, &kImageA},
  };
  for (const Scenario& scenario : scenarios) {
    for (const bool assets : {true, false}) {
      SCOPED_TRACE(std::string(scenario.Name) + (assets ? ", Extract Assets" : ", Extract Sources"));
      OpenFresh();
      scenario.Before();
      RunAndCheck(assets, scenario.First);
      scenario.Between();
      RunAndCheck(assets, scenario.Second);
    }
  }
}

}  // namespace
}  // namespace velquin
