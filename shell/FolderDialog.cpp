#include "FolderDialog.h"

#include <QFile>
#include <QFileDialog>

std::filesystem::path ChooseFolder(QWidget* parent, const QString& title, const std::filesystem::path& initial) {
  // A start folder that is gone would otherwise land in the name box and be refused on OK.
  std::error_code ec;
  const QString start = std::filesystem::is_directory(initial, ec) ? QFile::decodeName(initial.c_str()) : QString();
  QFileDialog dialog(parent, title, start);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return {};
  return std::filesystem::path(QFile::encodeName(chosen.first()).toStdString());
}
