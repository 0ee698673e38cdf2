// The real main window: opening a stream (menu and command line), the asset list filter and
// the selection with its information text, preview panel and Extract items.

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStatusBar>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include "DdsImage.h"
#include "ShellTestSupport.h"
#include "SoundBuilder.h"
#include "StreamBuilder.h"
#include "TempDir.h"
#include "NameCollation.h"
#include "Text.h"
#include "Unit_Velquin.h"

namespace fs = std::filesystem;
using velquin::Bytes;
using velquin::test::BuiltAsset;
using velquin::test::MakeAsset;
using velquin::test::StreamSpec;

namespace {

// Message texts of the boxes that `action` opens (each is closed).
QStringList BoxTextsDuring(const std::function<void()>& action) {
  QStringList texts;
  for (const auto& box : shelltest::BoxesDuring(action)) texts << box.Text;
  return texts;
}

// Reads the rows from top to bottom, so comparing the result checks the order as well as the
// content.
QStringList ListTexts(const TForm1& form) {
  QStringList texts;
  for (int row = 0; row < form.ListBox1->count(); ++row) texts << form.ListBox1->item(row)->text();
  return texts;
}

// Gives the asset instance bytes, 4 by default. An asset with neither instance nor import bytes
// counts as external and is dropped by the "full assets only" filter.
BuiltAsset WithData(BuiltAsset asset, Bytes instance = {1, 2, 3, 4}) {
  asset.Instance = std::move(instance);
  return asset;
}

// Takes the name as the bytes to be stored, colon included, which allows Windows-1252 letters in
// it. The type id is the same for every such asset, and the caller keeps the instance ids apart.
BuiltAsset Raw(const std::string& rawName, uint32_t id) {
  BuiltAsset asset = MakeAsset("", "", 0x50, id);
  asset.RawName = rawName;
  return asset;
}

// Names for the filter: a duplicate, an asset without data, an import-only asset, accented
// capitals and small letters (Windows-1252 bytes), and a type name in small letters.
StreamSpec FilterStream() {
  StreamSpec layout;
  BuiltAsset wind = MakeAsset("AudioFile", "Wind", 0x30, 4);
  // Import bytes without instance bytes: the asset still counts as full, but it has nothing that
  // could be loaded as a sound.
  wind.Import = {7, 7};
  layout.Assets = {WithData(MakeAsset("Texture", "Rock", 0x10, 1)),
                 MakeAsset("W3DMesh", "External", 0x20, 2),
                 WithData(Raw("GameObject:\xE9" "clat", 3)),
                 wind,
                 WithData(MakeAsset("Texture", "Rock", 0x10, 5)),
                 WithData(MakeAsset("texture", "apple", 0x11, 6)),
                 WithData(Raw("GameObject:\xC9" "clair", 7))};
  return layout;
}

// A short PCM sound that the preview plays.
BuiltAsset WindSound() {
  // 4410 samples at 44100 Hz last a tenth of a second. The sample count and rate here must agree
  // with the tone built below.
  BuiltAsset wind = WithData(MakeAsset("AudioFile", "Wind", 0x700, 0x701),
                             velquin::test::AudioFileInstance({.SampleCount = 4410, .SampleRate = 44100}));
  wind.Cdata = velquin::test::PlainCdata(2, velquin::test::BigEndianPCM(velquin::test::Tone(440, 44100, 4410, 1)));
  return wind;
}

// Assets for the selection: references that resolve to one name twice and to two names that
// differ in case only, an asset without data, sound items of every spelling, a type that no
// converter takes.
StreamSpec SelectionStream(uint16_t version) {
  StreamSpec layout;
  layout.Version = version;
  // A texture that the preview can show: one opaque grey A8R8G8B8 pixel.
  velquin::test::DdsSpec pixel;
  pixel.PixelFormatFlags = 0x41;
  pixel.FourCC = "";
  pixel.RGBBitCount = 32;
  // The masks describe a little-endian 32-bit pixel, so the bytes 80 80 80 FF read as 0xFF808080:
  // alpha FF and the same value 80 in each colour.
  pixel.RBitMask = 0xFF0000, pixel.GBitMask = 0xFF00, pixel.BBitMask = 0xFF, pixel.ABitMask = 0xFF000000;
  pixel.Width = pixel.Height = 1;
  pixel.Pixels = Bytes{0x80, 0x80, 0x80, 0xFF};
  BuiltAsset rock = WithData(MakeAsset("Texture", "Rock", 0x100, 0x200),
                             velquin::test::EmbedInBlob(velquin::test::MakeDds(pixel)));
  rock.SourceFileName = "art\\rock.dds";
  BuiltAsset stone = WithData(MakeAsset("W3DMesh", "Stone", 0x300, 0x400), Bytes(12, 0));
  stone.TypeHash = 0xCAFEF00D;
  stone.InstanceHash = 0x12;
  stone.Relocation = {1, 2};
  stone.IsTokenized = 1;
  stone.SourceFileName = "art\\stone.w3x";
  // These resolve to Texture:Rock, Texture:ROCK, W3DMesh:Stone and Texture:Rock. The information
  // text is expected to merge the three texture lines into one, as it compares them without case.
  // The four records take 32 bytes, which is the reference offset that later assets show.
  stone.References = {{0x100, 0x200}, {0x100, 0x201}, {0x300, 0x400}, {0x100, 0x200}};
  BuiltAsset ghost = MakeAsset("GameObject", "Ghost", 0x500, 0x600);
  ghost.SourceFileName = "data\\ghost.xml";
  // Positions matter: the expected texts count on Stone at index 2, Ghost at 3 and Rain at 8, and
  // on the name offsets that follow from this order. Inserting an asset in the middle shifts them.
  layout.Assets = {rock,
                 WithData(MakeAsset("Texture", "ROCK", 0x100, 0x201)),
                 stone,
                 ghost,
                 WindSound(),
                 WithData(MakeAsset("audiofile", "quiet", 0x702, 0x703)),
                 WithData(MakeAsset("AudioFileX", "Loud", 0x704, 0x705)),
                 WithData(MakeAsset("AUDIOFILEMP3PASSTHROUGH", "Song", 0x706, 0x707)),
                 WithData(MakeAsset("Weather", "Rain", 0x708, 0x709))};
  return layout;
}

}  // namespace

