#pragma once
// The main window: layout, menu, keys, start and close, busy state, the progress display and
// every user command as a handler. The code is split by area:
//   Unit_Velquin.cpp    layout, menu, keys, start/show/close, busy state, Pump, File > Open
//   Progress.cpp        progress protocol and the launcher-entry progress
//   AssetList.cpp       opening, filter, list selection, information texts
//   TexturePreview.cpp  the texture panel: load, picture options, background colour
//   ExtractCommands.cpp the two extraction commands, overwrite question, folder choice
//   SoundPreview.cpp    the sound preview: load, player, position bar, playback timers

#include <QElapsedTimer>
#include <QImage>
#include <QMainWindow>
#include <QString>

#include <QIcon>

#include <array>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <span>

#include "AssetFilter.h"
#include "Host.h"
#include "ManifestState.h"

class QCheckBox;
class QColorDialog;
class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSlider;
class QSplitter;
class QStackedWidget;
class QStatusBar;
class QTimer;

class THeldFile;
class TPictureImage;
class TLauncherEntry;
class TPositionBar;
class TSoundPlayer;

namespace velquin {
class TAudioFile;
}

class TForm1 : public QMainWindow, public velquin::Host {
  Q_OBJECT

 public:
  // commandLineFile: the program's first argument, opened as a manifest when the window is first
  // shown (empty: none).
  explicit TForm1(QString commandLineFile = {}, QWidget* parent = nullptr);
  ~TForm1() override;

  // ---- velquin::Host ----
  // Processes pending events, at most once every few milliseconds.
  void Pump() override;
  void ProgressStart(int stepCount, const std::string& status) override;
  void ProgressStep() override;
  void ProgressEnd() override;
  void ProgressError(std::exception_ptr error) override;
  void ProgressPause() override;
  void ProgressContinue() override;
  std::filesystem::path BrowseForFolder(const std::string& title,
                                        const std::filesystem::path& initialFolder) override;

  // ---- busy state ----
  // While busy, PanelClient takes no input and File > Open and both Extract commands cannot be
  // triggered. Calls nest: the window is busy until the outermost LeaveBusy.
  void EnterBusy();
  void LeaveBusy();
  bool IsBusy() const { return FBusyDepth > 0; }

  // What the selection allows for the two Extract items. Use these instead of setEnabled on the
  // actions: the actions are enabled only when allowed and the window is not busy.
  void SetExtractAssetsEnabled(bool enabled);
  void SetExtractSourcesEnabled(bool enabled);

  // Shows one of PanelDefault, PanelTexture and PanelSound, hiding the other two.
  void ShowPreviewPanel(QWidget* panel);

  // Replaces the preview file's whole content in place: the file keeps its inode and its hold.
  // Fails with the file-creation error when the start reserved no preview file.
  void RewritePreviewFile(std::span<const uint8_t> bytes);

  // The short handlers' report: LogException to LogFileName, then ShowExceptionMessage.
  void ReportException(std::exception_ptr error);

  // The picture background: a colour value with red in the lowest byte; PanelColor and
  // ScrollBox1 take it.
  uint32_t BackgroundColor() const { return FBackgroundColor; }
  void SetBackgroundColor(uint32_t color);

  // Progress bar state as the display shows it.
  enum class TProgressState { Normal, Paused, Error };
  TProgressState ProgressState() const { return FProgressState; }

  // ---- handlers: window (Unit_Velquin.cpp) ----
  void FormCreate();
  void FormShow();
  // A key press for the focused control `focus`; true when it was handled here and goes no further.
  bool FormShortCut(QWidget* focus, QKeyEvent* key);
  void FormResize();
  void MMFileOpenClick();
  void MMFileExitClick();
  void MMHelpInfoClick();

  // ---- handlers: asset list and information (AssetList.cpp) ----
  // Both run in the busy state themselves (they pump), whoever calls them.
  void OpenManifest(const std::filesystem::path& fileName);
  void SetFilter();
  void CheckBoxCaseClick();
  void CheckBoxFullAssetsOnlyClick();
  void CheckBoxOriginalSortingClick();
  // The list's click (TAssetListBox::OnClick): a click on an item, also on the selected one,
  // and any selection change; a selection changed from code fires it too, so block the list's
  // signals around such changes when the handler must not run.
  void ListBox1Click();
  void ListBox1DblClick();
  void ClickTimerTimer();

