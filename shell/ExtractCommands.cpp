// The two extraction commands with their overwrite question and folder choice.

#include "Unit_Velquin.h"

void TForm1::MMEditExtractAssetsClick() {}

void TForm1::MMEditExtractSourcesClick() {}

int TForm1::ConfirmOverwrite(const std::filesystem::path& fileName) {
  (void)fileName;
  return No;
}

std::filesystem::path TForm1::BrowseForFolder(const std::string& title,
                                              const std::filesystem::path& initialFolder) {
  (void)title;
  (void)initialFolder;
  return {};
}
