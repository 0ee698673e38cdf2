// "Options.ini": read in two parts (window creation, first showing), written at close.

#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSplitter>
#include <QStackedWidget>

#include <charconv>

#include "Errors.h"
#include "IniFile.h"
#include "QtText.h"
#include "Unit_Velquin.h"

namespace {

// Carries the window's state between its controls and one ini file in SettingsDirectory.
// ReadStartSettings restores geometry, folders and filter text, and parks the pane sizes in
// FStartPaneSizes. ReadShowSettings later sets the check boxes, the stretch choice and the
// background colour, and WriteSettings collects the same keys again and hands them over in a
// single UpdateFile. Section and key names are repeated as literals on the reading and writing
// sides, so both must change together.
constexpr const char* SettingsFileName = "Options.ini";

// Folder texts are stored without a trailing separator (the root folder stays itself).
std::string WithoutTrailingSeparator(std::string folder) {
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  // "/data/out//" comes back as "/data/out"; "/" and an empty text come back unchanged, because
  // the loop stops at one character.
  return folder;
}

// 8 upper-case hexadecimal digits, red in the lowest byte.
std::string ColorText(uint32_t color) {
  // Eight digits and the terminating zero: a 32-bit value never needs more. Red 255 with green 128
  // gives "000080FF".
  char text[9];
  std::snprintf(text, sizeof text, "%08X", color);
  return text;
}

// Reads back what ColorText writes, in either letter case. The whole text must be digits: "12G"
// stops at the G and fails, and "1FFFFFFFF" fails because it exceeds 32 bits.
uint32_t ParseColor(const std::string& text) {
  uint32_t value = 0;
  const char* last = text.data() + text.size();
  const auto [end, error] = std::from_chars(text.data(), last, value, 16);
  if (text.empty() || error != std::errc() || end != last)
    throw velquin::Error("EConvertError", "'" + text + "' is not a valid integer value");
  return value;
}

}  // namespace

void TForm1::ReadStartSettings() {
  const TIniFile ini(SettingsDirectory / SettingsFileName);
  // Taken before the window is resized, as the fallback for a missing width or height.
  const QRect designed = geometry();
  move(ini.ReadInteger("GUI", "Left", 0), ini.ReadInteger("GUI", "Top", 0));
  resize(ini.ReadInteger("GUI", "Width", designed.width()), ini.ReadInteger("GUI", "Height", designed.height()));
  if (ini.ReadBool("GUI", "Maximized", true)) setWindowState(windowState() | Qt::WindowMaximized);

  // The near panes take the stored sizes once the window is laid out (first showing).
  FStartPaneSizes = {ini.ReadInteger("GUI", "ManifestLeftColumnWidth", PanelListContainer->minimumWidth()),
                     ini.ReadInteger("GUI", "ManifestLeftRowHeight", PanelList->minimumHeight()),
                     ini.ReadInteger("GUI", "ManifestRightRowHeight", PanelContent->minimumHeight())};

  ExtractDirectory = WithoutTrailingSeparator(ini.ReadString("Directories", "Extract", "Desktop"));
  FOpenStartFolder = ToQString(WithoutTrailingSeparator(ini.ReadString("Directories", "Open", "")));
  EditFilter->setText(ToQString(ini.ReadString("Filter", "Text", "")));
  // Read back from the edit, so that FilterText holds exactly what the control accepted.
  FilterText = EditFilter->text();
  // Set last: an exception in any read above leaves the flag as it was.
  FSettingsRead = true;
}

void TForm1::ReadShowSettings() {
  const TIniFile ini(SettingsDirectory / SettingsFileName);
  // Each control takes its value as a user click would: its handler runs when the state changes.
  CheckBoxCase->setChecked(ini.ReadBool("Filter", "Case-sensitive", false));
  // The spelling of this key, like that of "StrechProportional", is part of the file format;
  // correcting it would lose the stored choice.
  CheckBoxFullAssetsOnly->setChecked(ini.ReadBool("Filter", "FullsAssetsOnly", false));
  CheckBoxOriginalSorting->setChecked(ini.ReadBool("Filter", "OriginalSorting", false));
  CheckBoxSoundLoop->setChecked(ini.ReadBool("Audio", "Loop", false));
  // A stored false leaves the radio buttons as they are. A true runs RadioButton2Click, which also
  // applies CheckBox1, so the ratio setting arrives even if CheckBox1 does not change below.
  if (ini.ReadBool("Texture", "Stretch", false)) RadioButton2->setChecked(true);
  CheckBox1->setChecked(ini.ReadBool("Texture", "StrechProportional", true));
  CheckBox2->setChecked(ini.ReadBool("Texture", "Center", false));
  CheckBox4->setChecked(ini.ReadBool("Texture", "Transparency", true));
  const auto color = ini.Value("Texture", "BackgroundColor");
  // A missing colour means black; a malformed one throws, after the check boxes have been set.
  SetBackgroundColor(color ? ParseColor(*color) : 0);
}

void TForm1::WriteSettings() {
  // With an empty directory the path would be the bare file name, resolved against the working
  // directory.
  if (SettingsDirectory.empty()) throw velquin::FileCreateError(SettingsFileName);
  TIniFile ini(SettingsDirectory / SettingsFileName);
  const bool maximized = isMaximized();
  ini.WriteBool("GUI", "Maximized", maximized);
  // The geometry of a maximized window is that of the filled screen, not the one to return to, so
  // it is not stored.
  if (!maximized) {
    ini.WriteInteger("GUI", "Left", x());
    ini.WriteInteger("GUI", "Top", y());
    ini.WriteInteger("GUI", "Width", width());
    ini.WriteInteger("GUI", "Height", height());
  }
  ini.WriteInteger("GUI", "ManifestLeftColumnWidth", PanelListContainer->width());
  ini.WriteInteger("GUI", "ManifestLeftRowHeight", MManifestInfo->height());
  ini.WriteInteger("GUI", "ManifestRightRowHeight", MAssetInfo->height());

  ini.WriteString("Filter", "Text", ToUtf8(FilterText));
  ini.WriteBool("Filter", "Case-sensitive", CheckBoxCase->isChecked());
  ini.WriteBool("Filter", "FullsAssetsOnly", CheckBoxFullAssetsOnly->isChecked());
  ini.WriteBool("Filter", "OriginalSorting", CheckBoxOriginalSorting->isChecked());

  ini.WriteBool("Audio", "Loop", CheckBoxSoundLoop->isChecked());

  ini.WriteBool("Texture", "Stretch", RadioButton2->isChecked());
  ini.WriteBool("Texture", "StrechProportional", CheckBox1->isChecked());
  ini.WriteBool("Texture", "Center", CheckBox2->isChecked());
  ini.WriteBool("Texture", "Transparency", CheckBox4->isChecked());
  ini.WriteString("Texture", "BackgroundColor", ColorText(BackgroundColor()));

  ini.WriteString("Directories", "Extract", WithoutTrailingSeparator(ExtractDirectory.string()));
  // If no folder was picked, the one read at the start is written back.
  const QString openFolder = FOpenPickedFolder.isEmpty() ? FOpenStartFolder : FOpenPickedFolder;
  ini.WriteString("Directories", "Open", WithoutTrailingSeparator(ToUtf8(openFolder)));
  // One write for all: closing costs one file replacement, and a failure changes nothing.
  ini.UpdateFile();
}
