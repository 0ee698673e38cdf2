// The main window's frame: its controls and menu, the window's own keys, start, show and close,
// the busy state, the message pump and File > Open.

#include "Unit_Velquin.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <cerrno>
#include <clocale>
#include <system_error>

#include "AssetListBox.h"
#include "EmbeddedFiles.h"
#include "Errors.h"
#include "ExceptionHandler.h"
#include "HeldFile.h"
#include "InfoDialog.h"
#include "LauncherEntry.h"
#include "PictureImage.h"
#include "SoundPreview.h"
#include "QtText.h"

namespace fs = std::filesystem;

namespace {

// Designed client area and the smallest window.
constexpr int DesignedClientWidth = 883;
constexpr int DesignedClientHeight = 639;
constexpr int MinimumWindowWidth = 635;
constexpr int MinimumWindowHeight = 474;
// Minimum sizes of the panes on both sides of each splitter.
constexpr int ColumnMinimum = 300;
constexpr int RowMinimum = 119;
// The message pump runs the event loop at most this often.
constexpr qint64 PumpIntervalMs = 15;

#if defined(_WIN32)
constexpr const char* EALayer3Name = "EALayer3.exe";
constexpr const char* LibMpg123Name = "libmpg123.dll";
#else
constexpr const char* EALayer3Name = "EALayer3";
constexpr const char* LibMpg123Name = "libmpg123.so.0";
#endif

QFrame* FlatFrame(QWidget* parent, const char* name) {
  auto* frame = new QFrame(parent);
  frame->setObjectName(name);
  frame->setFrameShape(QFrame::StyledPanel);
  return frame;
}

QPlainTextEdit* InfoMemo(QWidget* parent, const char* name) {
  auto* memo = new QPlainTextEdit(parent);
  memo->setObjectName(name);
  memo->setReadOnly(true);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo->setFrameShape(QFrame::NoFrame);
  memo->setMinimumHeight(RowMinimum);
  return memo;
}

QSplitter* PaneSplitter(Qt::Orientation orientation, QWidget* parent, const char* name) {
  auto* splitter = new QSplitter(orientation, parent);
  splitter->setObjectName(name);
  splitter->setHandleWidth(3);
  splitter->setChildrenCollapsible(false);
  splitter->setOpaqueResize(true);
  return splitter;
}

// The far pane takes what the window gains or loses; the near pane keeps its size.
void KeepNearPane(QSplitter* splitter) {
  splitter->setStretchFactor(0, 0);
  splitter->setStretchFactor(1, 1);
}

template <typename T>
T* Named(T* widget, const char* name) {
  widget->setObjectName(name);
  return widget;
}

// One column of the manifest pane: a container at least a column wide, holding a vertical
// splitter with the column's memo on top; the caller adds the pane below the memo.
void MemoColumn(QSplitter* parent, QWidget*& container, const char* containerName, QSplitter*& splitter,
                const char* splitterName, QPlainTextEdit*& memo, const char* memoName) {
  container = Named(new QWidget(parent), containerName);
  container->setMinimumWidth(ColumnMinimum);
  auto* layout = new QVBoxLayout(container);
  layout->setContentsMargins(0, 0, 0, 0);
  splitter = PaneSplitter(Qt::Vertical, container, splitterName);
  layout->addWidget(splitter);
  memo = InfoMemo(splitter, memoName);
}

void CreateFolder(const fs::path& folder) {
  std::error_code ec;
  if (folder.empty()) ec = std::make_error_code(std::errc::no_such_file_or_directory);
  else fs::create_directories(folder, ec);
  if (ec) throw velquin::EInOutError("Unable to create directory", ec.value());
}

}  // namespace

