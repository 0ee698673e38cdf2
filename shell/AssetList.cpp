// Opening a manifest, the asset list filter, the list selection and the information texts.

#include <QCheckBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QStringList>
#include <QTimer>

#include <algorithm>

#include "AssetFilter.h"
#include "AssetInformation.h"
#include "ConverterFiles.h"
#include "ExtractSources.h"
#include "NameCollation.h"
#include "Text.h"
#include "Unit_Velquin.h"

namespace fs = std::filesystem;

namespace {

// A sound item waits one double-click time before it is loaded. The test ignores ASCII case,
// unlike the preview choice, which takes only the exact type names.
bool IsSoundItem(std::string_view itemText) {
  const std::string lower = velquin::AsciiLower(itemText.substr(0, 24));
  return lower.starts_with("audiofile:") || lower.starts_with("audiofilemp3passthrough:");
}

// Replaces the rows of `list` and their index objects; no selection remains.
void FillAssetList(QListWidget& list, std::vector<std::shared_ptr<const velquin::TAssetIndex>>& indexes,
                   const velquin::TAssetListItems& items) {
  // Filling the list from code is no selection by the user.
  const QSignalBlocker blocker(&list);
  list.clear();
  indexes.clear();
  indexes.reserve(items.size());
  QStringList texts;
  texts.reserve(static_cast<qsizetype>(items.size()));
  for (const auto& item : items) {
    texts.append(item.Text);
    indexes.push_back(item.Index);
  }
  list.addItems(texts);
}

// Selected rows in list order, whatever order they were selected in.
std::vector<int> SelectedRows(const QListWidget& list) {
  std::vector<int> rows;
  const QModelIndexList selected = list.selectionModel()->selectedIndexes();
  rows.reserve(static_cast<size_t>(selected.size()));
  for (const QModelIndex& index : selected) rows.push_back(index.row());
  std::sort(rows.begin(), rows.end());
  return rows;
}

}  // namespace

void TForm1::OpenManifest(const fs::path& fileName) {
  // The opening pumps: a close or a command started meanwhile would free what it reads.
  EnterBusy();
  ShowPreviewPanel(PanelDefault);
  SetExtractAssetsEnabled(false);
  SetExtractSourcesEnabled(false);
  try {
    velquin::ManifestState opened = velquin::LoadManifest(fileName, *this);
    // The list's rows index the table in use: they go with the old state, so that a failing
    // rebuild leaves an empty list rather than rows of another manifest.
    FillAssetList(*ListBox1, ListBoxIndexes, {});
    State = std::move(opened);
    SortedNames.Clear();
    MManifestInfo->setPlainText(QString::fromStdString(State.ManifestInfoText));
    SetFilter();
    ProgressEnd();
  } catch (...) {
    ProgressError(std::current_exception());
  }
  LeaveBusy();
}

void TForm1::SetFilter() {
  // The walk pumps and reads the name list: closing or opening inside it would free the list.
  EnterBusy();
  try {
    ProgressStart(static_cast<int>(State.AssetNameList.size()), "Setting Filter:");
    const velquin::TAssetFilterOptions options{CheckBoxCase->isChecked(), CheckBoxFullAssetsOnly->isChecked(),
                                               CheckBoxOriginalSorting->isChecked()};
    FillAssetList(*ListBox1, ListBoxIndexes,
                  velquin::FilterAssetNames(State, FilterText, options, velquin::NameCollator(), SortedNames, *this));
    if (ListBox1->count() > 0) ListBox1Click();
    ProgressEnd();
  } catch (...) {
    ProgressError(std::current_exception());
  }
  LeaveBusy();
}

void TForm1::FilterCheckBoxClick(QCheckBox* box) {
  SetFilter();  // reports its own failures
  box->setFocus();
}

void TForm1::CheckBoxCaseClick() { FilterCheckBoxClick(CheckBoxCase); }

void TForm1::CheckBoxFullAssetsOnlyClick() { FilterCheckBoxClick(CheckBoxFullAssetsOnly); }

void TForm1::CheckBoxOriginalSortingClick() { FilterCheckBoxClick(CheckBoxOriginalSorting); }

std::vector<const velquin::TAssetIndex*> TForm1::SelectedAssetIndexes() const {
  std::vector<const velquin::TAssetIndex*> indexes;
  for (const int row : SelectedRows(*ListBox1)) indexes.push_back(ListBoxIndexes.at(static_cast<size_t>(row)).get());
  return indexes;
}

