// The texture panel on the real window: loading both texture kinds into the picture and the
// preview file, load failures, the drawing rules on the rendered pixels, the options and the
// background colour.

#include <QCheckBox>
#include <QColorDialog>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTest>

#include <memory>
#include <vector>

#include "DdsImage.h"
#include "PictureImage.h"
#include "ShellTestSupport.h"
#include "SoundBuilder.h"
#include "StreamBuilder.h"
#include "TempDir.h"
#include "Unit_Velquin.h"

namespace fs = std::filesystem;
using velquin::Bytes;
using velquin::test::BuiltAsset;
using velquin::test::MakeAsset;
using velquin::test::StreamSpec;

namespace {

// Written as 0xAARRGGBB, the layout of both the test pixels and QRgb, so the same constant serves
// as input to ArgbDds and as the expected result of PixelAt.
constexpr uint32_t Red = 0xFFFF0000, Green = 0xFF00FF00;
// Background colours are stored with red in the lowest byte.
constexpr uint32_t BlueBackground = 0x00FF0000;
// What BlueBackground looks like on screen: its 0xFF sits in bits 16 to 23, which is blue when red
// is the lowest byte, and QRgb keeps blue lowest and adds an opaque alpha.
constexpr QRgb Blue = 0xFF0000FF;

// An A8R8G8B8 DDS file of the given 0xAARRGGBB pixels, row after row.
Bytes ArgbDds(uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels) {
  // The flags 0x41 join the DDS bits for RGB data (0x40) and for an alpha channel (0x1), so the
  // pixels are read through the masks below. `pixels` must hold width * height values, since
  // nothing here checks the count.
  velquin::test::DdsSpec layout;
  layout.PixelFormatFlags = 0x41;
  layout.FourCC = "";
  layout.RGBBitCount = 32;
  // The masks pick the bytes of 0xAARRGGBB, so a test pixel goes into the file as it is written in
  // the source.
  layout.RBitMask = 0xFF0000, layout.GBitMask = 0xFF00, layout.BBitMask = 0xFF, layout.ABitMask = 0xFF000000;
  layout.Width = width, layout.Height = height;
  Bytes bytes;
  for (uint32_t pixel : pixels) velquin::test::PutU32(bytes, pixel);
  layout.Pixels = bytes;
  return velquin::test::MakeDds(layout);
}

// One colour all over.
Bytes PlainDds(uint32_t width, uint32_t height, uint32_t pixel) {
  // The cast comes before the multiplication so that the product is computed in size_t and not in
  // 32 bits.
  return ArgbDds(width, height, std::vector<uint32_t>(size_t(width) * height, pixel));
}

// A "Texture" whose length field at 8 is followed by the image; the offset field at 4 holds
// something else, which the preview does not read.
BuiltAsset TextureAsset(const std::string& name, uint32_t instanceId, const Bytes& dds) {
  BuiltAsset asset = MakeAsset("Texture", name, 0x10, instanceId);
  asset.Instance = velquin::test::EmbedInBlob(dds);
  // Far outside the small instance, so a preview that followed this offset could not find the
  // image and the loading tests would notice.
  velquin::WriteU32(asset.Instance, 4, 0xFFFFFFF0);
  return asset;
}

// An "OnDemandTexture" whose cdata file holds the offset 8 at 32, the length at 36 and the
// image from 40.
BuiltAsset OnDemandAsset(const std::string& name, uint32_t instanceId, const Bytes& dds) {
  BuiltAsset asset = MakeAsset("OnDemandTexture", name, 0x20, instanceId);
  // The instance holds only zeros, so a picture can only have come from the cdata file.
  asset.Instance = Bytes(16, 0);
  // Filler up to the offset field. The stored 8 counts from that field's own position: 32 + 8 =
  // 40, where the image starts right behind the length.
  Bytes cdata(32, 0xCD);
  velquin::test::PutU32(cdata, 8);
  velquin::test::PutU32(cdata, static_cast<uint32_t>(dds.size()));
  cdata.insert(cdata.end(), dds.begin(), dds.end());
  cdata.insert(cdata.end(), {0xEE, 0xEE});  // bytes after the image stay out of the preview
  asset.Cdata = cdata;
  return asset;
}

// Forces the alpha to 0xFF, so that the comparison with the opaque colour constants depends on the
// colour channels alone, whatever alpha the grabbed image reports.
QRgb PixelAt(const QImage& image, int x, int y) { return image.pixel(x, y) | 0xFF000000; }

}  // namespace

