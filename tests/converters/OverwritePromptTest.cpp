/*
 * Plays scripted answers to the overwrite question through HeadlessHost::OverwritePrompt and
 * checks what it returns, whether it asked, and what it leaves in AskOverwrite. That flag carries
 * a run's state: it is set when a run starts, and an answer for all files clears it. While it is
 * clear, existing files get the remembered answer without a question. Paths where no file stands
 * are allowed in either state.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "HeadlessHost.h"
#include "TempDir.h"

namespace velquin {
namespace {

using test::HeadlessHost;

// One question in a scripted run: the file (existing or not), the answer the dialog gives when
// asked, whether the question is asked at all, and what OverwritePrompt returns.
struct Step {
  const char* File;
  int DialogAnswer;  // used only when Asked
  bool Asked;
  bool Allowed;
};

struct Scenario {
  const char* Name;
  std::vector<Step> Steps;
  bool AskOverwriteAfter;
};

// GoogleTest makes a new fixture for each scenario, so every one starts with the files a, b and c
// in a fresh folder. Nothing creates "new", which is why it can stand for a missing file.
class OverwriteQuestion : public ::testing::TestWithParam<Scenario> {
 protected:
  void SetUp() override {
    for (const char* name : {"a", "b", "c"}) std::ofstream(Dir / name) << "old";
    // A path that exists but is a folder, not a file: there is nothing to overwrite, so no
    // question is due.
    std::filesystem::create_directory(Dir / "folder");
  }
  test::TempDir Dir;
};

constexpr int kEscape = 2;  // what the dialog gives for Escape or the close button

TEST_P(OverwriteQuestion, AsksOnlyWhenNeeded) {
  HeadlessHost host;
  host.AskOverwrite = true;  // as each extraction command does at its start
  for (const Step& step : GetParam().Steps) {
    SCOPED_TRACE(step.File);
    // The answer is queued only for a step that should ask. A step that wrongly asks or stays
    // silent then shows in the question count, and an unused answer shows in the check after the
    // loop.
    if (step.Asked) host.OverwriteAnswers.push_back(step.DialogAnswer);
    const size_t questions = host.OverwriteQuestions.size();
    EXPECT_EQ(host.OverwritePrompt(Dir / step.File), step.Allowed);
    EXPECT_EQ(host.OverwriteQuestions.size(), questions + (step.Asked ? 1 : 0));
  }
  EXPECT_TRUE(host.OverwriteAnswers.empty());
  EXPECT_EQ(host.AskOverwrite, GetParam().AskOverwriteAfter);
}

// In the last scenario both kEscape and a plain 0 refuse just the one file and leave the flag set,
// so "c" is still asked about.
INSTANTIATE_TEST_SUITE_P(
    Answers, OverwriteQuestion,
    ::testing::Values(
        Scenario{"MissingFileNeedsNoQuestion", {{"new", 0, false, true}, {"folder", 0, false, true}}, true},
        Scenario{"NoToAllSkipsTheRestUnasked",
                 {{"a", HeadlessHost::NoToAll, true, false},
                  {"b", 0, false, false},
                  {"new", 0, false, true},
                  {"c", 0, false, false}},
                 false},
        Scenario{"YesToAllReplacesTheRestUnasked",
                 {{"a", HeadlessHost::YesToAll, true, true}, {"b", 0, false, true}, {"c", 0, false, true}},
                 false},
        Scenario{"YesAndNoAskAgain",
                 {{"a", HeadlessHost::Yes, true, true},
                  {"b", HeadlessHost::No, true, false},
                  {"c", HeadlessHost::Yes, true, true}},
                 true},
        Scenario{"EscapeCountsAsNoAndAsksAgain",
                 {{"a", kEscape, true, false}, {"b", 0, true, false}, {"c", HeadlessHost::Yes, true, true}},
                 true}),
    [](const auto& c) { return std::string(c.param.Name); });

TEST(OverwritePrompt, NewRunAsksAgainAfterToAll) {
  test::TempDir dir;
  std::ofstream(dir / "a") << "old";
  HeadlessHost host;
  // Both rounds share one host, so the second starts with YesToAll remembered from the first.
  // Setting the flag must bring the question back, and NoToAll must then take the place of the
  // older answer.
  for (const int answer : {HeadlessHost::YesToAll, HeadlessHost::NoToAll}) {
    host.AskOverwrite = true;  // the next command starts
    host.OverwriteAnswers = {answer};
    EXPECT_EQ(host.OverwritePrompt(dir / "a"), answer == HeadlessHost::YesToAll);
    // Only one answer was queued, so this second call has to be answered from memory: four calls,
    // two questions.
    EXPECT_EQ(host.OverwritePrompt(dir / "a"), answer == HeadlessHost::YesToAll);
  }
  EXPECT_EQ(host.OverwriteQuestions.size(), 2u);
}

TEST(OverwritePrompt, ProgressIsPausedExactlyWhileAsking) {
  test::TempDir dir;
  std::ofstream(dir / "a") << "old";
  HeadlessHost host;
  host.ProgressStart(5, "Extracting Sources:");
  host.ProgressStep();
  host.AskOverwrite = true;
  host.OverwriteAnswers = {HeadlessHost::YesToAll};
  // Of these three calls only the middle one may touch the progress display: "new" is missing, and
  // the last is covered by YesToAll. So "pause", "ask a" and "continue" appear once, in that
  // order.
  host.OverwritePrompt(dir / "new");
  host.OverwritePrompt(dir / "a");
  host.OverwritePrompt(dir / "a");
  EXPECT_EQ(host.Calls,
            (std::vector<std::string>{"start 5 Extracting Sources:", "step", "pause", "ask a", "continue"}));
  EXPECT_EQ(host.Position, 1);
}

}  // namespace
}  // namespace velquin
