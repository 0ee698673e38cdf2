/*
 * Exercises file reading under a lock and the replacement of output files on a real file system,
 * each test in its own temporary folder. An output is first written to a temporary file beside its
 * target, and Commit puts it in place; without Commit, or after an error, the old target must
 * stay. The tests therefore check three things: the error's class or text, the target's bytes, and
 * the folder's entries, where a forgotten temporary file would show up. FileSizeLimit provokes
 * write failures without needing a full disk.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include <fstream>

#include "ConverterFiles.h"
#include "DeclarationDocument.h"
#include "HeadlessHost.h"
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
  // Still 1, because peek looks at the next byte without consuming it.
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
  // The short read set failbit, and seekg does nothing while that is set.
  in.clear();
  in.seekg(-2, std::ios::end);
  // Two bytes before the end of six is position 4, so a request for 3 bytes gets just "ef".
  in.read(block, 3);
  EXPECT_EQ(in.gcount(), 2);
  EXPECT_EQ(std::string(block, 2), "ef");
}

TEST(ReadLockedFile, MissingFileFolderAndWriterHeldFileFailToOpen) {
  test::TempDir dir;
  test::WriteFileBytes(dir / "held.bin", Bytes{1});
  const int writer = ::open((dir / "held.bin").c_str(), O_RDWR);
  // flock ties the lock to the open file description and not to the process, so a second open of
  // the file within this same process meets the conflict too.
  ASSERT_EQ(::flock(writer, LOCK_EX), 0);
  // A FIFO without a writer fails at once instead of waiting for one.
  ASSERT_EQ(::mkfifo((dir / "fifo.bin").c_str(), 0600), 0);
  for (const auto& name : {dir / "missing.bin", dir.Path(), dir / "held.bin", dir / "fifo.bin"}) {
    try {
      TReadLockedFile file(name);
      ADD_FAILURE() << name << " opened";
    } catch (const Error& e) {
      EXPECT_EQ(e.ClassName(), "EFOpenError") << name;
      // rfind with position 0 matches only at the start, so the fixed part of the message is
      // compared and the reason after it is left open.
      EXPECT_EQ(std::string(e.what()).rfind("Cannot open file \"" + name.string() + "\". ", 0), 0u) << e.what();
    }
  }
  ::close(writer);
  // Closing the descriptor released the lock, so the same file now opens.
  EXPECT_NO_THROW(TReadLockedFile(dir / "held.bin"));
}

TEST(WriteOutputFile, ReplacesTheWholeFileAndReportsAFileThatCannotBeCreated) {
  test::TempDir dir;
  test::WriteFileBytes(dir / "out.dds", Bytes(100, 7));
  // Three bytes over a hundred: any tail of the old content left in place would show in the
  // comparison.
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

// Files of a folder, names sorted: what a writer left behind, temporary files included.
std::vector<std::string> FolderEntries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  // Directory iteration has no defined order, so the names are sorted to make comparisons stable.
  std::sort(names.begin(), names.end());
  return names;
}

// While it lives, files of this process cannot grow past `bytes`: a write beyond fails as on a
// full disk (the signal that would end the process is ignored, as the program does at start).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &FOld);
    // Must come before the limit is lowered, or an early write past it could still end the
    // process. The destructor puts back the limit alone.
    IgnoreFileSizeLimitSignal();
    rlimit limit = FOld;
    // Only the soft limit changes. The hard limit keeps its value, which lets an unprivileged
    // process raise the soft one again in the destructor.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &FOld); }

 private:
  rlimit FOld{};
};

// Every kind of output file, written over an old file of 100 bytes when the new bytes do not fit:
// the old file stays byte for byte and no temporary file is left.
TEST(OutputFiles, AFailedWriteLeavesTheOldFileAsItWas) {
  const Bytes old(100, 0x5A);
  const Bytes large(200, 0x11);
  struct Case {
    const char* Name;
    // The folder argument serves the copy case, which finds its source file there; the other cases
    // ignore it.
    std::function<void(const std::filesystem::path& target, const std::filesystem::path& folder)> Write;
  };
  const Case cases[] = {
      {"WriteOutputFile", [&](const auto& target, const auto&) { WriteOutputFile(target, large); }},
      {"TOutputFile in pieces",
       [&](const auto& target, const auto&) {
         TOutputFile file(target);
         // Four pieces make 200 bytes. The first 50 fit under the limit of 64 and the second piece
         // crosses it, so the output fails after it has begun.
         for (int i = 0; i < 4; ++i) file.Write(std::span(large.data(), 50));
         file.Commit();
       }},
      {"CopyOutputFile",
       [&](const auto& target, const auto& folder) { CopyOutputFile(folder / "source.cdata", target); }},
      {"declaration", [&](const auto& target, const auto&) {
         TDeclarationDocument document;
         // The id alone has 300 characters, which puts the document past the limit whatever else
         // it contains.
         document.Root().NodeNew("Texture").WriteAttributeString("id", std::string(300, 'x'));
         document.SaveToFile(target);
       }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    test::TempDir dir;
    test::WriteFileBytes(dir / "out.bin", old);
    // Written before the limit applies, since its 200 bytes would not fit either.
    if (std::string(c.Name) == "CopyOutputFile") test::WriteFileBytes(dir / "source.cdata", large);
    {
      // The inner scope lifts the limit again before the next round writes its old file of 100
      // bytes.
      FileSizeLimit limit(64);
      try {
        c.Write(dir / "out.bin", dir.Path());
        ADD_FAILURE() << "no error";
      } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "Stream write error");
      }
    }
    EXPECT_EQ(test::ReadFileBytes(dir / "out.bin"), old);
    const auto left = FolderEntries(dir.Path());
    // The copy case has its source beside the target, hence 2 entries; one more than expected
    // would be a leftover temporary file.
    EXPECT_EQ(left.size(), std::string(c.Name) == "CopyOutputFile" ? 2u : 1u) << ::testing::PrintToString(left);
  }
}

TEST(OutputFiles, AnUncommittedFileLeavesNothingAndACommitReplacesTheOldOne) {
  test::TempDir dir;
  test::WriteFileBytes(dir / "out.wav", Bytes{9, 9, 9});
  {
    TOutputFile file(dir / "out.wav");
    file.Write(Bytes{1, 2});
    // Being in the target's folder puts the temporary file on the same file system, which a rename
    // onto the target requires.
    EXPECT_EQ(file.TemporaryPath().parent_path(), dir.Path());
    EXPECT_TRUE(std::filesystem::exists(file.TemporaryPath()));
  }
  // The scope ended without Commit, so the destructor has to remove the temporary file and leave
  // the old bytes 9, 9, 9.
  EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"out.wav"});
  EXPECT_EQ(test::ReadFileBytes(dir / "out.wav"), (Bytes{9, 9, 9}));
  {
    TOutputFile file(dir / "out.wav");
    file.Write(Bytes{1, 2});
    // Text and bytes go into the same output in call order, giving 1, 2, 'a', 'b'.
    file.Write(std::string_view("ab"));
    file.Commit();
  }
  EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"out.wav"});
  EXPECT_EQ(test::ReadFileBytes(dir / "out.wav"), (Bytes{1, 2, 'a', 'b'}));
}

TEST(OutputFiles, ALongFileNameKeepsItsTemporaryFileWithinTheNameLength) {
  test::TempDir dir;
  // 255 bytes is the usual longest file name on Linux, so a temporary name formed by adding to the
  // target's name would be refused.
  const std::string name(255, 'n');
  WriteOutputFile(dir / name, Bytes{7});
  EXPECT_EQ(test::ReadFileBytes(dir / name), Bytes{7});
  EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{name});
}

TEST(OutputFiles, AFolderOfTheTargetsNameFailsAndStays) {
  test::TempDir dir;
  std::filesystem::create_directory(dir / "out.xml");
  try {
    WriteOutputFile(dir / "out.xml", Bytes{1});
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.ClassName(), "EFCreateError");
  }
  // The failed replacement must neither remove the folder nor leave its temporary file beside it.
  EXPECT_TRUE(std::filesystem::is_directory(dir / "out.xml"));
  EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"out.xml"});
}

// A link of the output's name, dangling or leading out of the folder, is asked about like a
// file and then replaced itself: nothing is written where it points.
TEST(OutputFiles, ALinkOfTheOutputsNameIsAskedAboutAndReplacedItself) {
  test::TempDir outside;
  test::WriteFileBytes(outside / "victim.txt", Bytes{'k', 'e', 'e', 'p'});
  // The second target does not exist. A test for existence that follows links would take that link
  // for a free name and skip the question.
  for (const auto& pointsTo : {outside / "victim.txt", outside / "missing.txt"}) {
    SCOPED_TRACE(pointsTo);
    test::TempDir dir;
    std::filesystem::create_symlink(pointsTo, dir / "out.dds");
    test::HeadlessHost host;
    host.AskOverwrite = true;
    host.OverwriteAnswers = {Host::No};
    EXPECT_FALSE(host.OverwritePrompt(dir / "out.dds"));
    host.OverwriteAnswers = {Host::Yes};
    ASSERT_TRUE(host.OverwritePrompt(dir / "out.dds"));
    // One question for each of the two prompts: the No is not remembered for the second.
    EXPECT_EQ(host.OverwriteQuestions.size(), 2u);
    WriteOutputFile(dir / "out.dds", Bytes{1, 2, 3});
    EXPECT_FALSE(std::filesystem::is_symlink(dir / "out.dds"));
    EXPECT_EQ(test::ReadFileBytes(dir / "out.dds"), (Bytes{1, 2, 3}));
  }
  EXPECT_EQ(test::ReadFileBytes(outside / "victim.txt"), (Bytes{'k', 'e', 'e', 'p'}));
  // A write through the dangling link would have created missing.txt here.
  EXPECT_EQ(FolderEntries(outside.Path()), std::vector<std::string>{"victim.txt"});
}

TEST(OutputFiles, CopyOutputFileCopiesEveryByteAndReportsAMissingSource) {
  test::TempDir dir;
  // The extra 17 bytes leave a partial last block for any copy that works in round block sizes.
  Bytes data(9 * 1024 * 1024 + 17);
  // The shifted term changes the pattern every 8192 bytes: index 0 gives 0 but index 8192 gives 1,
  // so a repeated or misplaced block of that size can be noticed.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + (i >> 13));
  test::WriteFileBytes(dir / "in.cdata", data);
  CopyOutputFile(dir / "in.cdata", dir / "copy.cdata");
  EXPECT_EQ(test::ReadFileBytes(dir / "copy.cdata"), data);
  test::WriteFileBytes(dir / "empty.cdata", Bytes{});
  // An empty source must still replace the target, here the copy of more than 9 MiB.
  CopyOutputFile(dir / "empty.cdata", dir / "copy.cdata");
  EXPECT_TRUE(test::ReadFileBytes(dir / "copy.cdata").empty());
  try {
    CopyOutputFile(dir / "missing.cdata", dir / "copy.cdata");
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.ClassName(), "EFOpenError");
  }
  EXPECT_TRUE(test::ReadFileBytes(dir / "copy.cdata").empty());
  // The failed copy from the missing source must not add a temporary file to these three names.
  EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"copy.cdata", "empty.cdata", "in.cdata"}));
}

}  // namespace
}  // namespace velquin
