// The progress protocol of the main window: status text and bar in the status bar, mirrored on
// the taskbar button through the launcher entry.

#include <QFontMetrics>
#include <QProgressBar>
#include <QStatusBar>

#include "ExceptionHandler.h"
#include "LauncherEntry.h"
#include "QtText.h"
#include "Unit_Velquin.h"

namespace {
// Where the status bar draws its message, the space between the text and the bar, and between
// the bar and the status bar's end.
constexpr int StatusTextLeft = 6;
constexpr int BarGap = 6;
constexpr int BarEndMargin = 18;
constexpr int BarTop = 4;
constexpr int BarHeight = 13;
}  // namespace

void TForm1::PlaceProgressBar() {
  ProgressBar1->setGeometry(FProgressLeft, BarTop, std::max(0, StatusBar1->width() - FProgressLeft - BarEndMargin),
                            BarHeight);
}

void TForm1::SetProgressState(TProgressState state) {
  FProgressState = state;
  // The three states in the colours users know from the Windows bar: green, yellow, red.
  static const QColor colours[] = {QColor(0x06, 0xB0, 0x25), QColor(0xDA, 0xCB, 0x26), QColor(0xDA, 0x26, 0x26)};
  QPalette palette = ProgressBar1->palette();
  palette.setColor(QPalette::Highlight, colours[static_cast<int>(state)]);
  ProgressBar1->setPalette(palette);
}

void TForm1::ProgressStart(int stepCount, const std::string& status) {
  const QString text = ToQString(status);
  FProgressLeft = StatusTextLeft + QFontMetrics(StatusBar1->font()).horizontalAdvance(text) + BarGap;
  PlaceProgressBar();
  // A range of 0 would show the bar's busy animation; no steps show an empty bar instead.
  FProgressSteps = std::max(0, stepCount);
  ProgressBar1->setRange(0, std::max(1, FProgressSteps));
  ProgressBar1->setValue(0);
  FProgressPosition = FProgressShown = 0;
  SetProgressState(TProgressState::Normal);
  StatusBar1->showMessage(text);
  ProgressBar1->show();
  ProgressBar1->raise();
  FTaskbarList->SetProgressState(TLauncherEntry::Normal);
}

void TForm1::ProgressStep() {
  FProgressPosition = std::min(FProgressPosition + 1, FProgressSteps);
  const auto permille = [this](int position) { return static_cast<int64_t>(position) * 1000 / std::max(1, FProgressSteps); };
  if (permille(FProgressPosition) != permille(FProgressShown) || FProgressPosition == FProgressSteps) ShowProgressPosition();
}

void TForm1::ShowProgressPosition() {
  if (FProgressShown == FProgressPosition) return;
  FProgressShown = FProgressPosition;
  ProgressBar1->setValue(FProgressPosition);
  FTaskbarList->SetProgressValue(FProgressPosition, FProgressSteps);
}

void TForm1::ProgressEnd() {
  ProgressBar1->hide();
  StatusBar1->clearMessage();
  SetProgressState(TProgressState::Normal);
  FTaskbarList->SetProgressState(TLauncherEntry::NoProgress);
}

void TForm1::ProgressError(std::exception_ptr error) {
  ShowProgressPosition();
  SetProgressState(TProgressState::Error);
  FTaskbarList->SetProgressState(TLauncherEntry::Error);
  ProgressBar1->repaint();
  ReportException(error);
  ProgressEnd();
}

void TForm1::ProgressPause() {
  ShowProgressPosition();
  SetProgressState(TProgressState::Paused);
  FTaskbarList->SetProgressState(TLauncherEntry::Paused);
  ProgressBar1->repaint();
}

void TForm1::ProgressContinue() {
  SetProgressState(TProgressState::Normal);
  FTaskbarList->SetProgressState(TLauncherEntry::Normal);
}
