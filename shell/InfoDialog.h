#pragma once
// Help > Info...: product name, version and copyright with the maker's web page and e-mail
// address as links that open in the desktop's browser and mail program.

#include <QDialog>

class QLabel;

class TInfoDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TInfoDialog(QWidget* parent = nullptr);

  QLabel* TitleLabel() const { return FTitle; }
  QLabel* TextLabel() const { return FText; }

  // Opens the clicked link through the desktop; the dialog stays open.
  void TaskDialog1HyperlinkClicked(const QString& link);

 private:
  QLabel* FTitle = nullptr;
  QLabel* FText = nullptr;
};

// Shows the dialog modally.
void ShowInfoDialog(QWidget* parent);
