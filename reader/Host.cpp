#include "Host.h"

namespace velquin {

bool Host::OverwritePrompt(const std::filesystem::path& fileName) {
  std::error_code ec;
  const auto status = std::filesystem::status(fileName, ec);
  if (ec || !std::filesystem::exists(status) || std::filesystem::is_directory(status)) return true;
  if (AskOverwrite) {
    ProgressPause();
    OverwriteAnswer = ConfirmOverwrite(fileName);
    ProgressContinue();
  }
  if (OverwriteAnswer == NoToAll || OverwriteAnswer == YesToAll) AskOverwrite = false;
  return OverwriteAnswer == Yes || OverwriteAnswer == YesToAll;
}

}  // namespace velquin
