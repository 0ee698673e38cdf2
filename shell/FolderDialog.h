#pragma once
// The folder question of the extraction commands.

#include <QString>

#include <filesystem>

class QWidget;

// A modal folder dialog titled `title` that starts at `initial` (or its default place when that
// folder does not exist) and accepts only existing folders. Gives the chosen folder without a
// trailing separator (except the root "/"), or an empty path when the user cancels.
std::filesystem::path ChooseFolder(QWidget* parent, const QString& title, const std::filesystem::path& initial);