TForm1::TForm1(QString commandLineFile, QWidget* parent)
    : QMainWindow(parent), FCommandLineFile(std::move(commandLineFile)), FTaskbarList(std::make_unique<TLauncherEntry>()) {
  setObjectName("Form1");
  setWindowTitle("Velquin");
  QFont font("Tahoma");
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(11);
  setFont(font);
  CreateControls();
  CreateMenu();
  setMinimumSize(MinimumWindowWidth, MinimumWindowHeight);
  resize(DesignedClientWidth, DesignedClientHeight + menuBar()->sizeHint().height());
  FPumpClock.start();
  FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::CreateControls() {
  StatusBar1 = Named(new QStatusBar(this), "StatusBar1");
  StatusBar1->setSizeGripEnabled(false);
  StatusBar1->setFixedHeight(19);
  setStatusBar(StatusBar1);

  // Lies over the status bar; ProgressStart places it after the status text.
  ProgressBar1 = Named(new QProgressBar(StatusBar1), "ProgressBar1");
  ProgressBar1->setTextVisible(false);
  ProgressBar1->setMinimum(0);
  ProgressBar1->setMaximum(0);
  ProgressBar1->setGeometry(112, 4, 752, 13);
  ProgressBar1->hide();

  PanelClient = Named(new QWidget(this), "PanelClient");
  setCentralWidget(PanelClient);
  auto* clientLayout = new QVBoxLayout(PanelClient);
  clientLayout->setContentsMargins(8, 8, 8, 8);
  PanelManifest = Named(new QWidget(PanelClient), "PanelManifest");
  clientLayout->addWidget(PanelManifest);
  auto* manifestLayout = new QVBoxLayout(PanelManifest);
  manifestLayout->setContentsMargins(0, 0, 0, 0);

  Splitter1 = PaneSplitter(Qt::Horizontal, PanelManifest, "Splitter1");
  manifestLayout->addWidget(Splitter1);

  // Left column: manifest information over the filter and the asset list.
  MemoColumn(Splitter1, PanelListContainer, "PanelListContainer", Splitter2, "Splitter2", MManifestInfo,
             "MManifestInfo");
  PanelList = Named(new QWidget(Splitter2), "PanelList");
  PanelList->setMinimumHeight(RowMinimum);
  auto* listLayout = new QVBoxLayout(PanelList);
  listLayout->setContentsMargins(0, 0, 0, 0);
  listLayout->setSpacing(0);

  PanelFilter = FlatFrame(PanelList, "PanelFilter");
  PanelFilter->setFixedHeight(87);
  auto* filterLayout = new QGridLayout(PanelFilter);
  filterLayout->setContentsMargins(6, 6, 6, 4);
  filterLayout->setHorizontalSpacing(4);
  filterLayout->setVerticalSpacing(0);
  LabelFilter = Named(new QLabel("Filter:", PanelFilter), "LabelFilter");
  EditFilter = Named(new QLineEdit(PanelFilter), "EditFilter");
  EditFilter->setFixedHeight(21);
  CheckBoxCase = Named(new QCheckBox("Case-sensitive", PanelFilter), "CheckBoxCase");
  CheckBoxFullAssetsOnly = Named(new QCheckBox("Full Assets Only", PanelFilter), "CheckBoxFullAssetsOnly");
  CheckBoxOriginalSorting = Named(new QCheckBox("Original Sorting", PanelFilter), "CheckBoxOriginalSorting");
  filterLayout->addWidget(LabelFilter, 0, 0);
  filterLayout->addWidget(EditFilter, 0, 1);
  filterLayout->setRowMinimumHeight(1, 3);
  filterLayout->addWidget(CheckBoxCase, 2, 1);
  filterLayout->addWidget(CheckBoxFullAssetsOnly, 3, 1);
  filterLayout->addWidget(CheckBoxOriginalSorting, 4, 1);
  filterLayout->setRowStretch(5, 1);
  listLayout->addWidget(PanelFilter);

  ListBox1 = Named(new TAssetListBox(PanelList), "ListBox1");
  listLayout->addWidget(ListBox1);
  KeepNearPane(Splitter2);

  // Right column: asset information over the preview area.
  MemoColumn(Splitter1, PanelContentContainer, "PanelContentContainer", Splitter3, "Splitter3", MAssetInfo,
             "MAssetInfo");
  PanelContent = Named(new QStackedWidget(Splitter3), "PanelContent");
  PanelContent->setMinimumHeight(RowMinimum);
  KeepNearPane(Splitter3);
  KeepNearPane(Splitter1);

  PanelDefault = FlatFrame(PanelContent, "PanelDefault");
  PanelContent->addWidget(PanelDefault);

  // Texture preview: the picture area over the options strip.
  PanelTexture = Named(new QWidget(PanelContent), "PanelTexture");
  auto* textureLayout = new QVBoxLayout(PanelTexture);
  textureLayout->setContentsMargins(1, 1, 1, 1);
  textureLayout->setSpacing(0);
  ScrollBox1 = Named(new QScrollArea(PanelTexture), "ScrollBox1");
  ScrollBox1->setFrameShape(QFrame::NoFrame);
  ScrollBox1->setAutoFillBackground(true);
  ScrollBox1->viewport()->setAutoFillBackground(true);
  Image1 = Named(new TPictureImage, "Image1");
  Image1->SetProportional(true);
  // Image1's size is set by ScrollBox1Resize, not by the scroll area.
  ScrollBox1->setWidgetResizable(false);
  ScrollBox1->setWidget(Image1);
  textureLayout->addWidget(ScrollBox1);
  PanelOptions = Named(new QFrame(PanelTexture), "PanelOptions");
  PanelOptions->setFixedHeight(61);
  PanelOptions->setFrameShape(QFrame::NoFrame);
  auto* optionsLine = new QFrame(PanelOptions);
  optionsLine->setFrameShape(QFrame::HLine);
  optionsLine->setFrameShadow(QFrame::Sunken);
  optionsLine->setGeometry(0, 0, 4000, 2);
  RadioButton1 = Named(new QRadioButton("Original size", PanelOptions), "RadioButton1");
  RadioButton1->setGeometry(8, 4, 105, 17);
  RadioButton1->setChecked(true);
  RadioButton2 = Named(new QRadioButton("Stretch", PanelOptions), "RadioButton2");
  RadioButton2->setGeometry(8, 20, 105, 17);
  CheckBox1 = Named(new QCheckBox("Proportional", PanelOptions), "CheckBox1");
  CheckBox1->setGeometry(24, 36, 90, 17);
  CheckBox1->setChecked(true);
  CheckBox2 = Named(new QCheckBox("Center", PanelOptions), "CheckBox2");
  CheckBox2->setGeometry(120, 4, 97, 17);
  CheckBox4 = Named(new QCheckBox("Transparency", PanelOptions), "CheckBox4");
  CheckBox4->setGeometry(120, 20, 97, 17);
  CheckBox4->setChecked(true);
  LabelColor = Named(new QLabel("Background:", PanelOptions), "LabelColor");
  LabelColor->move(120, 38);
  LabelColor->adjustSize();
  PanelColor = Named(new QFrame(PanelOptions), "PanelColor");
  // Beside the caption, whatever width the caption takes in the desktop's font.
  PanelColor->setGeometry(std::max(185, LabelColor->geometry().right() + 4), 38, 25, 15);
  PanelColor->setFrameShape(QFrame::Panel);
  PanelColor->setFrameShadow(QFrame::Sunken);
  PanelColor->setAutoFillBackground(true);
  textureLayout->addWidget(PanelOptions);
  PanelContent->addWidget(PanelTexture);

  // Sound preview: time text, position bar, play/pause and stop, loop switch.
  PanelSound = FlatFrame(PanelContent, "PanelSound");
  auto* soundLayout = new QGridLayout(PanelSound);
  soundLayout->setContentsMargins(0, 8, 0, 0);
  soundLayout->setHorizontalSpacing(6);
  soundLayout->setVerticalSpacing(2);
  LabelSound = Named(new QLabel("0:00.000/0:00.000", PanelSound), "LabelSound");
  LabelSound->setContentsMargins(8, 0, 0, 0);
  DSTrackBar1 = Named(new TPositionBar(PanelSound), "DSTrackBar1");
  DSTrackBar1->setFixedHeight(25);
  DSTrackBar1->setTickPosition(QSlider::NoTicks);
  DSTrackBar1->setRange(0, 0);
  DSTrackBar1->setPageStep(1);
  BitBtn1 = Named(new QPushButton(PanelSound), "BitBtn1");
  BitBtn1->setFixedSize(25, 25);
  BitBtn2 = Named(new QPushButton(PanelSound), "BitBtn2");
  BitBtn2->setFixedSize(25, 25);
  BitBtn2->setIcon(style()->standardIcon(QStyle::SP_MediaStop));
  CheckBoxSoundLoop = Named(new QCheckBox("Loop", PanelSound), "CheckBoxSoundLoop");
  auto* buttonRow = new QHBoxLayout;
  buttonRow->setContentsMargins(6, 0, 0, 0);
  buttonRow->setSpacing(6);
  buttonRow->addWidget(BitBtn1);
  buttonRow->addWidget(BitBtn2);
  buttonRow->addWidget(CheckBoxSoundLoop);
  buttonRow->addStretch(1);
  soundLayout->addWidget(LabelSound, 0, 0);
  soundLayout->addWidget(DSTrackBar1, 1, 0);
  soundLayout->addLayout(buttonRow, 2, 0);
  soundLayout->setRowStretch(3, 1);
  PanelContent->addWidget(PanelSound);
  CreateSoundPlayer();
  ShowPreviewPanel(PanelDefault);
  SetBackgroundColor(0);

  // Non-visual components.
  ClickTimer = Named(new QTimer(this), "ClickTimer");
  ClickTimer->setSingleShot(true);
  ColorDialog1 = Named(new QColorDialog(this), "ColorDialog1");

  // Handlers.
  connect(CheckBoxCase, &QCheckBox::toggled, this, [this] { CheckBoxCaseClick(); });
  connect(CheckBoxFullAssetsOnly, &QCheckBox::toggled, this, [this] { CheckBoxFullAssetsOnlyClick(); });
  connect(CheckBoxOriginalSorting, &QCheckBox::toggled, this, [this] { CheckBoxOriginalSortingClick(); });
  static_cast<TAssetListBox*>(ListBox1)->OnClick = [this] { ListBox1Click(); };
  connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { ListBox1DblClick(); });
  connect(ClickTimer, &QTimer::timeout, this, [this] { ClickTimerTimer(); });
  ConnectTexturePreview();
  for (QWidget* keyTarget : {static_cast<QWidget*>(ListBox1), static_cast<QWidget*>(MManifestInfo),
                             static_cast<QWidget*>(MAssetInfo), static_cast<QWidget*>(EditFilter)})
    keyTarget->installEventFilter(this);
}

