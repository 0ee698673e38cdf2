/*
 * Starts real shell scripts with RunAndWait and judges it by the files they write, the result it
 * returns and the turns it gives the host. The host is pumped once before the start and then
 * repeatedly until the program ends, so a window stays alive during a long run. The scripts use
 * relative file names, which works because each runs in its own folder. The stream check reads
 * /proc and so needs Linux.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>

#include "HeadlessHost.h"
#include "RunAndWait.h"
#include "TempDir.h"

namespace velquin {
namespace {

using Clock = std::chrono::steady_clock;

// Records when the window got its turns.
class TimedHost : public test::HeadlessHost {
 public:
  void Pump() override {
    HeadlessHost::Pump();
    // Taken after the base class has counted the turn, so Times and PumpCount grow together.
    Times.push_back(Clock::now());
  }
  std::vector<Clock::time_point> Times;
};

std::filesystem::path WriteProgram(const std::filesystem::path& file, const std::string& body) {
  std::filesystem::create_directories(file.parent_path());
  // The first line lets the system start the file directly as a program, without a shell command
  // line being put together for it.
  std::ofstream(file) << "#!/bin/sh\n" << body;
  std::filesystem::permissions(file, std::filesystem::perms::owner_all);
  return file;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

TEST(RunAndWait, PassesArgumentsUnchangedAndRunsInProgramFolder) {
  test::TempDir dir;
  // Blanks, quotes and shell characters in the folder and file name.
  const auto folder = dir / "De coder \"x\" 'y' $HOME;";
  const auto program = WriteProgram(folder / "run me \"now\" & `id`.sh",
                                    "pwd > out.txt\n"
                                    "for a in \"$@\"; do printf '[%s]\\n' \"$a\" >> out.txt; done\n");
  // A shell would run $(id), expand * and split at the semicolon and the bar. The script prints
  // every argument in brackets, so the empty one shows as "[]" instead of vanishing.
  const std::vector<std::string> arguments = {"in file \"1\".snd", "-w", "", "$(id)", "a;b|c > d", "*", "-o",
                                              "out 'q'.wav"};
  TimedHost host;
  RunAndWait(program, arguments, host);
  // The temporary folder may be reached through a symbolic link; canonical resolves it for the
  // comparison with what pwd prints.
  EXPECT_EQ(ReadFile(folder / "out.txt"), std::filesystem::canonical(folder).string() +
                                              "\n[in file \"1\".snd]\n[-w]\n[]\n[$(id)]\n[a;b|c > d]\n[*]\n"
                                              "[-o]\n[out 'q'.wav]\n");
  EXPECT_GE(host.PumpCount, 2);  // once before the start, at least once while waiting
}

TEST(RunAndWait, ProgramThatCannotStartReturnsAtOnce) {
  test::TempDir dir;
  std::ofstream(dir / "plain.txt") << "not a program";
  // Three ways to fail: a path that does not exist, a file without execute permission, and a
  // folder.
  for (const auto& program : {dir / "missing" / "decoder", dir / "plain.txt", dir.Path()}) {
    SCOPED_TRACE(program);
    TimedHost host;
    const auto start = Clock::now();
    EXPECT_NO_THROW(RunAndWait(program, {"-w"}, host));
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(200));
    // Just the turn before the start: with no program running there is nothing to wait for.
    EXPECT_EQ(host.PumpCount, 1);
  }
}

TEST(RunAndWait, WaitsForTheEndAndPumpsMeanwhile) {
  test::TempDir dir;
  const auto program = WriteProgram(dir / "slow", "sleep 1.5\necho done > done.txt\n");
  TimedHost host;
  const auto start = Clock::now();
  RunAndWait(program, {}, host);
  // The script sleeps 1500 ms; the 100 ms less leave room for timer differences.
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(1400));
  EXPECT_EQ(ReadFile(dir / "done.txt"), "done\n");  // returned only after the program ended
  // Four turns enclose three gaps, and 3 times 500 ms, the longest gap allowed below, is the 1.5 s
  // the program sleeps. ASSERT stops here, since with too few turns the gaps would prove little.
  ASSERT_GE(host.Times.size(), 4u);
  for (size_t i = 1; i < host.Times.size(); ++i)
    EXPECT_LE(host.Times[i] - host.Times[i - 1], std::chrono::milliseconds(500)) << i;
}

TEST(RunAndWait, ProgramSeesNoTerminal) {
  test::TempDir dir;
  // The shell's standard streams lead to /dev/null whatever the caller's own streams are.
  const auto program = WriteProgram(dir / "probe",
                                    "s=\"$(readlink /proc/$$/fd/0) $(readlink /proc/$$/fd/1) $(readlink /proc/$$/fd/2)\"\n"
                                    "echo \"$s\" > streams.txt\n"
                                    "read x && echo read > seen.txt\necho ok >> result.txt\n");
  TimedHost host;
  RunAndWait(program, {}, host);
  // Inside $( ) the $$ is still the script's own process, so the links show its streams and not
  // the pipe of the substitution.
  EXPECT_EQ(ReadFile(dir / "streams.txt"), "/dev/null /dev/null /dev/null\n");
  // Reading from /dev/null meets the end at once, so read fails and this file is never made. The
  // "ok" below shows that the script went on instead of waiting for input.
  EXPECT_FALSE(std::filesystem::exists(dir / "seen.txt"));
  EXPECT_EQ(ReadFile(dir / "result.txt"), "ok\n");
}

TEST(RunAndWait, GivesWhetherTheProgramStartedAndHowItEnded) {
  test::TempDir dir;
  // A program ended by a signal reports 128 plus the signal's number, as shells do: kill -9 gives
  // 137. It still counts as started.
  struct Case {
    const char* Body;
    TRunResult Expected;
  } const cases[] = {{"exit 0\n", {true, 0}}, {"exit 3\n", {true, 3}}, {"kill -9 $$\n", {true, 128 + 9}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Body);
    TimedHost host;
    // Each round writes over the same script, which works because the previous program has ended
    // by the time RunAndWait returns.
    const TRunResult result = RunAndWait(WriteProgram(dir / "p", c.Body), {}, host);
    EXPECT_EQ(result.Started, c.Expected.Started);
    EXPECT_EQ(result.ExitStatus, c.Expected.ExitStatus);
  }
  TimedHost host;
  EXPECT_FALSE(RunAndWait(dir / "missing", {}, host).Started);
}

}  // namespace
}  // namespace velquin
