#pragma once
// A Host without a window: records what the core reports and answers the questions from
// scripted values, so every command can be run and checked headless.

#include <deque>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "Host.h"

namespace velquin::test {

class HeadlessHost : public Host {
 public:
  void Pump() override { ++PumpCount; }
  void ProgressStart(int stepCount, const std::string& status) override;
  void ProgressStep() override;
  void ProgressEnd() override;
  void ProgressError(std::exception_ptr error) override;
  void ProgressPause() override;
  void ProgressContinue() override;
  std::filesystem::path BrowseForFolder(const std::string& title, const std::filesystem::path& initialFolder) override;

  // Message of the last error reported through ProgressError (empty when none).
  std::string LastErrorMessage() const;

  // Calls in order, e.g. "start 3 Opening Manifest:", "step", "pause", "continue", "end", "error <msg>".
  std::vector<std::string> Calls;
  long long PumpCount = 0;
  int Position = 0;
  int StepCount = 0;
  std::vector<std::exception_ptr> Errors;

  // Answers for the overwrite question, taken front first; when empty, the question answers Yes.
  std::deque<int> OverwriteAnswers;
  std::vector<std::filesystem::path> OverwriteQuestions;
  // The folder that BrowseForFolder gives (empty: cancelled); the questions asked are recorded.
  std::filesystem::path ChosenFolder;
  std::vector<std::pair<std::string, std::filesystem::path>> FolderQuestions;

 protected:
  int ConfirmOverwrite(const std::filesystem::path& fileName) override;
};

}  // namespace velquin::test