void TForm1::CreateMenu() {
  const auto item = [this](QMenu* menu, const char* name, const char* caption, const char* key, auto handler) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    action->setShortcut(QKeySequence(key));
    connect(action, &QAction::triggered, this, handler);
    return action;
  };
  QMenu* file = menuBar()->addMenu("File");
  MMFileOpen = item(file, "MMFileOpen", "Open...", "Ctrl+O", [this] { MMFileOpenClick(); });
  MMFileExit = item(file, "MMFileExit", "Exit", "Alt+F4", [this] { MMFileExitClick(); });
  QMenu* edit = menuBar()->addMenu("Edit");
  MMEditExtractAssets =
      item(edit, "MMEditExtractAssets", "Extract Assets...", "Ctrl+E", [this] { MMEditExtractAssetsClick(); });
  MMEditExtractSources =
      item(edit, "MMEditExtractSources", "Extract Sources...", "Ctrl+S", [this] { MMEditExtractSourcesClick(); });
  QMenu* help = menuBar()->addMenu("Help");
  MMHelpInfo = item(help, "MMHelpInfo", "Info...", "F1", [this] { MMHelpInfoClick(); });
  UpdateCommandStates();
}

// ---- busy state ----

void TForm1::EnterBusy() {
  if (FBusyDepth++ == 0) {
    PanelClient->setEnabled(false);
    UpdateCommandStates();
  }
}