  // ---- texture preview (TexturePreview.cpp) ----
  // Width and height of the picture of the last texture load; 0 until the first one.
  uint32_t PreviewImageWidth = 0;
  uint32_t PreviewImageHeight = 0;
  void RadioButton1Click();
  void RadioButton2Click();
  void CheckBox1Click();
  void CheckBox2Click();
  void CheckBox4Click();
  void PanelColorClick();
  // Per axis: Image1 takes the picture's size where the picture is larger than the visible
  // area, else the visible area's (so it follows later resizes); while stretched it fills it.
  void ScrollBox1Resize();

  // ---- handlers: extraction (ExtractCommands.cpp) ----
  void MMEditExtractAssetsClick();
  void MMEditExtractSourcesClick();

  // ---- asset-list area: declarations ----
  // The asset index of each row of ListBox1, row for row: the name list's own objects. A row's
  // position says nothing about the asset's index.
  std::vector<std::shared_ptr<const velquin::TAssetIndex>> ListBoxIndexes;
  // The index objects of the selected rows, in list order.
  std::vector<const velquin::TAssetIndex*> SelectedAssetIndexes() const;
  // A single selected sound waits for ClickTimer; AutoPlay plays it once it is loaded.
  bool SoundPreviewPending = false;
  bool AutoPlay = false;
  // Preview dispatch for one selected asset with data, by its exact type name; `bin` stands at
  // the asset's instance data.
  void LoadTexturePreview(const std::string& typeName, const velquin::TManifestAsset& asset, std::istream& bin,
                          const std::filesystem::path& cdataFile);
  void LoadSoundPreview(const std::string& typeName, const velquin::TManifestAsset& asset, std::istream& bin,
                        const std::filesystem::path& cdataFile);
  // Stops and unloads a loaded sound (the player lets go of the preview file); nothing when
  // none is loaded.
  void StopSoundPreview();
  // Play/pause of the sound panel.
  void BitBtn1Click();

  // ---- handlers: sound preview (SoundPreview.cpp) ----
  // Loads the preview file into the player; shows its duration and starts the timers.
  void FilterGraph1Activate();
  void BitBtn2Click();
  void Timer1Timer();
  void Timer2Timer();
  // Stops a loaded sound and rewinds it, keeping it loaded (the extraction commands).
  void StopSound();
  // The player holds the preview file.
  bool SoundLoaded() const;
  // The time text of the loaded sound's duration.
  QString DurationText;
  TSoundPlayer* FilterGraph1 = nullptr;
  // The end of a sound and the played stretch (1 ms); the time text (100 ms).
  QTimer* Timer1 = nullptr;
  QTimer* Timer2 = nullptr;
  // The play button's pictures: 0 play, 1 pause.
  std::array<QIcon, 2> ImageList1;

 private:
  void CreateSoundPlayer();
  void SetPlayPicture(int picture);
  // The sound into the preview file; false when it holds no sound of this asset afterwards.
  bool WriteSoundPreview(const velquin::TAudioFile& sound);
  bool WriteMP3Preview(const std::filesystem::path& cdataFile);

 private:
  void FilterCheckBoxClick(QCheckBox* box);
  void ShowAsset(uint32_t assetIndex);
  void ShowSelectionCount(const std::vector<const velquin::TAssetIndex*>& selected);

 public:
  // ---- end of asset-list area ----

  // ---- controls (object names as the members) ----
  QStatusBar* StatusBar1 = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QWidget* PanelClient = nullptr;
  QWidget* PanelManifest = nullptr;
  QSplitter* Splitter1 = nullptr;
  QWidget* PanelListContainer = nullptr;
  QSplitter* Splitter2 = nullptr;
  QPlainTextEdit* MManifestInfo = nullptr;
  QWidget* PanelList = nullptr;
  QFrame* PanelFilter = nullptr;
  QLabel* LabelFilter = nullptr;
  QLineEdit* EditFilter = nullptr;
  QCheckBox* CheckBoxCase = nullptr;
  QCheckBox* CheckBoxFullAssetsOnly = nullptr;
  QCheckBox* CheckBoxOriginalSorting = nullptr;
  QListWidget* ListBox1 = nullptr;
  QWidget* PanelContentContainer = nullptr;
  QSplitter* Splitter3 = nullptr;
  QPlainTextEdit* MAssetInfo = nullptr;
  QStackedWidget* PanelContent = nullptr;
  QFrame* PanelDefault = nullptr;
  QWidget* PanelTexture = nullptr;
  QScrollArea* ScrollBox1 = nullptr;
  TPictureImage* Image1 = nullptr;
  QFrame* PanelOptions = nullptr;
  QRadioButton* RadioButton1 = nullptr;
  QRadioButton* RadioButton2 = nullptr;
  QCheckBox* CheckBox1 = nullptr;
  QCheckBox* CheckBox2 = nullptr;
  QCheckBox* CheckBox4 = nullptr;
  QLabel* LabelColor = nullptr;
  QFrame* PanelColor = nullptr;
  QFrame* PanelSound = nullptr;
  QLabel* LabelSound = nullptr;
  TPositionBar* DSTrackBar1 = nullptr;
  QPushButton* BitBtn1 = nullptr;
  QPushButton* BitBtn2 = nullptr;
  QCheckBox* CheckBoxSoundLoop = nullptr;
  QColorDialog* ColorDialog1 = nullptr;
  QTimer* ClickTimer = nullptr;