// Each test opens a small built stream in a real window, selects items as a user would, and then
// checks the window's state, the bytes of the preview file and the pixels drawn. Expected pixel
// positions are worked out from the viewport's actual size, because that depends on the layout and
// the style.
class TexturePreviewTest : public QObject {
  Q_OBJECT

 private:
  // Holds the stream that the window has open, so it has to outlive FForm; cleanup() resets the
  // two in that order.
  std::unique_ptr<velquin::test::TempDir> FDir;
  // Owns the window. The reference that Opened() returns is valid until cleanup() or until another
  // window is started.
  std::unique_ptr<TForm1> FForm;

  // A window of a known size (not maximized) with `assets` open.
  TForm1& Opened(const std::vector<BuiltAsset>& assets, const std::string& settings = "") {
    // The settings have to be on disk before StartWindow(), or the window would come up without
    // them. `settings` is appended behind the [GUI] keys, so it must begin with a section header
    // of its own, as in "[Texture]\n...".
    shelltest::WriteText(shelltest::SettingsFile(),
                         "[GUI]\nMaximized=0\nLeft=0\nTop=0\nWidth=883\nHeight=660\n" + settings);
    FForm = shelltest::StartWindow();
    QTest::qWait(30);  // the first showing runs from the event queue
    StreamSpec layout;
    layout.Assets = assets;
    // A box during opening is only logged; the test goes on and fails at its own checks, with the
    // logged text as the explanation.
    const auto boxes = shelltest::OpenStream(*FForm, FDir->Path(), layout);
    if (!boxes.empty()) qWarning() << boxes[0].Text;
    return *FForm;
  }

  // Selects the item as a click does; returns the texts of the error boxes it opened.
  static QStringList Select(TForm1& form, const QString& text) {
    QStringList errors;
    // The errors are returned instead of checked, so one helper serves both cases: successful
    // loads compare the list with an empty one, failing loads look at its text.
    for (const auto& box : shelltest::BoxesDuring([&] { shelltest::SelectRows(form, {text}); })) errors << box.Text;
    // Lets queued layout and paint events run before the caller measures or grabs anything.
    QTest::qWait(10);
    return errors;
  }

  // Grabs the viewport and not the scroll area, so (0, 0) is the first visible picture pixel and
  // scroll bars are left out. The widget is rendered on request, which also works while another
  // panel covers it.
  static QImage Shown(const TForm1& form) { return form.ScrollBox1->viewport()->grab().toImage(); }

  static bool TexturePanelShown(const TForm1& form) { return form.PanelContent->currentWidget() == form.PanelTexture; }

 private slots:
  // Qt Test runs this before each test function and again for each data row, so no row sees the
  // files of another.
  void init() { FDir = std::make_unique<velquin::test::TempDir>(); }

  // The window goes first, then the settings file, so that whatever the window writes while
  // closing cannot reach the next test; the folder with the open stream goes last. FForm is null
  // when a test was skipped before it started a window.
  void cleanup() {
    if (FForm) FForm->close();
    FForm.reset();
    fs::remove(shelltest::SettingsFile());
    FDir.reset();
  }