void TForm1::LeaveBusy() {
  if (FBusyDepth == 0 || --FBusyDepth > 0) return;
  PanelClient->setEnabled(true);
  UpdateCommandStates();
}

void TForm1::SetExtractAssetsEnabled(bool enabled) {
  FExtractAssetsAllowed = enabled;
  UpdateCommandStates();
}

void TForm1::SetExtractSourcesEnabled(bool enabled) {
  FExtractSourcesAllowed = enabled;
  UpdateCommandStates();
}

void TForm1::UpdateCommandStates() {
  const bool idle = !IsBusy();
  MMFileOpen->setEnabled(idle);
  MMEditExtractAssets->setEnabled(idle && FExtractAssetsAllowed);
  MMEditExtractSources->setEnabled(idle && FExtractSourcesAllowed);
}

void TForm1::ShowPreviewPanel(QWidget* panel) { PanelContent->setCurrentWidget(panel); }

void TForm1::RewritePreviewFile(std::span<const uint8_t> bytes) {
  if (!FPreviewFileLock) throw velquin::FileCreateError(PreviewFileName.string());
  FPreviewFileLock->Rewrite(bytes);
}

void TForm1::ReportException(std::exception_ptr error) {
  LogException(error, LogFileName);
  ShowExceptionMessage(error, this);
}