  QAction* MMFileOpen = nullptr;
  QAction* MMFileExit = nullptr;
  QAction* MMEditExtractAssets = nullptr;
  QAction* MMEditExtractSources = nullptr;
  QAction* MMHelpInfo = nullptr;

  // ---- state ----
  velquin::ManifestState State;
  // The sorted order of State's names, made at the first sorted filter run after an opening.
  velquin::TSortedNames SortedNames;
  // The filter text last applied.
  QString FilterText;
  // Start folder of both extraction commands.
  std::filesystem::path ExtractDirectory;
  // Documents/Velquin, the settings folder (the same) and its "Temp" sub-folder; empty when the
  // start could not determine them.
  std::filesystem::path AppDirectory;
  std::filesystem::path SettingsDirectory;
  std::filesystem::path TempDirectory;
  // The outside decoder and its library in TempDirectory.
  std::filesystem::path EALayer3FileName;
  std::filesystem::path LibMpg123FileName;
  // This running copy's preview file; empty when the start could not reserve one. Rewrite it
  // with RewritePreviewFile, which keeps the hold that keeps other running copies away.
  std::filesystem::path PreviewFileName;
  std::filesystem::path LogFileName;

 protected:
  int ConfirmOverwrite(const std::filesystem::path& fileName) override;

  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void CreateControls();
  void ConnectTexturePreview();
  // Hands the last texture's picture to Image1, with its alpha or opaque by "Transparency".
  void ShowPreviewPicture();
  void CreateMenu();
  // The open dialog: the file picked, or empty when none was.
  QString RunOpenDialog();
  void StartFiles();
  void CloseFiles();
  void ReadStartSettings();
  void ReadShowSettings();
  void WriteSettings();
  void ApplyStartPaneSizes();
  void PlaceProgressBar();
  void ShowProgressPosition();
  void SetProgressState(TProgressState state);
  void UpdateCommandStates();

  QString FCommandLineFile;
  bool FShown = false;
  bool FClosing = false;
  bool FSettingsRead = false;
  int FBusyDepth = 0;
  bool FExtractAssetsAllowed = false;
  bool FExtractSourcesAllowed = false;
  uint32_t FBackgroundColor = 0;
  TProgressState FProgressState = TProgressState::Normal;
  int FProgressLeft = 0;
  int FProgressSteps = 0;
  // Steps done, and the position last shown: the bar and the taskbar follow in 1/1000 steps,
  // so a walk over 100,000 items does not repaint or signal 100,000 times.
  int FProgressPosition = 0;
  int FProgressShown = 0;
  // Left column width and the two memo heights from the settings, applied at the first showing.
  std::array<int, 3> FStartPaneSizes{};
  // The open dialog's start folder from the settings, and the folder and name of the file
  // picked in it during this run (empty: none picked).
  QString FOpenStartFolder;
  QString FOpenPickedFolder;
  QString FOpenFileName;
  QElapsedTimer FPumpClock;
  std::unique_ptr<THeldFile> FEALayer3Lock;
  std::unique_ptr<THeldFile> FLibMpg123Lock;
  std::unique_ptr<THeldFile> FPreviewFileLock;
  std::unique_ptr<TLauncherEntry> FTaskbarList;
  // The picture of the last texture load (32-bit ARGB; null before the first). "Transparency"
  // redraws from it, whatever the preview file holds by then.
  QImage PreviewImage;
  // Image1 fills the visible area ("Stretch") rather than keeping the size set for it.
  bool FImage1Fills = false;
};
