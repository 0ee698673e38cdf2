// The two extraction commands with their overwrite question and folder choice.

#include "ExtractSources.h"
#include "FolderDialog.h"
#include "OverwriteDialog.h"
#include "Unit_Velquin.h"

void TForm1::MMEditExtractAssetsClick() {}

void TForm1::MMEditExtractSourcesClick() {
  if (IsBusy()) return;
  EnterBusy();
  try {
    StopSoundPreview();
    velquin::TExtractSettings settings{ExtractDirectory, EALayer3FileName};
    // The command reports its own failures once its progress is shown.
    velquin::ExtractSources(State, SelectedAssetIndexes(), settings, *this);
    ExtractDirectory = settings.ExtractDirectory;
  } catch (...) {
    ReportException(std::current_exception());
  }
  LeaveBusy();
}

int TForm1::ConfirmOverwrite(const std::filesystem::path& fileName) { return ShowOverwriteQuestion(this, fileName); }

std::filesystem::path TForm1::BrowseForFolder(const std::string& title,
                                              const std::filesystem::path& initialFolder) {
  return ChooseFolder(this, QString::fromStdString(title), initialFolder);
}