void TForm1::ListBox1Click() {
  try {
    ClickTimer->stop();
    AutoPlay = false;
    SoundPreviewPending = false;
    StopSoundPreview();
    const std::vector<const velquin::TAssetIndex*> selected = SelectedAssetIndexes();
    if (selected.size() == 1 && IsSoundItem(State.AssetNameList.at(selected[0]->AssetIndex()).Name)) {
      LabelSound->setText("Processing...");
      SoundPreviewPending = true;
      ClickTimer->start();
    }
    if (!SoundPreviewPending) ClickTimerTimer();
  } catch (...) {
    ShowPreviewPanel(PanelDefault);
    ReportException(std::current_exception());
  }
}

void TForm1::ListBox1DblClick() {
  try {
    if (!SoundPreviewPending) return;
    ClickTimer->stop();
    AutoPlay = true;
    ClickTimerTimer();
  } catch (...) {
    ShowPreviewPanel(PanelDefault);
    ReportException(std::current_exception());
  }
}

void TForm1::ClickTimerTimer() {
  // A sound's wait can end while a command that started meanwhile pumps the queue: its load
  // waits for the command's end rather than run inside it.
  if (SoundPreviewPending && IsBusy()) {
    ClickTimer->start();
    return;
  }
  EnterBusy();
  ClickTimer->stop();
  try {
    const std::vector<const velquin::TAssetIndex*> selected = SelectedAssetIndexes();
    if (selected.empty()) {
      MAssetInfo->clear();
      ShowPreviewPanel(PanelDefault);
      SetExtractAssetsEnabled(false);
      SetExtractSourcesEnabled(false);
    } else if (selected.size() == 1) {
      ShowAsset(selected[0]->AssetIndex());
    } else {
      ShowSelectionCount(selected);
    }
  } catch (...) {
    ShowPreviewPanel(PanelDefault);
    ReportException(std::current_exception());
  }
  LeaveBusy();
  ListBox1->setFocus();
}

void TForm1::ShowAsset(uint32_t assetIndex) {
  bool full = false;
  bool sources = false;
  {
    // This click's lookup of the stream's files: it sees them as they are now.
    velquin::TCaseFoldedLookup files;
    // Held while the asset is shown; the previews read its instance data from it.
    velquin::TReadLockedFile bin(State.CompanionFile(velquin::DataFile::Instance, files));
    const auto asset = State.Asset(assetIndex);
    const std::string_view itemText = State.AssetNameList.at(assetIndex).Name;
    full = asset->IsFullAsset();
    MAssetInfo->setPlainText(QString::fromStdString(velquin::BuildAssetInformationText(
        State, assetIndex, itemText, velquin::CollatorTextCompare(velquin::NameCollator()), this)));
    if (full) {
      const std::string typeName(velquin::TypeNameOf(itemText));
      sources = velquin::IsSourceAssetType(typeName);
      bin.Stream().seekg(static_cast<std::streamoff>(State.DataPosition(assetIndex, velquin::DataFile::Instance)));
      if (typeName == "AudioFile" || typeName == "AudioFileMP3Passthrough")
        LoadSoundPreview(typeName, *asset, bin.Stream(), State.CdataFile(*asset, files));
      else if (typeName == "Texture" || typeName == "OnDemandTexture")
        LoadTexturePreview(typeName, *asset, bin.Stream(), State.CdataFile(*asset, files));
      else
        ShowPreviewPanel(PanelDefault);
    } else {
      ShowPreviewPanel(PanelDefault);
    }
  }
  if (full && AutoPlay) BitBtn1Click();
  SetExtractAssetsEnabled(full);
  SetExtractSourcesEnabled(sources);
}

void TForm1::ShowSelectionCount(const std::vector<const velquin::TAssetIndex*>& selected) {
  bool assets = false;
  bool sources = false;
  for (const velquin::TAssetIndex* index : selected) {
    Pump();
    if (!State.Asset(index->AssetIndex())->IsFullAsset()) continue;
    assets = true;
    sources = sources || velquin::IsSourceAssetType(velquin::TypeNameOf(State.AssetNameList.at(index->AssetIndex()).Name));
    if (sources) break;
  }
  MAssetInfo->setPlainText("Selected Assets: " + QString::number(selected.size()));
  ShowPreviewPanel(PanelDefault);
  SetExtractAssetsEnabled(assets);
  SetExtractSourcesEnabled(sources);
}