void TForm1::SetBackgroundColor(uint32_t color) {
  FBackgroundColor = color;
  const QColor rgb(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
  for (QWidget* widget : {static_cast<QWidget*>(PanelColor), ScrollBox1->viewport()}) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, rgb);
    widget->setPalette(palette);
  }
}

void TForm1::Pump() {
  if (FPumpClock.elapsed() < PumpIntervalMs) return;
  FPumpClock.restart();
  QCoreApplication::processEvents();
}

// ---- start, show, close ----

void TForm1::FormCreate() {
  EnterBusy();
  try {
    // Number text never follows the user's regional settings.
    std::setlocale(LC_NUMERIC, "C");
    ClickTimer->setInterval(QApplication::doubleClickInterval());
    StartFiles();
    ReadStartSettings();
  } catch (...) {
    // The window opens all the same; what the start left undone stays empty, and the commands
    // that need it fail with their own report.
    ReportException(std::current_exception());
  }
  LeaveBusy();
}

void TForm1::StartFiles() {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).trimmed();
  if (!documents.isEmpty()) {
    AppDirectory = ToPath(documents) / "Velquin";
    SettingsDirectory = AppDirectory;
    TempDirectory = AppDirectory / "Temp";
  }
  CreateFolder(AppDirectory);
  CreateFolder(SettingsDirectory);
  CreateFolder(TempDirectory);
  // Set first, so that a failure of the steps below is logged too.
  LogFileName = TempDirectory / "Log.txt";

  // Without embedded decoder files the start writes and holds none; a decoder put into the
  // folder by hand is then used and left in place.
  const auto holdDecoderFile = [](const fs::path& fileName, std::span<const uint8_t> bytes, fs::perms perms) {
    return bytes.empty() ? nullptr : THeldFile::HoldShared(fileName, bytes, perms);
  };
  EALayer3FileName = TempDirectory / EALayer3Name;
  FEALayer3Lock = holdDecoderFile(EALayer3FileName, EmbeddedEALayer3(),
                                  fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
  LibMpg123FileName = TempDirectory / LibMpg123Name;
  FLibMpg123Lock = holdDecoderFile(LibMpg123FileName, EmbeddedLibMpg123(),
                                   fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                       fs::perms::others_read);

  FPreviewFileLock =
      THeldFile::CreatePreview(TempDirectory, QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdString());
  PreviewFileName = FPreviewFileLock->Path();
}

void TForm1::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (FShown) return;
  FShown = true;
  ApplyStartPaneSizes();
  // After the window is on screen, so the opening of a command-line manifest shows its progress.
  QTimer::singleShot(0, this, [this] { FormShow(); });
}

void TForm1::ApplyStartPaneSizes() {
  // The near pane takes the stored size, the far pane the rest of the splitter.
  const auto apply = [](QSplitter* splitter, int nearSize) {
    const int total = splitter->orientation() == Qt::Horizontal ? splitter->width() : splitter->height();
    splitter->setSizes({nearSize, std::max(0, total - splitter->handleWidth() - nearSize)});
  };
  apply(Splitter1, FStartPaneSizes[0]);
  apply(Splitter2, FStartPaneSizes[1]);
  apply(Splitter3, FStartPaneSizes[2]);
}

void TForm1::FormShow() {
  EnterBusy();
  try {
    ReadShowSettings();
    if (!FCommandLineFile.isEmpty()) OpenManifest(ToPath(FCommandLineFile));
  } catch (...) {
    ReportException(std::current_exception());
  }
  LeaveBusy();
  MManifestInfo->setFocus();
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (FClosing) {
    event->accept();
    return;
  }
  // Refused without a message while a command runs; the command goes on.
  if (IsBusy()) {
    event->ignore();
    return;
  }
  FClosing = true;
  EnterBusy();
  try {
    StopSoundPreview();
    CreateFolder(AppDirectory);
    CreateFolder(SettingsDirectory);
    CreateFolder(TempDirectory);
    // A start that failed before reading the settings would replace them with its defaults.
    if (FSettingsRead) WriteSettings();
  } catch (...) {
    ReportException(std::current_exception());
  }
  CloseFiles();
  FTaskbarList->SetProgressState(TLauncherEntry::NoProgress);
  event->accept();
}

