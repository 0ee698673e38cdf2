/*
 * Runs RunEALayer3Decoder against small shell scripts that play the decoder, so what reaches the
 * program and what it leaves behind can both be read back. Each script notes its arguments and
 * then writes, or does not write, the file named after -o. The tests compare that note, the
 * resulting WAV, the error text and the number of files in the output folder. An old WAV is there
 * beforehand: success must replace it, and failure must leave it as it was.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "Errors.h"
#include "HeadlessHost.h"
#include "OutsideDecoder.h"
#include "StreamBuilder.h"
#include "TempDir.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;

// A stand-in for the decoder: records its arguments one a line in args.txt beside itself,
// then behaves as `body` says, with the -o path in $out.
fs::path WriteDecoder(const fs::path& file, const std::string& body) {
  fs::create_directories(file.parent_path());
  // The stream is a temporary, closed at the end of this statement; Linux refuses to start a file
  // that is still open for writing. args.txt is a relative name, so it lands beside the script
  // only because the decoder is run in its own folder.
  std::ofstream(file) << "#!/bin/sh\n"
                         "for a in \"$@\"; do printf '%s\\n' \"$a\" >> args.txt; done\n"
                         "while [ $# -gt 0 ]; do [ \"$1\" = -o ] && out=\"$2\"; shift; done\n"
                      << body;
  fs::permissions(file, fs::perms::owner_all);
  return file;
}

std::string ReadText(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

constexpr const char* kWritesWav = "printf 'RIFFdata' > \"$out\"\n";

TEST(OutsideDecoder, PassesTheFilesAsArgumentsAndPutsTheWavInPlace) {
  test::TempDir dir;
  // Blanks and quotes in every path; the decoder runs in its own folder, so all paths are absolute.
  const auto decoder = WriteDecoder(dir / "Temp \"d\"" / "ealayer3", kWritesWav);
  const auto input = dir / "cdata 'x'" / "Sound \"1\".cdata";
  test::WriteFileBytes(input, Bytes{1});
  const auto wav = dir / "out 'q'" / "Sound \"1\".wav";
  fs::create_directories(wav.parent_path());
  test::WriteFileBytes(wav, Bytes{'o', 'l', 'd'});
  for (const bool multiChannel : {false, true}) {
    SCOPED_TRACE(multiChannel);
    // The script appends to args.txt, so without this the second round would also read the first
    // round's arguments. Removing a file that is not there yet is no error.
    fs::remove(decoder.parent_path() / "args.txt");
    test::HeadlessHost host;
    RunEALayer3Decoder(decoder, input, wav, multiChannel, host, "Sound \"1\"");
    const std::string args = ReadText(decoder.parent_path() / "args.txt");
    // The output file's name is not fixed by the test, so it is taken from the record: 3 skips
    // "-o" and its line break. The line break after the path stays on, and is cut off below before
    // the folder is compared.
    const std::string outArg = args.substr(args.rfind("-o\n") + 3);
    EXPECT_EQ(args, input.string() + "\n-w\n" + (multiChannel ? "-mc\n" : "") + "-o\n" + outArg);
    EXPECT_EQ(fs::path(outArg.substr(0, outArg.size() - 1)).parent_path(), wav.parent_path());
    EXPECT_EQ(ReadText(wav), "RIFFdata");
    // One entry means that the WAV is alone in its folder, with no working file left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(wav.parent_path()), fs::directory_iterator()), 1);
  }
}

TEST(OutsideDecoder, EveryFailureNamesTheSoundAndItsReasonAndKeepsTheOldWav) {
  // The message joins two separate findings, a status other than 0 and a missing WAV: exit 3
  // without a file gives both, exit 2 after writing only the status. An empty file counts as not
  // written.
  struct Case {
    const char* Name;
    const char* Body;  // nullptr: no decoder program at all
    const char* Message;
  } const cases[] = {
      {"no decoder", nullptr, "Music:3: The EALayer3 decoder is not included in this build"},
      {"exit 3, nothing written", "exit 3\n", "Music:3: The EALayer3 decoder ended with status 3 and wrote no WAV file"},
      {"exit 0, nothing written", "exit 0\n", "Music:3: The EALayer3 decoder wrote no WAV file"},
      {"empty WAV", ": > \"$out\"\n", "Music:3: The EALayer3 decoder wrote no WAV file"},
      {"exit 2 after writing", "printf 'RIFF' > \"$out\"; exit 2\n", "Music:3: The EALayer3 decoder ended with status 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    test::TempDir dir;
    const fs::path decoder = dir / "Temp" / "ealayer3";
    if (c.Body) WriteDecoder(decoder, c.Body);
    test::WriteFileBytes(dir / "in.cdata", Bytes{1});
    fs::create_directories(dir / "out");
    test::WriteFileBytes(dir / "out" / "t.wav", Bytes{'o', 'l', 'd'});
    test::HeadlessHost host;
    try {
      RunEALayer3Decoder(decoder, dir / "in.cdata", dir / "out" / "t.wav", false, host, "Music:3");
      // ADD_FAILURE notes the failure and goes on, so the old WAV is still checked; FAIL would
      // leave the whole test.
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.ClassName(), "EDecoderError");
      EXPECT_EQ(std::string(e.what()), c.Message);
    }
    EXPECT_EQ(ReadText(dir / "out" / "t.wav"), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), 1);
  }
  test::HeadlessHost host;
  test::TempDir dir;
  EXPECT_THROW(RunEALayer3Decoder({}, dir / "in", dir / "out.wav", false, host, "S"), Error);
  // A file made this way has no execute permission. It exists, so the reason is a failed start and
  // not a missing decoder.
  std::ofstream(dir / "not a program") << "text";
  try {
    RunEALayer3Decoder(dir / "not a program", dir / "in", dir / "out.wav", false, host, "S");
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "S: The EALayer3 decoder could not be started");
  }
}

}  // namespace
}  // namespace velquin
