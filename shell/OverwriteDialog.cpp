#include "OverwriteDialog.h"

#include <QFile>
#include <QMessageBox>
#include <QPushButton>

#include <map>

#include "Host.h"

int ShowOverwriteQuestion(QWidget* parent, const std::filesystem::path& fileName) {
  QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"),
                  QStringLiteral("\"%1\" already exists. Overwrite?").arg(QFile::decodeName(fileName.c_str())),
                  QMessageBox::NoButton, parent);
  // A file name such as "<b>x</b>.xml" must not turn into markup.
  box.setTextFormat(Qt::PlainText);
  // Buttons of one role keep the order they are added in; the standard buttons would be
  // regrouped by role (Yes, Yes to All, No, No to All).
  const std::pair<const char*, int> answers[] = {{"&Yes", velquin::Host::Yes},
                                                 {"&No", velquin::Host::No},
                                                 {"N&o to All", velquin::Host::NoToAll},
                                                 {"Yes to &All", velquin::Host::YesToAll}};
  std::map<QAbstractButton*, int> answerOf;
  for (const auto& [caption, answer] : answers) answerOf[box.addButton(caption, QMessageBox::ActionRole)] = answer;
  const auto buttons = box.buttons();
  box.setDefaultButton(qobject_cast<QPushButton*>(buttons[0]));
  // Escape and the close button answer No, and the question stays on.
  box.setEscapeButton(buttons[1]);
  box.exec();
  const auto clicked = answerOf.find(box.clickedButton());
  return clicked == answerOf.end() ? velquin::Host::No : clicked->second;
}