// Drives the real form, with a fresh directory and window for each test function and data row. The
// helpers write a stream, start the window, open the stream and imitate clicks; the tests then
// read the form's widgets and a few of its public fields. FForm is declared after FDir, so the
// window is also destroyed first when the object itself goes.
class AssetListTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<velquin::test::TempDir> FDir;
  std::unique_ptr<TForm1> FForm;

  fs::path Stream(const StreamSpec& layout, const std::string& name = "stream") {
    const fs::path file = FDir->Path() / (name + ".manifest");
    velquin::test::WriteStream(file, layout);
    return file;
  }

  // Returns once the first showing has had time to run. An inactive window only gives a warning,
  // although tests that check keyboard focus depend on an active one.
  TForm1& Window(const QString& commandLineFile = {}) {
    FForm = shelltest::StartWindow(commandLineFile);
    FForm->activateWindow();
    if (!QTest::qWaitForWindowActive(FForm.get())) qWarning("window not active");
    QTest::qWait(30);  // the first showing runs from the event queue
    return *FForm;
  }

  // An error box during the opening is logged and does not end the test. The checks that follow
  // then fail on the missing content, and the warning tells why.
  TForm1& Opened(const StreamSpec& layout) {
    TForm1& form = Window();
    const auto boxes = shelltest::OpenStream(form, FDir->Path(), layout);
    if (!boxes.empty()) qWarning() << boxes.front().Text;
    return form;
  }

  // Selects the rows with these texts, as a click (one) or a control-click run (several) leaves
  // the list, then runs the list's click handling once.
  static void Select(TForm1& form, const QStringList& texts) { shelltest::SelectRows(form, texts); }

  static void Click(TForm1& form, const QString& text, bool twice = false) {
    QListWidgetItem* item = form.ListBox1->findItems(text, Qt::MatchExactly | Qt::MatchCaseSensitive).value(0);
    // On failure this leaves the helper but not the calling test, which goes on to its own checks.
    QVERIFY2(item, qPrintable(text));
    // The click goes to a position in the viewport, so a row outside the visible part has to be
    // scrolled in before its rectangle is taken.
    form.ListBox1->scrollToItem(item);
    const QPoint at = form.ListBox1->visualItemRect(item).center();
    if (twice) {
      // The first click selects; the second arrives as the double click.
      QTest::mouseClick(form.ListBox1->viewport(), Qt::LeftButton, {}, at);
      QTest::mouseDClick(form.ListBox1->viewport(), Qt::LeftButton, {}, at);
    } else
      QTest::mouseClick(form.ListBox1->viewport(), Qt::LeftButton, {}, at);
  }

  static bool DefaultPanelShown(const TForm1& form) { return form.PanelContent->currentWidget() == form.PanelDefault; }

  // Setting the text alone does not filter; the Return key applies it. Applying a text that is
  // already in force starts no run, so such a test has to call SetFilter itself.
  static void ApplyFilterText(TForm1& form, const QString& text) {
    form.EditFilter->setFocus();
    form.EditFilter->setText(text);
    QTest::keyClick(form.EditFilter, Qt::Key_Return);
  }

 private slots:
  // Qt Test calls init before and cleanup after each test function, and for each row of a
  // data-driven one.
  void init() { FDir = std::make_unique<velquin::test::TempDir>(); }

  void cleanup() {
    // The window is closed and destroyed before its settings file and the stream directory are
    // removed, so whatever it still does on closing happens while both exist.
    if (FForm) FForm->close();
    FForm.reset();
    // Every window starts from the form's settings.
    fs::remove(shelltest::SettingsFile());
    FDir.reset();
  }

  void opensTheCommandLineFileWhenShown() {
    const fs::path file = Stream(FilterStream());
    TForm1& form = Window(QString::fromStdString(file.string()));
    // The file is opened from the event queue after the window is shown, so the count is polled
    // instead of read once.
    QTRY_COMPARE(form.ListBox1->count(), 7);
    // The text is built with CR LF line ends, but the edit control gives back plain line feeds.
    QVERIFY(form.MManifestInfo->toPlainText().startsWith("File: " + QString::fromStdString(file.string()) +
                                                         "\n\nBig Endian: False\n"));
    QVERIFY(form.ListBox1->selectedItems().isEmpty());
    QVERIFY(DefaultPanelShown(form));
    QVERIFY(!form.MMEditExtractAssets->isEnabled());
    QVERIFY(!form.MMEditExtractSources->isEnabled());
    QVERIFY(form.ProgressBar1->isHidden());
    QCOMPARE(form.StatusBar1->currentMessage(), QString());
  }

  void opensTheFileChosenInTheOpenDialog() {
    TForm1& form = Window();
    const fs::path file = Stream(FilterStream());
    QStringList errors;
    // The file dialog blocks inside the menu handler, so the pick is arranged around the action.
    // The inner call collects error boxes from the same run.
    shelltest::PickInFileDialog([&] { errors = BoxTextsDuring([&] { form.MMFileOpenClick(); }); }, file);
    QCOMPARE(errors, QStringList());
    QCOMPARE(form.ListBox1->count(), 7);
    // Five assets have 4 instance bytes each, which gives 20; the two import bytes of the sound
    // are not counted. The seven names with their NULs take 13 + 17 + 17 + 15 + 13 + 14 + 18 = 107
    // bytes, and the seven empty source names take 7.
    QVERIFY(form.MManifestInfo->toPlainText().endsWith("\nAsset Count: 7\nTotal Binary Data Size: 20\n"
                                                       "Max Binary Chunk Size: 0\nMax Relocation Chunk Size: 0\n"
                                                       "Max Import Chunk Size: 0\nAsset Reference Buffer Size: 0\n"
                                                       "Referenced Manifest Buffer Size: 0\nAsset Name Buffer Size: 107\n"
                                                       "Source File Name Buffer Size: 7"));
    QVERIFY(!form.IsBusy());
    QVERIFY(form.PanelClient->isEnabled());
  }

  // A failed opening reports its error and leaves the previous manifest open and listed, and
  // what is listed still reads its own files.
  void failedOpeningKeepsThePreviousManifest_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("messageStart");
    QTest::newRow("missing file") << "missing" << "Cannot open file \"";
    QTest::newRow("version 8") << "version8" << "Unsupported manifest version 8";
    QTest::newRow("asset table past the end") << "cut" << "Stream read error";
  }
  void failedOpeningKeepsThePreviousManifest() {
    QFETCH(QString, kind);
    QFETCH(QString, messageStart);
    TForm1& form = Opened(SelectionStream(7));
    const QString infoBefore = form.MManifestInfo->toPlainText();
    const QStringList listBefore = ListTexts(form);

    StreamSpec other = FilterStream();
    if (kind == "version8") other.PatchManifest = [](Bytes& bytes) { bytes[4] = 8; };
    if (kind == "cut") other.AssetCount = 1000;
    // The missing file is never written. The other two kinds are written under a different name,
    // so the stream that is already open stays intact on disk.
    const fs::path bad = kind == "missing" ? FDir->Path() / "none.manifest" : Stream(other, "other");
    const QStringList errors = BoxTextsDuring([&] { form.OpenManifest(bad); });
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].startsWith(messageStart), qPrintable(errors[0]));
    QCOMPARE(form.MManifestInfo->toPlainText(), infoBefore);
    QCOMPARE(ListTexts(form), listBefore);
    QVERIFY(form.ProgressBar1->isHidden());

    Select(form, {"Texture:Rock"});
    QVERIFY(form.MAssetInfo->toPlainText().endsWith("\nSource File: art\\rock.dds"));
  }

  void filterAndOrder_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<bool>("fullOnly");
    QTest::addColumn<bool>("originalSorting");
    QTest::addColumn<QStringList>("listed");
    const QString eclat = QString::fromUtf8("GameObject:\xC3\xA9" "clat");
    const QString eclair = QString::fromUtf8("GameObject:\xC3\x89" "clair");
    QTest::newRow("everything, sorted without case")
        << "" << false << false << false
        << QStringList{"AudioFile:Wind", eclair, eclat, "texture:apple", "Texture:Rock", "Texture:Rock",
                       "W3DMesh:External"};
    QTest::newRow("manifest order")
        << "" << false << false << true
        << QStringList{"Texture:Rock", "W3DMesh:External", eclat, "AudioFile:Wind", "Texture:Rock",
                       "texture:apple", eclair};
    QTest::newRow("full assets only keeps the import-only asset")
        << "" << false << true << true
        << QStringList{"Texture:Rock", eclat, "AudioFile:Wind", "Texture:Rock", "texture:apple", eclair};
    // The filter sees type, colon and instance as one text, so a match may run across the colon.
    QTest::newRow("across the colon") << "e:r" << false << false << false
                                      << QStringList{"Texture:Rock", "Texture:Rock"};
    QTest::newRow("capitals match small letters") << "TEXTURE:" << false << false << true
                                                  << QStringList{"Texture:Rock", "Texture:Rock", "texture:apple"};
    QTest::newRow("case-sensitive") << "texture:" << true << false << true << QStringList{"texture:apple"};
    // Case folding covers the plain letters but not the accented one: the capital "CL" finds the
    // small "cl" in both names, while the accented letter decides which of them is listed.
    QTest::newRow("an accented capital matches only itself")
        << QString::fromUtf8("\xC3\x89" "CL") << false << false << true << QStringList{eclair};
    QTest::newRow("an accented small letter matches only itself")
        << QString::fromUtf8("\xC3\xA9" "CL") << false << false << true << QStringList{eclat};
  }
  void filterAndOrder() {
    QFETCH(QString, filter);
    QFETCH(bool, caseSensitive);
    QFETCH(bool, fullOnly);
    QFETCH(bool, originalSorting);
    QFETCH(QStringList, listed);
    TForm1& form = Opened(FilterStream());
    {
      // The boxes' own runs are covered elsewhere; here one run applies all of it.
      const QSignalBlocker a(form.CheckBoxCase), b(form.CheckBoxFullAssetsOnly), c(form.CheckBoxOriginalSorting);
      form.CheckBoxCase->setChecked(caseSensitive);
      form.CheckBoxFullAssetsOnly->setChecked(fullOnly);
      form.CheckBoxOriginalSorting->setChecked(originalSorting);
    }
    ApplyFilterText(form, filter);
    if (filter.isEmpty()) form.SetFilter();  // Enter with an unchanged (empty) text filters nothing
    QCOMPARE(ListTexts(form), listed);
    QVERIFY(form.ListBox1->selectedItems().isEmpty());
    QVERIFY(form.ProgressBar1->isHidden());
  }

  // The sorted list walks an order made once per opening from the collator's sort keys: it must
  // be the order the collator's comparison gives, for every opening and every later run.
  void sortKeyOrderIsTheComparisonOrder_data() {
    QTest::addColumn<QString>("locale");
    QTest::newRow("C") << "C";
    QTest::newRow("en_US") << "en_US";
    QTest::newRow("de_DE") << "de_DE";
    QTest::newRow("sv_SE") << "sv_SE";
  }
  void sortKeyOrderIsTheComparisonOrder() {
    const QStringList first = {
        "Texture:Zebra", "texture:apple", QString::fromUtf8("Texture:\xC3\x84pfel"), "Texture:item10",
        "Texture:item2", "Texture:Item1", "Texture:item-3", "Texture:item_3", "Texture:item.3",
        QString::fromUtf8("Texture:\xC3\xA9" "clair"), "Texture:Eclat", "Texture:ecole",
        QString::fromUtf8("Texture:\xC5\x92uvre"), "Mesh:B", "mesh:a", "GameObject:#hash", "GameObject:(paren)",
        "GameObject: space", "AudioFile:Wind2", "AudioFile:wind10", "W3DMesh:9lives", "W3DMesh:NINE"};
    const QStringList second = {"b:two", "A:one", QString::fromUtf8("\xC3\xA0:grave"), "C:three", "a:0"};
    const auto layoutOf = [](const QStringList& names) {
      StreamSpec layout;
      uint32_t id = 1;
      for (const QString& name : names) {
        BuiltAsset asset = velquin::test::MakeAsset("", "", id, id + 1000);
        // The manifest stores 8-bit names, so every name used here must exist in Windows-1252, as
        // the accented letters and the ligature do.
        asset.RawName = velquin::Utf8ToCp1252(name.toStdString());
        layout.Assets.push_back(asset);
        ++id;
      }
      return layout;
    };
    QFETCH(QString, locale);
    const QLocale before;
    // The collator follows the default locale, so the locale has to be in place before the window
    // makes its order and before the expected order is computed.
    QLocale::setDefault(QLocale(locale));
    // A failing QCOMPARE returns from the function at once. The guard restores the locale even
    // then, so later rows and tests are not affected.
    const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
    const QCollator collator = velquin::NameCollator();
    const auto compared = [&](QStringList names) {
      std::sort(names.begin(), names.end(), [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
      // std::sort may put equal elements in either order, so the expected list is only definite if
      // no two names compare equal. A pair that does is reported here, to explain a possible
      // mismatch.
      for (qsizetype i = 1; i < names.size(); ++i)  // distinct names: one order only
        if (collator.compare(names[i - 1], names[i]) >= 0) qWarning() << "not distinct:" << names[i - 1] << names[i];
      return names;
    };
    TForm1& form = Opened(layoutOf(first));
    QCOMPARE(ListTexts(form), compared(first));
    form.SetFilter();  // a later run with the kept order
    QCOMPARE(ListTexts(form), compared(first));
    ApplyFilterText(form, "item");
    // Filtering keeps the sorted order, so sorting the matching names alone must give the same
    // list.
    QCOMPARE(ListTexts(form), compared(first.filter("item", Qt::CaseInsensitive)));
    ApplyFilterText(form, "");
    // Another opening makes its own order.
    const fs::path file = Stream(layoutOf(second), "second");
    const QStringList errors = BoxTextsDuring([&] { form.OpenManifest(file); });
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join("\n")));
    QCOMPARE(ListTexts(form), compared(second));
  }

  // Every row carries the name list's own index object: the row says nothing about the index.
  void rowsCarryTheNameListsIndexObjects() {
    TForm1& form = Opened(FilterStream());
    // The sound is row 0 of the sorted list but asset 3 of the manifest. The two numbers differ,
    // so mixing up row and index would show.
    QCOMPARE(form.ListBox1->item(0)->text(), QString("AudioFile:Wind"));
    // Its sound (no instance data) cannot be loaded: that is reported once the text is shown.
    const QStringList errors = BoxTextsDuring([&] {
      Select(form, {"AudioFile:Wind"});
      // A sound is shown only after the double-click time, so the text is awaited while the boxes
      // are still being collected.
      QTRY_VERIFY(form.MAssetInfo->toPlainText().startsWith("Asset: AudioFile:Wind\nIndex: 3\n"));
    });
    QCOMPARE(errors.size(), 1);
    const auto selected = form.SelectedAssetIndexes();
    QCOMPARE(selected.size(), size_t(1));
    // Compares addresses: the row has to refer to the object owned by the name list, not to an
    // equal copy.
    QCOMPARE(selected[0], form.State.AssetNameList[3].Index.get());
  }

  void noMatchLeavesTheShownState() {
    TForm1& form = Opened(SelectionStream(7));
    Select(form, {"W3DMesh:Stone"});
    const QString info = form.MAssetInfo->toPlainText();
    QVERIFY(form.MMEditExtractAssets->isEnabled());
    // A run that lists nothing leaves the information text and the Extract items as they were,
    // although the list no longer shows the selected asset. A run that does list something clears
    // them.
    ApplyFilterText(form, "no such name");
    QCOMPARE(form.ListBox1->count(), 0);
    QCOMPARE(form.MAssetInfo->toPlainText(), info);
    QVERIFY(form.MMEditExtractAssets->isEnabled());
    QVERIFY(form.MMEditExtractSources->isEnabled());
  }

  void aRunThatListsSomethingClearsTheSelection() {
    TForm1& form = Opened(SelectionStream(7));
    Select(form, {"W3DMesh:Stone"});
    QVERIFY(!form.MAssetInfo->toPlainText().isEmpty());
    form.EditFilter->setText("Rain");  // typed, not applied
    form.CheckBoxFullAssetsOnly->setChecked(true);
    // The check box starts a run of its own, which ignores "Rain" because it was never applied. Of
    // the nine assets only Ghost has no data, which leaves 8.
    QCOMPARE(form.ListBox1->count(), 8);  // the applied (empty) filter text, full assets only
    QVERIFY(form.ListBox1->selectedItems().isEmpty());
    QCOMPARE(form.MAssetInfo->toPlainText(), QString());
    QVERIFY(DefaultPanelShown(form));
    QVERIFY(!form.MMEditExtractAssets->isEnabled());
    QVERIFY(!form.MMEditExtractSources->isEnabled());
    QVERIFY(form.PanelClient->isEnabled());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form.CheckBoxFullAssetsOnly));
  }

  void checkBoxBeforeAnyManifest() {
    TForm1& form = Window();
    // No manifest is open, so the run started by the check box has no name list to walk. It must
    // end without an error and leave the window usable.
    const QStringList errors = BoxTextsDuring([&] { form.CheckBoxOriginalSorting->setChecked(true); });
    QCOMPARE(errors, QStringList());
    QCOMPARE(form.ListBox1->count(), 0);
    QVERIFY(form.ProgressBar1->isHidden());
    QVERIFY(form.PanelClient->isEnabled());
  }

  void informationTextOfOneAsset_data() {
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("assets");
    QTest::addColumn<bool>("sources");
    // The offsets come from the assets before this one: two names of 13 bytes with their NULs give
    // 26, and "art\rock.dds" with its NUL plus one empty name gives 13 + 1 = 14. Four references
    // shrink to two lines.
    QTest::newRow("full asset, references once each")
        << 7 << "W3DMesh:Stone"
        << "Asset: W3DMesh:Stone\nIndex: 2\n\nType ID: 0x00000300\nInstance ID: 0x00000400\n"
           "Type Hash: 0xCAFEF00D\nInstance Hash: 0x00000012\n\nAsset Reference Offset: 0\n"
           "Asset Reference Count: 4\nAsset Name Offset: 26\nSource File Name Offset: 14\n\n"
           "Binary Data Size: 12\nRelocation Data Size: 2\nImport Data Size: 0\nTokenized: True\n\n"
           "Source File: art\\stone.w3x\n\nReferences:\nTexture:Rock\nW3DMesh:Stone"
        << true << true;
    QTest::newRow("version 5 has no tokenized line")
        << 5 << "W3DMesh:Stone"
        << "Asset: W3DMesh:Stone\nIndex: 2\n\nType ID: 0x00000300\nInstance ID: 0x00000400\n"
           "Type Hash: 0xCAFEF00D\nInstance Hash: 0x00000012\n\nAsset Reference Offset: 0\n"
           "Asset Reference Count: 4\nAsset Name Offset: 26\nSource File Name Offset: 14\n\n"
           "Binary Data Size: 12\nRelocation Data Size: 2\nImport Data Size: 0\n\n"
           "Source File: art\\stone.w3x\n\nReferences:\nTexture:Rock\nW3DMesh:Stone"
        << true << true;
    // Without data the first line says "External Asset" and neither Extract item is enabled, even
    // though the asset has a source file name. With no references the heading for them is left out
    // too.
    QTest::newRow("asset without data")
        << 6 << "GameObject:Ghost"
        << "External Asset: GameObject:Ghost\nIndex: 3\n\nType ID: 0x00000500\nInstance ID: 0x00000600\n"
           "Type Hash: 0x00000000\nInstance Hash: 0x00000000\n\nAsset Reference Offset: 32\n"
           "Asset Reference Count: 0\nAsset Name Offset: 40\nSource File Name Offset: 28\n\n"
           "Binary Data Size: 0\nRelocation Data Size: 0\nImport Data Size: 0\nTokenized: False\n\n"
           "Source File: data\\ghost.xml"
        << false << false;
    // Extracting the asset needs only its data, while extracting a source also needs a type that a
    // converter takes. The line for the source file stays in the text even when the name is empty.
    QTest::newRow("type outside the converters")
        << 7 << "Weather:Rain"
        << "Asset: Weather:Rain\nIndex: 8\n\nType ID: 0x00000708\nInstance ID: 0x00000709\n"
           "Type Hash: 0x00000000\nInstance Hash: 0x00000000\n\nAsset Reference Offset: 32\n"
           "Asset Reference Count: 0\nAsset Name Offset: 133\nSource File Name Offset: 47\n\n"
           "Binary Data Size: 4\nRelocation Data Size: 0\nImport Data Size: 0\nTokenized: False\n\n"
           "Source File: "
        << true << false;
  }
  void informationTextOfOneAsset() {
    QFETCH(int, version);
    QFETCH(QString, item);
    QFETCH(QString, text);
    QFETCH(bool, assets);
    QFETCH(bool, sources);
    TForm1& form = Opened(SelectionStream(static_cast<uint16_t>(version)));
    Click(form, item);
    QCOMPARE(form.MAssetInfo->toPlainText(), text);
    QVERIFY(DefaultPanelShown(form));
    QCOMPARE(form.MMEditExtractAssets->isEnabled(), assets);
    QCOMPARE(form.MMEditExtractSources->isEnabled(), sources);
    QVERIFY(form.PanelClient->isEnabled());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form.ListBox1));
  }

  // Sound items (by the case-blind prefix test) wait one double-click time; the preview choice
  // afterwards takes the exact type names only.
  void soundItemsWaitOneDoubleClickTime_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("waits");
    QTest::newRow("AudioFile") << "AudioFile:Wind" << true;
    QTest::newRow("small letters") << "audiofile:quiet" << true;
    QTest::newRow("MP3 pass-through in capitals") << "AUDIOFILEMP3PASSTHROUGH:Song" << true;
    // The name begins like a sound type but does not wait, so the test has to cover the type name
    // up to its end.
    QTest::newRow("longer type name") << "AudioFileX:Loud" << false;
    QTest::newRow("texture") << "Texture:Rock" << false;
  }
  void soundItemsWaitOneDoubleClickTime() {
    QFETCH(QString, item);
    QFETCH(bool, waits);
    TForm1& form = Opened(SelectionStream(7));
    // Puts a known text on display first, so the checks below can tell "not updated yet" from
    // "updated".
    Select(form, {"Weather:Rain"});
    const QString before = form.MAssetInfo->toPlainText();
    // Changing the current item runs the selection handling directly, with no mouse involved. For
    // a sound it must return with the timer running and the old text still shown.
    form.ListBox1->setCurrentItem(form.ListBox1->findItems(item, Qt::MatchExactly | Qt::MatchCaseSensitive).value(0));
    const QString expectedStart = "Asset: " + item + "\n";
    if (waits) {
      QCOMPARE(form.LabelSound->text(), QString("Processing..."));
      QVERIFY(form.ClickTimer->isActive());
      QCOMPARE(form.ClickTimer->interval(), QApplication::doubleClickInterval());
      QCOMPARE(form.MAssetInfo->toPlainText(), before);
      QTRY_VERIFY_WITH_TIMEOUT(form.MAssetInfo->toPlainText().startsWith(expectedStart),
                               QApplication::doubleClickInterval() + 1000);
    } else {
      QVERIFY(!form.ClickTimer->isActive());
      QVERIFY(form.MAssetInfo->toPlainText().startsWith(expectedStart));
    }
    QVERIFY(!form.ClickTimer->isActive());
    // Only the exact type names are loaded as a texture or a sound.
    QCOMPARE(form.PanelContent->currentWidget(), item == "Texture:Rock"     ? form.PanelTexture
                                                 : item == "AudioFile:Wind" ? form.PanelSound
                                                                            : form.PanelDefault);
    QVERIFY(form.MMEditExtractAssets->isEnabled());
  }

  void aSoundsWaitEndingInsideACommandWaitsForItsEnd() {
    TForm1& form = Opened(SelectionStream(7));
    Select(form, {"Weather:Rain"});
    const QString before = form.MAssetInfo->toPlainText();
    Select(form, {"AudioFile:Wind"});
    form.EnterBusy();  // a command that pumps the queue for longer than the wait
    // Twice the interval makes sure that the wait runs out while the form is busy. The preview
    // must then be postponed, not dropped and not run inside the command.
    QTest::qWait(QApplication::doubleClickInterval() * 2);
    QCOMPARE(form.MAssetInfo->toPlainText(), before);
    form.LeaveBusy();
    QTRY_VERIFY_WITH_TIMEOUT(form.MAssetInfo->toPlainText().startsWith("Asset: AudioFile:Wind\n"),
                             QApplication::doubleClickInterval() + 1000);
    QVERIFY(form.PanelClient->isEnabled());
  }

  void doubleClickOnASoundLoadsItAtOnce() {
    TForm1& form = Opened(SelectionStream(7));
    Click(form, "AudioFile:Wind", true);
    // The first click started the wait and the double click has to cancel it; otherwise the sound
    // would be loaded a second time when the timer ran out.
    QVERIFY(!form.ClickTimer->isActive());
    QVERIFY(form.AutoPlay);
    QVERIFY(form.MAssetInfo->toPlainText().startsWith("Asset: AudioFile:Wind\n"));
    QVERIFY(form.MMEditExtractSources->isEnabled());
  }

  void doubleClickOnOtherItemsDoesNothingMore() {
    TForm1& form = Opened(SelectionStream(7));
    Click(form, "Texture:Rock", true);
    QVERIFY(!form.AutoPlay);
    QVERIFY(form.MAssetInfo->toPlainText().startsWith("Asset: Texture:Rock\n"));
  }

  void severalSelectedItems_data() {
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<bool>("assets");
    QTest::addColumn<bool>("sources");
    // One selected asset with data is enough to enable extracting assets, and one with data and an
    // exactly matching converter type enables sources. Adding Texture:Rock to the same two items
    // therefore changes only the second result.
    QTest::newRow("data outside the converters and no data")
        << QStringList{"Weather:Rain", "GameObject:Ghost"} << true << false;
    QTest::newRow("a texture among them") << QStringList{"GameObject:Ghost", "Weather:Rain", "Texture:Rock"} << true
                                          << true;
    QTest::newRow("type names compared with case") << QStringList{"audiofile:quiet", "AudioFileX:Loud"} << true
                                                   << false;
  }
  void severalSelectedItems() {
    QFETCH(QStringList, items);
    QFETCH(bool, assets);
    QFETCH(bool, sources);
    TForm1& form = Opened(SelectionStream(7));
    Select(form, items);
    QCOMPARE(form.MAssetInfo->toPlainText(), "Selected Assets: " + QString::number(items.size()));
    QVERIFY(DefaultPanelShown(form));
    QVERIFY(!form.ClickTimer->isActive());
    QCOMPARE(form.MMEditExtractAssets->isEnabled(), assets);
    QCOMPARE(form.MMEditExtractSources->isEnabled(), sources);
  }

  void ctrlAInTheListSelectsEverything() {
    TForm1& form = Opened(SelectionStream(7));
    form.ListBox1->setFocus();
    QTest::keyClick(form.ListBox1, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(form.MAssetInfo->toPlainText(), QString("Selected Assets: 9"));
    QVERIFY(form.MMEditExtractSources->isEnabled());
  }

  void removingTheSelection() {
    TForm1& form = Opened(SelectionStream(7));
    Select(form, {"Texture:Rock"});
    QVERIFY(form.MMEditExtractAssets->isEnabled());
    // An empty list of names removes the selection, which must clear the text and disable both
    // items, as if nothing had been selected.
    Select(form, {});
    QCOMPARE(form.MAssetInfo->toPlainText(), QString());
    QVERIFY(DefaultPanelShown(form));
    QVERIFY(!form.MMEditExtractAssets->isEnabled());
    QVERIFY(!form.MMEditExtractSources->isEnabled());
  }

  // A click on the selected item shows it again: after its ".bin" came back, and once per click
  // however the click changes the selection.
  void secondClickOnTheSelectedItemShowsItAgain() {
    TForm1& form = Opened(SelectionStream(7));
    const fs::path bin = FDir->Path() / "stream.bin";
    // Moving the data file away makes any item with data fail to load. Each click then has to
    // report exactly one error, whether it changes the selection or repeats it.
    fs::rename(bin, FDir->Path() / "away.bin");
    QStringList errors = BoxTextsDuring([&] { Click(form, "Texture:Rock"); });
    QCOMPARE(errors.size(), 1);
    errors = BoxTextsDuring([&] { Click(form, "Texture:Rock"); });
    QCOMPARE(errors.size(), 1);
    errors = BoxTextsDuring([&] { Click(form, "Weather:Rain"); });
    QCOMPARE(errors.size(), 1);
    // None of the three failed clicks had an earlier text to keep, so the field is still empty.
    QVERIFY(form.MAssetInfo->toPlainText().isEmpty());
    fs::rename(FDir->Path() / "away.bin", bin);
    errors = BoxTextsDuring([&] { Click(form, "Weather:Rain"); });
    QCOMPARE(errors, QStringList());
    QVERIFY(form.MAssetInfo->toPlainText().startsWith("Asset: Weather:Rain\n"));
    // A second click on a waiting sound restarts its wait.
    Click(form, "AudioFile:Wind");
    QVERIFY(form.SoundPreviewPending);
    QTest::qWait(QApplication::doubleClickInterval() / 2);
    const QString before = form.MAssetInfo->toPlainText();
    QTest::mouseClick(form.ListBox1->viewport(), Qt::LeftButton, {}, form.ListBox1->visualItemRect(form.ListBox1->currentItem()).center());
    QVERIFY(form.ClickTimer->isActive());
    // By now 1/2 + 3/4 = 1.25 intervals have passed since the first click but only 0.75 since the
    // second. An unchanged text shows that the second click restarted the wait.
    QTest::qWait(QApplication::doubleClickInterval() * 3 / 4);
    QCOMPARE(form.MAssetInfo->toPlainText(), before);
    QTRY_VERIFY_WITH_TIMEOUT(form.MAssetInfo->toPlainText().startsWith("Asset: AudioFile:Wind\n"),
                             QApplication::doubleClickInterval() + 1000);
  }

  // A single selection that cannot be read reports the error and keeps the text and the
  // Extract items of the previous selection.
  void unreadableSelection_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("messageStart");
    QTest::newRow(".bin missing") << "bin" << "Cannot open file \"";
    QTest::newRow("source name beyond its buffer") << "source" << "Stream read error";
  }
  void unreadableSelection() {
    QFETCH(QString, kind);
    QFETCH(QString, messageStart);
    StreamSpec layout = SelectionStream(7);
    // Only the request for this name fails, so the stream opens normally and the other rows can be
    // used in both cases.
    layout.Assets[3].SourceFileNameOffset = 5000;  // GameObject:Ghost
    TForm1& form = Opened(layout);
    Select(form, {"Weather:Rain"});
    const QString info = form.MAssetInfo->toPlainText();
    if (kind == "bin") fs::remove(FDir->Path() / "stream.bin");
    // Texture:Rock has data and needs the ".bin"; Ghost has none, so its failure can only come
    // from the source file name.
    const QString target = kind == "bin" ? "Texture:Rock" : "GameObject:Ghost";
    const QStringList errors = BoxTextsDuring([&] { Select(form, {target}); });
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].startsWith(messageStart), qPrintable(errors[0]));
    QCOMPARE(form.MAssetInfo->toPlainText(), info);
    QVERIFY(DefaultPanelShown(form));
    QVERIFY(form.MMEditExtractAssets->isEnabled());
    // Still the state of Weather:Rain, which has no source to extract. Texture:Rock would have
    // enabled this item, so the failed selection did not get that far.
    QVERIFY(!form.MMEditExtractSources->isEnabled());
    QVERIFY(form.PanelClient->isEnabled());
  }
};

int main(int argc, char** argv) {
  // Sets a limit of 60000 milliseconds per test function unless the environment already gives one.
  // It has to be set before the run starts in order to take effect.
  if (qEnvironmentVariableIsEmpty("QTEST_FUNCTION_TIMEOUT")) qputenv("QTEST_FUNCTION_TIMEOUT", "60000");
  return shelltest::RunShellTest<AssetListTest>(argc, argv);
}

#include "AssetListTest.moc"