  void loadsBothTextureKinds_data() {
    // QFETCH needs the exact column type, which is why the sizes in the rows are written as
    // unsigned literals.
    QTest::addColumn<QString>("item");
    QTest::addColumn<uint32_t>("width");
    QTest::addColumn<uint32_t>("height");
    QTest::newRow("Texture") << "Texture:Plain" << 3u << 2u;
    QTest::newRow("OnDemandTexture") << "OnDemandTexture:Blocks" << 5u << 3u;
  }
  void loadsBothTextureKinds() {
    QFETCH(QString, item);
    QFETCH(uint32_t, width);
    QFETCH(uint32_t, height);
    const Bytes plain = PlainDds(3, 2, Red);
    velquin::test::DdsSpec blocks;
    // DXT1 stores 8 bytes for each block of 4 x 4 pixels. 5 x 3 pixels need 2 x 1 blocks, hence 16
    // bytes.
    blocks.Width = 5, blocks.Height = 3, blocks.FourCC = "DXT1", blocks.PixelBytes = 16;
    const Bytes dxt1 = velquin::test::MakeDds(blocks);
    TForm1& form = Opened({TextureAsset("Plain", 1, plain), OnDemandAsset("Blocks", 2, dxt1)});
    QCOMPARE(Select(form, item), QStringList());
    QVERIFY(TexturePanelShown(form));
    // The size is the one in the image header, not rounded up to whole blocks: 5 x 3 and not 8 x
    // 4.
    QCOMPARE(form.PreviewImageWidth, width);
    QCOMPARE(form.PreviewImageHeight, height);
    QCOMPARE(form.Image1->Picture().size(), QSize(int(width), int(height)));
    // "OnDemandTexture:Blocks" does not start with "Texture", so it is compared with the DXT1
    // image. Comparing all bytes also shows that the two bytes behind that image were left out.
    QCOMPARE(velquin::test::ReadFileBytes(form.PreviewFileName), item.startsWith("Texture") ? plain : dxt1);
    QVERIFY(form.PanelClient->isEnabled());
  }