void TForm1::CloseFiles() {
  State = velquin::ManifestState();
  SortedNames.Clear();
  for (auto* lock : {&FPreviewFileLock, &FEALayer3Lock, &FLibMpg123Lock}) {
    if (*lock) (*lock)->ReleaseAndDelete();
    lock->reset();
  }
}

// ---- layout rules and keys ----

void TForm1::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  FormResize();
}

void TForm1::FormResize() {
  // The splitters keep the far pane of each at its minimum size themselves (both panes carry
  // their minimum and the near pane gives way); what is left is the bar anchored to the bottom.
  PlaceProgressBar();
}

bool TForm1::event(QEvent* event) {
  // The status bar holds the running command's status text; menu entries passing under the
  // mouse must not replace it with their (empty) tips.
  if (event->type() == QEvent::StatusTip) return true;
  return QMainWindow::event(event);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  // Key presses reach the focused control; the filter sees them first.
  if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
      FormShortCut(static_cast<QWidget*>(watched), static_cast<QKeyEvent*>(event)))
    return true;
  return QMainWindow::eventFilter(watched, event);
}

bool TForm1::FormShortCut(QWidget* focus, QKeyEvent* key) {
  const bool ctrlA = key->key() == Qt::Key_A && (key->modifiers() & Qt::ControlModifier);
  try {
    if (ctrlA && focus == ListBox1) {
      {
        const QSignalBlocker quiet(ListBox1);
        ListBox1->selectAll();
      }
      ListBox1Click();
      return true;
    }
    if (ctrlA && (focus == MManifestInfo || focus == MAssetInfo)) {
      static_cast<QPlainTextEdit*>(focus)->selectAll();
      return true;
    }
    if (focus == EditFilter && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
      if (EditFilter->text() != FilterText) {
        FilterText = EditFilter->text();
        const int start = EditFilter->selectionStart();
        const int length = EditFilter->selectionLength();
        const int cursor = EditFilter->cursorPosition();
        SetFilter();
        EditFilter->setFocus();
        if (start >= 0) EditFilter->setSelection(start, length);
        else EditFilter->setCursorPosition(cursor);
      }
      return true;
    }
  } catch (...) {
    ReportException(std::current_exception());
  }
  return false;
}

// ---- menu commands ----

void TForm1::MMFileOpenClick() {
  if (IsBusy()) return;
  EnterBusy();
  try {
    StopSoundPreview();
    const QString fileName = RunOpenDialog();
    if (!fileName.isEmpty()) OpenManifest(ToPath(fileName));
  } catch (...) {
    ReportException(std::current_exception());
  }
  LeaveBusy();
}

QString TForm1::RunOpenDialog() {
  // Made anew for each opening from the kept folder and file name, so that nothing of it
  // outlives the command: its completion list would pop up over the window once the folder it
  // completes from has finished loading.
  QFileDialog OpenDialog1(this);
  OpenDialog1.setObjectName("OpenDialog1");
  OpenDialog1.setFileMode(QFileDialog::ExistingFile);
  OpenDialog1.setAcceptMode(QFileDialog::AcceptOpen);
  OpenDialog1.setDefaultSuffix("manifest");
  OpenDialog1.setNameFilters({"Manifest file (*.manifest)", "All files (*)"});
  const QString folder = FOpenPickedFolder.isEmpty() ? FOpenStartFolder : FOpenPickedFolder;
  if (!folder.isEmpty()) OpenDialog1.setDirectory(folder);
  if (!FOpenFileName.isEmpty()) OpenDialog1.selectFile(FOpenFileName);
  if (OpenDialog1.exec() != QDialog::Accepted || OpenDialog1.selectedFiles().isEmpty()) return {};
  const QString fileName = OpenDialog1.selectedFiles().constFirst();
  FOpenPickedFolder = QFileInfo(fileName).absolutePath();
  FOpenFileName = QFileInfo(fileName).fileName();
  return fileName;
}

void TForm1::MMFileExitClick() { close(); }

void TForm1::MMHelpInfoClick() { ShowInfoDialog(this); }
