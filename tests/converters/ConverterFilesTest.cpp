#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "ConverterFiles.h"
#include "Errors.h"
#include "StreamBuilder.h"
#include "TempDir.h"

namespace velquin {
namespace {

TEST(ReadLockedFile, ReadsSeeksAndStopsAtTheEndLikeAFileStream) {
  test::TempDir dir;
  test::WriteFileBytes(dir / "f.bin", Bytes{'a', 'b', 'c', 'd', 'e', 'f'});
  TReadLockedFile file(dir / "f.bin");
  std::istream& in = file.Stream();
  EXPECT_EQ(in.get(), 'a');
  EXPECT_EQ(in.peek(), 'b');
  EXPECT_EQ(in.tellg(), 1);
  char block[3] = {};
  in.read(block, 3);
  EXPECT_EQ(std::string(block, 3), "bcd");
  EXPECT_EQ(in.tellg(), 4);
  in.seekg(0, std::ios::end);
  EXPECT_EQ(in.tellg(), 6);
  // Past the end a position can be taken, but reading there gives nothing.
  in.seekg(10);
  EXPECT_EQ(in.tellg(), 10);
  in.read(block, 1);
  EXPECT_EQ(in.gcount(), 0);
  in.clear();
  in.seekg(-2, std::ios::end);
  in.read(block, 3);
  EXPECT_EQ(in.gcount(), 2);
  EXPECT_EQ(std::string(block, 2), "ef");
}

TEST(ReadLockedFile, MissingFileFolderAndWriterHeldFileFailToOpen) {
  test::TempDir dir;
  test::WriteFileBytes(dir / "held.bin", Bytes{1});
  const int writer = ::open((dir / "held.bin").c_str(), O_RDWR);
  ASSERT_EQ(::flock(writer, LOCK_EX), 0);
  for (const auto& name : {dir / "missing.bin", dir.Path(), dir / "held.bin"}) {
    try {
      TReadLockedFile file(name);
      ADD_FAILURE() << name << " opened";
    } catch (const Error& e) {
      EXPECT_EQ(e.ClassName(), "EFOpenError") << name;
      EXPECT_EQ(std::string(e.what()).rfind("Cannot open file \"" + name.string() + "\". ", 0), 0u) << e.what();
    }
  }
  ::close(writer);
  EXPECT_NO_THROW(TReadLockedFile(dir / "held.bin"));
}

TEST(WriteOutputFile, ReplacesTheWholeFileAndReportsAFileThatCannotBeCreated) {
  test::TempDir dir;
  test::WriteFileBytes(dir / "out.dds", Bytes(100, 7));
  WriteOutputFile(dir / "out.dds", Bytes{1, 2, 3});
  EXPECT_EQ(test::ReadFileBytes(dir / "out.dds"), (Bytes{1, 2, 3}));
  WriteOutputFile(dir / "out.dds", Bytes{});
  EXPECT_TRUE(test::ReadFileBytes(dir / "out.dds").empty());
  try {
    WriteOutputFile(dir / "no-such-folder" / "out.dds", Bytes{1});
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.ClassName(), "EFCreateError");
  }
}

}  // namespace
}  // namespace velquin
