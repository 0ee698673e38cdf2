#include "OverwriteDialog.h"

#include <QFile>
#include <QMessageBox>

#include "Host.h"

int ShowOverwriteQuestion(QWidget* parent, const std::filesystem::path& fileName) {
  QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"),
                  QStringLiteral("\"%1\" already exists. Overwrite?").arg(QFile::decodeName(fileName.c_str())),
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::NoToAll | QMessageBox::YesToAll, parent);
  // A file name such as "<b>x</b>.xml" must not turn into markup.
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(QMessageBox::Yes);
  // Without an escape button the box would refuse Escape and the close button.
  box.setEscapeButton(QMessageBox::No);
  switch (box.exec()) {
    case QMessageBox::Yes: return velquin::Host::Yes;
    case QMessageBox::YesToAll: return velquin::Host::YesToAll;
    case QMessageBox::NoToAll: return velquin::Host::NoToAll;
    default: return velquin::Host::No;
  }
}
