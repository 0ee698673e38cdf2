// The two extraction commands with their overwrite question and folder choice.

#include "ExtractAssets.h"
#include "ExtractSources.h"
#include "FolderDialog.h"
#include "OverwriteDialog.h"
#include "Unit_Velquin.h"

namespace {

using TExtractCommand = void (*)(const velquin::ManifestState&, std::span<const velquin::TAssetIndex* const>,
                                 velquin::TExtractSettings&, velquin::Host&);

// Runs an extraction command over the selection in the busy state, with a loaded sound stopped
// and rewound first; the chosen folder becomes the next run's initial folder.
void RunExtractCommand(TForm1& form, TExtractCommand command) {
  if (form.IsBusy()) return;
  form.EnterBusy();
  try {
    form.StopSound();
    velquin::TExtractSettings settings{form.ExtractDirectory, form.EALayer3FileName};
    // The command reports its own failures once its progress is shown.
    command(form.State, form.SelectedAssetIndexes(), settings, form);
    form.ExtractDirectory = settings.ExtractDirectory;
  } catch (...) {
    form.ReportException(std::current_exception());
  }
  form.LeaveBusy();
}

}  // namespace

void TForm1::MMEditExtractAssetsClick() { RunExtractCommand(*this, velquin::ExtractAssets); }

void TForm1::MMEditExtractSourcesClick() { RunExtractCommand(*this, velquin::ExtractSources); }

int TForm1::ConfirmOverwrite(const std::filesystem::path& fileName) { return ShowOverwriteQuestion(this, fileName); }

std::filesystem::path TForm1::BrowseForFolder(const std::string& title,
                                              const std::filesystem::path& initialFolder) {
  return ChooseFolder(this, QString::fromStdString(title), initialFolder);
}
