#include "Host.h"

namespace velquin {

bool Host::OverwritePrompt(const std::filesystem::path& fileName) {
  // The name itself decides, not what a link of that name points to: the write replaces a link,
  // so a dangling one is an existing file too.
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(fileName, ec);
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