  // A failed load shows the empty panel and one error; the information text is the new one.
  void loadFailures_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("stored length 0") << "empty" << "DDS image is empty";
    QTest::newRow("length beyond the .bin file") << "long" << "Stream read error";
    QTest::newRow("cdata file missing") << "nocdata" << "Cannot open file";
    QTest::newRow("cdata file too short for the length") << "shortcdata" << "Stream read error";
  }
  void loadFailures() {
    QFETCH(QString, kind);
    QFETCH(QString, message);
    // All four cases start from an asset without image bytes; "empty" uses it unchanged, and the
    // lines below damage the others.
    BuiltAsset asset = kind == "empty" || kind == "long" ? TextureAsset("Bad", 1, {}) : OnDemandAsset("Bad", 1, {});
    // 5000 bytes are far more than the two tiny assets put into the .bin file, so the read runs
    // past its end.
    if (kind == "long") velquin::WriteU32(asset.Instance, 8, 5000);
    if (kind == "nocdata") asset.Cdata.reset();
    // The length field takes bytes 36 to 39, so a file of 38 bytes ends in the middle of it.
    if (kind == "shortcdata") asset.Cdata = Bytes(38, 0);
    TForm1& form = Opened({asset, TextureAsset("Good", 2, PlainDds(1, 1, Red))});
    // A good texture is loaded first, so the checks below can tell a panel and text that changed
    // from a picture that stayed.
    QCOMPARE(Select(form, "Texture:Good"), QStringList());
    const QStringList errors = Select(form, QString::fromStdString(asset.TypeName) + ":Bad");
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].startsWith(message), qPrintable(errors[0]));
    QCOMPARE(form.PanelContent->currentWidget(), form.PanelDefault);
    QVERIFY(form.MAssetInfo->toPlainText().startsWith("Asset: " + QString::fromStdString(asset.TypeName) + ":Bad\n"));
    QVERIFY(form.PanelClient->isEnabled());
    // The last good picture stays.
    QCOMPARE(form.PreviewImageWidth, 1u);
  }

  // Each click looks for the cdata file anew: a file of the exact name added beside a listed
  // lower-case one, or the listed one removed, shows on the next click.
  void eachClickFindsTheCdataFileAsItIsNow() {
    // Widths 5 and 7 both need two blocks, so the files have the same length and PreviewImageWidth
    // alone tells which one was read.
    const auto image = [](uint32_t width) {
      velquin::test::DdsSpec blocks;
      blocks.Width = width, blocks.Height = 3, blocks.FourCC = "DXT1", blocks.PixelBytes = 16;
      return velquin::test::MakeDds(blocks);
    };
    BuiltAsset asset = OnDemandAsset("Blocks", 0x2B, image(5));
    // The hash, like the instance id 0x2B, has hex letters, so the upper-case and lower-case file
    // names really differ.
    asset.TypeHash = 0xABCDEF12;
    TForm1& form = Opened({asset});
    const fs::path folder = FDir->Path() / "stream" / "cdata";
    const fs::path exact = folder / "00000020.ABCDEF12.0000002B.00000000.cdata";
    const fs::path lower = folder / "00000020.abcdef12.0000002b.00000000.cdata";
    // The stream is written with the exact name and renamed once it is open. The test needs a file
    // system that tells upper from lower case, otherwise both names would mean one file.
    fs::rename(exact, lower);
    QCOMPARE(Select(form, "OnDemandTexture:Blocks"), QStringList());
    QCOMPARE(form.PreviewImageWidth, 5u);
    // The second asset is built only for its cdata bytes. With both files present the exact name
    // wins, so the width becomes 7.
    velquin::test::WriteFileBytes(exact, OnDemandAsset("Blocks", 0x2B, image(7)).Cdata.value());
    QCOMPARE(Select(form, "OnDemandTexture:Blocks"), QStringList());
    QCOMPARE(form.PreviewImageWidth, 7u);
    // With the exact name gone, the lower-case file is found again and the width goes back to 5.
    fs::remove(exact);
    QCOMPARE(Select(form, "OnDemandTexture:Blocks"), QStringList());
    QCOMPARE(form.PreviewImageWidth, 5u);
    fs::remove(lower);
    const QStringList errors = Select(form, "OnDemandTexture:Blocks");
    QCOMPARE(errors.size(), 1);
    // With neither file left, the message names the exact spelling and not the lower-case one that
    // was read last.
    QVERIFY2(errors[0].startsWith(QString::fromStdString("Cannot open file \"" + exact.string() + "\"")),
             qPrintable(errors[0]));
  }

  void smallPictureTopLeftOrCentred() {
    TForm1& form = Opened({TextureAsset("Small", 1, PlainDds(4, 2, Red))});
    form.SetBackgroundColor(BlueBackground);
    QCOMPARE(Select(form, "Texture:Small"), QStringList());
    const QSize visible = form.ScrollBox1->viewport()->size();
    // The image widget fills the viewport although the picture is only 4 x 2, so it is the widget
    // that paints the background around it.
    QCOMPARE(form.Image1->size(), visible);
    QVERIFY(!form.ScrollBox1->horizontalScrollBar()->isVisible());
    QImage shot = Shown(form);
    // The picture covers x 0 to 3 and y 0 to 1. The samples take its outermost pixels and their
    // neighbours just outside, so a shift or a scaling by one pixel shows.
    QCOMPARE(PixelAt(shot, 0, 0), Red);
    QCOMPARE(PixelAt(shot, 3, 1), Red);
    QCOMPARE(PixelAt(shot, 4, 1), Blue);
    QCOMPARE(PixelAt(shot, 3, 2), Blue);
    QCOMPARE(PixelAt(shot, visible.width() - 1, visible.height() - 1), Blue);

    form.CheckBox2->setChecked(true);
    shot = Shown(form);
    // The division rounds down, so an odd pixel of space goes to the right or the bottom. In a
    // viewport 501 wide, left is 248: the picture covers 248 to 251, with 248 pixels before it and
    // 249 after.
    const int left = (visible.width() - 4) / 2, top = (visible.height() - 2) / 2;
    QCOMPARE(PixelAt(shot, left, top), Red);
    QCOMPARE(PixelAt(shot, left + 3, top + 1), Red);
    QCOMPARE(PixelAt(shot, left - 1, top), Blue);
    QCOMPARE(PixelAt(shot, left + 4, top + 1), Blue);
    QCOMPARE(PixelAt(shot, left, top + 2), Blue);
    QCOMPARE(PixelAt(shot, 0, 0), Blue);
  }

  void largePictureScrollsUntilTheWindowGrowsPastIt() {
    TForm1& form = Opened({TextureAsset("Large", 1, PlainDds(700, 600, Green))});
    QCOMPARE(Select(form, "Texture:Large"), QStringList());
    // The premise of the test: at the window size set by Opened(), the picture must be larger than
    // the viewport both ways, or there would be nothing to scroll.
    QVERIFY(form.ScrollBox1->viewport()->width() < 700);
    QVERIFY(form.ScrollBox1->viewport()->height() < 600);
    QCOMPARE(form.Image1->size(), QSize(700, 600));
    QVERIFY(form.ScrollBox1->horizontalScrollBar()->isVisible());
    QVERIFY(form.ScrollBox1->verticalScrollBar()->isVisible());

    form.resize(2000, 1800);
    // The new size reaches the viewport, the scroll bars and the image widget through events,
    // which have to run before anything is measured.
    QTest::qWait(50);
    const QSize visible = form.ScrollBox1->viewport()->size();
    QVERIFY(visible.width() > 700 && visible.height() > 600);
    QVERIFY(!form.ScrollBox1->horizontalScrollBar()->isVisible());
    QVERIFY(!form.ScrollBox1->verticalScrollBar()->isVisible());
    QCOMPARE(form.Image1->size(), visible);
    // Growing further, it keeps following.
    form.resize(2100, 1900);
    QTest::qWait(50);
    QCOMPARE(form.Image1->size(), form.ScrollBox1->viewport()->size());
  }

  void stretchWithAndWithoutProportional() {
    // Left half red, right half green.
    TForm1& form = Opened({TextureAsset("Wide", 1, ArgbDds(2, 1, {Red, Green}))});
    form.SetBackgroundColor(BlueBackground);
    QCOMPARE(Select(form, "Texture:Wide"), QStringList());
    // Proportional is switched off before stretching is switched on, so the picture is distorted
    // to fill the whole viewport.
    form.CheckBox1->setChecked(false);
    form.RadioButton2->setChecked(true);
    QTest::qWait(10);
    const QSize visible = form.ScrollBox1->viewport()->size();
    QCOMPARE(form.Image1->size(), visible);
    QVERIFY(!form.ScrollBox1->horizontalScrollBar()->isVisible());
    QImage shot = Shown(form);
    // The corners are sampled because the middle, where red meets green, may hold mixed colours
    // after scaling.
    QCOMPARE(PixelAt(shot, 0, 0), Red);
    QCOMPARE(PixelAt(shot, 0, visible.height() - 1), Red);
    QCOMPARE(PixelAt(shot, visible.width() - 1, 0), Green);
    QCOMPARE(PixelAt(shot, visible.width() - 1, visible.height() - 1), Green);

    // Proportional: the largest 2:1 size that fits, rounded down, at the top left.
    form.CheckBox1->setChecked(true);
    // The picture is twice as wide as high, so the height limits it when twice the height still
    // fits the width. A viewport of 600 x 200 gives 400 x 200; one of 600 x 500 gives 600 x 300.
    const bool heightLimited = 2 * visible.height() <= visible.width();
    const QSize scaled = heightLimited ? QSize(2 * visible.height(), visible.height())
                                       : QSize(visible.width(), visible.width() / 2);
    QCOMPARE(form.Image1->DestRect(), QRect(QPoint(0, 0), scaled));
    shot = Shown(form);
    QCOMPARE(PixelAt(shot, 0, 0), Red);
    QCOMPARE(PixelAt(shot, scaled.width() - 1, scaled.height() - 1), Green);
    // The free strip is to the right of a picture limited by its height and below one limited by
    // its width, so the background is looked for on that side.
    if (heightLimited) QCOMPARE(PixelAt(shot, scaled.width(), 0), Blue);
    else QCOMPARE(PixelAt(shot, 0, scaled.height()), Blue);

    // Centred.
    form.CheckBox2->setChecked(true);
    const QPoint offset((visible.width() - scaled.width()) / 2, (visible.height() - scaled.height()) / 2);
    QCOMPARE(form.Image1->DestRect(), QRect(offset, scaled));
    shot = Shown(form);
    QCOMPARE(PixelAt(shot, offset.x(), offset.y()), Red);
    // In a height-limited fit with less than two spare columns, the offset rounds down to 0 and
    // the picture itself covers the corner.
    QCOMPARE(PixelAt(shot, 0, 0), heightLimited && offset.x() == 0 ? Red : Blue);
  }

  void transparencyBlendsOverTheBackground() {
    // Half-transparent red over a blue background.
    TForm1& form = Opened({TextureAsset("Glass", 1, PlainDds(2, 2, 0x80FF0000))});
    form.SetBackgroundColor(BlueBackground);
    QCOMPARE(Select(form, "Texture:Glass"), QStringList());
    const QRgb blended = PixelAt(Shown(form), 0, 0);
    // Alpha 0x80 is 128 of 255, so red keeps 128 and the blue background shows through with 255 -
    // 128 = 127. The margin of 2 allows for rounding while blending.
    QVERIFY2(qAbs(qRed(blended) - 128) <= 2 && qGreen(blended) == 0 && qAbs(qBlue(blended) - 127) <= 2,
             qPrintable(QString::number(blended, 16)));

    const Bytes previewBefore = velquin::test::ReadFileBytes(form.PreviewFileName);
    // Without transparency the alpha is ignored and the same pixels show as full red, while (2,
    // 2), just outside the picture, stays background.
    form.CheckBox4->setChecked(false);
    QCOMPARE(PixelAt(Shown(form), 0, 0), Red);
    QCOMPARE(PixelAt(Shown(form), 2, 2), Blue);
    QCOMPARE(form.PreviewImageWidth, 2u);
    form.CheckBox4->setChecked(true);
    QCOMPARE(PixelAt(Shown(form), 0, 0), blended);
    // The toggle redraws from memory; the preview file is not touched.
    QCOMPARE(velquin::test::ReadFileBytes(form.PreviewFileName), previewBefore);
    QVERIFY(TexturePanelShown(form));
  }

  void proportionalUnderOriginalSizeWaitsForStretch() {
    TForm1& form = Opened({TextureAsset("Wide", 1, ArgbDds(2, 1, {Red, Green}))});
    QCOMPARE(Select(form, "Texture:Wide"), QStringList());
    const QImage before = Shown(form);
    form.CheckBox1->setChecked(false);
    // Unchecking the box under original size does not reach the image yet. The choice takes effect
    // when stretching is selected, which the checks below show.
    QVERIFY(form.Image1->Proportional());
    QCOMPARE(Shown(form), before);
    form.RadioButton2->setChecked(true);
    QVERIFY(!form.Image1->Proportional());
    // The target is now the whole widget, so the proportions are given up.
    QCOMPARE(form.Image1->DestRect(), form.Image1->rect());
    // Back to the original size: 1:1 again.
    form.RadioButton1->setChecked(true);
    QCOMPARE(form.Image1->DestRect(), QRect(0, 0, 2, 1));
    QCOMPARE(Shown(form), before);
  }

  void transparencyBeforeAnyTextureChangesNothing() {
    // The stream is open but nothing is selected, so the toggle meets a picture that is still
    // null.
    TForm1& form = Opened({TextureAsset("Plain", 1, PlainDds(1, 1, Red))});
    form.CheckBox4->setChecked(false);
    form.CheckBox4->setChecked(true);
    QCOMPARE(form.PanelContent->currentWidget(), form.PanelDefault);
    QVERIFY(form.Image1->Picture().isNull());
    QCOMPARE(form.PreviewImageWidth, 0u);
    // The preview file already exists at this point, empty; file_size would throw if it did not.
    QCOMPARE(fs::file_size(form.PreviewFileName), uintmax_t(0));
  }

  // The picture is redrawn from memory: a sound in the preview file changes nothing for it, and
  // the toggle leaves the sound's panel and file alone.
  void transparencyWhileASoundIsShown() {
    velquin::test::SoundSpec tone;
    // Has to match the number of samples generated for the cdata below; 4410 samples at 44100 Hz
    // last 0.1 s.
    tone.SampleCount = 4410;
    BuiltAsset sound = MakeAsset("AudioFile", "Tone", 0x30, 2);
    sound.Instance = velquin::test::AudioFileInstance(tone);
    sound.Cdata = velquin::test::PlainCdata(2, velquin::test::BigEndianPCM(velquin::test::Tone(440, 44100, 4410, 1)));
    TForm1& form = Opened({TextureAsset("Glass", 1, PlainDds(2, 2, 0x80FF0000)), sound});
    form.SetBackgroundColor(BlueBackground);
    QCOMPARE(Select(form, "Texture:Glass"), QStringList());
    const QImage transparent = Shown(form);
    QCOMPARE(Select(form, "AudioFile:Tone"), QStringList());
    // The sound loads only after the click timer has run out, so Select() returns too early.
    // Waiting for IsBusy() alone could succeed before the load has even begun.
    QTRY_VERIFY_WITH_TIMEOUT(!form.ClickTimer->isActive() && !form.IsBusy(), 20000);
    QCOMPARE(form.PanelContent->currentWidget(), form.PanelSound);
    const Bytes wav = velquin::test::ReadFileBytes(form.PreviewFileName);
    // A WAV header of the plain kind is 44 bytes long, so a larger file also has samples. The size
    // test comes first because the comparison reads four bytes.
    QVERIFY(wav.size() > 44 && std::equal(wav.begin(), wav.begin() + 4, "RIFF"));

    form.CheckBox4->setChecked(false);
    QCOMPARE(form.PanelContent->currentWidget(), form.PanelSound);
    QCOMPARE(velquin::test::ReadFileBytes(form.PreviewFileName), wav);
    // The texture panel is hidden behind the sound panel here, yet its picture has already
    // followed the toggle.
    QCOMPARE(PixelAt(Shown(form), 0, 0), Red);
    form.CheckBox4->setChecked(true);
    QCOMPARE(form.PanelContent->currentWidget(), form.PanelSound);
    QCOMPARE(velquin::test::ReadFileBytes(form.PreviewFileName), wav);
    QCOMPARE(Shown(form), transparent);
    QCOMPARE(form.PreviewImageWidth, 2u);
  }

  // The stored options reach the panel at the first showing and act on the next load.
  void storedOptionsReachThePanel() {
    TForm1& form = Opened({TextureAsset("Glass", 1, PlainDds(2, 1, 0x80FF0000))},
                          "[Texture]\nStretch=1\nStrechProportional=0\nCenter=1\nTransparency=0\n"
                          "BackgroundColor=00FF0000\n");
    QVERIFY(form.RadioButton2->isChecked());
    QVERIFY(form.Image1->Stretch());
    QVERIFY(!form.Image1->Proportional());
    QVERIFY(form.Image1->Center());
    QVERIFY(!form.CheckBox4->isChecked());
    // The viewport has its colour before any texture has been loaded.
    QCOMPARE(form.ScrollBox1->viewport()->palette().color(QPalette::Window), QColor(Blue));
    QCOMPARE(Select(form, "Texture:Glass"), QStringList());
    const QImage shot = Shown(form);
    // A stretched picture that is not proportional fills the viewport, so centring has no space to
    // share out and both opposite corners must be red.
    QCOMPARE(form.Image1->size(), form.ScrollBox1->viewport()->size());
    QCOMPARE(PixelAt(shot, 0, 0), Red);  // stretched and opaque
    QCOMPARE(PixelAt(shot, shot.width() - 1, shot.height() - 1), Red);
  }

  void swatchOpensTheColourDialog() {
    TForm1& form = Opened({});
    form.SetBackgroundColor(BlueBackground);
    QColor offered;
    bool busy = false;
    // Must be called before the click: the dialog runs its own event loop inside mouseClick(),
    // which returns only after the dialog closes, so the timer has to be waiting already. `accept`
    // is captured by value because this call has ended by the time the timer fires.
    const auto answer = [&](bool accept) {
      QTimer::singleShot(20, [&, accept] {
        auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        offered = dialog->currentColor();
        busy = form.IsBusy();
        // The new colour is set before either answer, so the rejected round proves that a choice
        // is thrown away on cancel.
        dialog->setCurrentColor(QColor(0x12, 0x34, 0x56));
        accept ? dialog->accept() : dialog->reject();
      });
    };
    answer(false);
    QTest::mouseClick(form.PanelColor, Qt::LeftButton);
    QCOMPARE(offered, QColor(Blue));
    // Read while the dialog was open: the window counts as busy for that time, and the last check
    // of the test shows that this ends with the dialog.
    QVERIFY(busy);
    QCOMPARE(form.BackgroundColor(), BlueBackground);
    answer(true);
    QTest::mouseClick(form.PanelColor, Qt::LeftButton);
    // Red 0x12 goes into the lowest byte, green 0x34 into the next and blue 0x56 above them, which
    // gives 0x563412.
    QCOMPARE(form.BackgroundColor(), 0x563412u);
    QCOMPARE(form.PanelColor->palette().color(QPalette::Window), QColor(0x12, 0x34, 0x56));
    QCOMPARE(form.ScrollBox1->viewport()->palette().color(QPalette::Window), QColor(0x12, 0x34, 0x56));
    QVERIFY(!form.IsBusy());
  }

  // The swatch opens the dialog for a click only: the left button pressed and released inside
  // it; pressing it and letting go elsewhere leaves it alone.
  void swatchOpensOnlyForAClickInsideIt_data() {
    QTest::addColumn<QList<QPoint>>("moves");  // the pointer's way after the press, as offsets from the centre
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("opens");
    QTest::newRow("click") << QList<QPoint>{} << int(Qt::LeftButton) << true;
    QTest::newRow("moved inside") << QList<QPoint>{{5, 3}} << int(Qt::LeftButton) << true;
    QTest::newRow("dragged out") << QList<QPoint>{{40, 0}, {90, 30}} << int(Qt::LeftButton) << false;
    // Leaving the swatch does not cancel the click; the place of the release decides.
    QTest::newRow("dragged out and back") << QList<QPoint>{{60, 0}, {2, 1}} << int(Qt::LeftButton) << true;
    QTest::newRow("right button") << QList<QPoint>{} << int(Qt::RightButton) << false;
  }
  void swatchOpensOnlyForAClickInsideIt() {
    QFETCH(QList<QPoint>, moves);
    QFETCH(int, button);
    QFETCH(bool, opens);
    TForm1& form = Opened({});
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // No asset is selected, so the texture panel has to be brought up by hand for the swatch to be
    // visible to the mouse.
    form.ShowPreviewPanel(form.PanelTexture);
    QWidget* swatch = form.PanelColor;
    int dialogs = 0;
    QTimer closer;
    closer.setInterval(5);
    // An open dialog holds up mouseRelease(), so this timer, which fires in the dialog's own event
    // loop, has to close it. Rejecting ends the dialog, so the next tick does not count it again.
    connect(&closer, &QTimer::timeout, [&] {
      if (auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget())) {
        ++dialogs;
        dialog->reject();
      }
    });
    closer.start();
    const QPoint centre = swatch->rect().center();
    QPoint at = centre;
    QTest::mousePress(swatch, Qt::MouseButton(button), {}, at);
    for (const QPoint& offset : moves) {
      at = centre + offset;
      QTest::mouseMove(swatch, at);
    }
    // Released where the pointer last was, which is the centre when the row has no moves.
    QTest::mouseRelease(swatch, Qt::MouseButton(button), {}, at);
    // Leaves time for a dialog that opens late; without the wait, the rows that expect none could
    // pass too early.
    QTest::qWait(50);
    closer.stop();
    QCOMPARE(dialogs, opens ? 1 : 0);
    QVERIFY(!form.IsBusy());
  }

  // A texture of the sample stream on the real window (xcb under Xvfb); see the README.
  void sampleTextureScreenshot() {
    const QString target = qEnvironmentVariable("VELQUIN_SCREENSHOT");
    if (target.isEmpty()) QSKIP("VELQUIN_SCREENSHOT names the PNG file to write");
    // The background value reads as blue 0xC0, green 0x80 and red 0x40, since red is the lowest
    // byte.
    shelltest::WriteText(shelltest::SettingsFile(),
                         "[GUI]\nMaximized=0\nLeft=0\nTop=0\n[Texture]\nBackgroundColor=00C08040\n");
    FForm = shelltest::StartWindow(qEnvironmentVariable("VELQUIN_SCREENSHOT_MANIFEST"));
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
    QTRY_VERIFY(FForm->ListBox1->count() > 0);
    const QString item = qEnvironmentVariable("VELQUIN_SCREENSHOT_ITEM", "Texture:SampleAlphaGradient");
    // Checked before the item is used, because value(0) of an empty list is a null pointer and the
    // selection would silently be none.
    QVERIFY2(!FForm->ListBox1->findItems(item, Qt::MatchExactly).isEmpty(), qPrintable(item));
    FForm->ListBox1->setCurrentItem(FForm->ListBox1->findItems(item, Qt::MatchExactly).value(0));
    QTest::qWait(1000);
    QVERIFY(TexturePanelShown(*FForm));
    // Takes the window's pixels from the screen instead of rendering the widget, which is why the
    // window has to be exposed first.
    QVERIFY(FForm->screen()->grabWindow(FForm->winId()).save(target, "PNG"));
  }
};

int main(int argc, char** argv) { return shelltest::RunShellTest<TexturePreviewTest>(argc, argv); }

#include "TexturePreviewTest.moc"
