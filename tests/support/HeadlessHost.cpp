/*
 * Progress calls and overwrite questions go into Calls as text in the order they arrive, while
 * folder questions are kept in a list of their own; the answers come from values set beforehand.
 */
#include "HeadlessHost.h"

namespace velquin::test {

void HeadlessHost::ProgressStart(int stepCount, const std::string& status) {
  StepCount = stepCount;
  // Only the position restarts; Calls and Errors keep growing when one host serves several runs.
  Position = 0;
  Calls.push_back("start " + std::to_string(stepCount) + " " + status);
}

void HeadlessHost::ProgressStep() {
  ++Position;
  Calls.push_back("step");
}

void HeadlessHost::ProgressEnd() { Calls.push_back("end"); }

void HeadlessHost::ProgressError(std::exception_ptr error) {
  // Stored first, because LastErrorMessage reads the back of Errors.
  Errors.push_back(error);
  Calls.push_back("error " + LastErrorMessage());
}

void HeadlessHost::ProgressPause() { Calls.push_back("pause"); }
void HeadlessHost::ProgressContinue() { Calls.push_back("continue"); }

std::filesystem::path HeadlessHost::BrowseForFolder(const std::string& title,
                                                    const std::filesystem::path& initialFolder) {
  FolderQuestions.emplace_back(title, initialFolder);
  return ChosenFolder;
}

std::string HeadlessHost::LastErrorMessage() const {
  if (Errors.empty()) return {};
  // An exception_ptr gives no direct access to its exception, so it is thrown again to read the
  // message; it must not be null.
  try {
    std::rethrow_exception(Errors.back());
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

int HeadlessHost::ConfirmOverwrite(const std::filesystem::path& fileName) {
  OverwriteQuestions.push_back(fileName);
  Calls.push_back("ask " + fileName.filename().string());
  if (OverwriteAnswers.empty()) return Yes;
  const int answer = OverwriteAnswers.front();
  OverwriteAnswers.pop_front();
  return answer;
}

}  // namespace velquin::test
