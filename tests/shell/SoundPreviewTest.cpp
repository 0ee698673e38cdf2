// The sound preview on the real window with the real player: PCM, XAS and MP3 sounds load,
// show their duration, play, pause, stop, loop and stop at their end; sounds that cannot be
// previewed say so; another selection stops the sound and lets go of the preview file.

#include <QAudioOutput>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QMediaPlayer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <unistd.h>

#include <fstream>

#include "ShellTestSupport.h"
#include "SoundBuilder.h"
#include "SoundPreview.h"
#include "StreamBuilder.h"
#include "TempDir.h"
#include "Unit_Velquin.h"
#include "audio/AudioFile.h"

namespace fs = std::filesystem;
using velquin::Bytes;
using velquin::test::BuiltAsset;
using velquin::test::MakeAsset;
using velquin::test::StreamSpec;
namespace sound = velquin::test;

namespace {

// The player runs on its own threads; its verdicts may take a while on a busy machine.
constexpr int kPlayerTimeout = 20000;

BuiltAsset Sound(const std::string& type, const std::string& id, uint32_t instanceId, Bytes instance, Bytes cdata) {
  BuiltAsset asset = MakeAsset(type, id, 0x900 + instanceId, instanceId);
  asset.Instance = std::move(instance);
  asset.Cdata = std::move(cdata);
  return asset;
}

StreamSpec SoundStream() {
  StreamSpec layout;
  // 300 ms of PCM, 290 ms (100 frames) of XAS, about half a second of MP3.
  const auto pcm = sound::Tone(440, 44100, 13230, 1);
  const auto xas = sound::Tone(660, 44100, 12800, 2);
  layout.Assets = {
      Sound("AudioFile", "Pcm", 1, sound::AudioFileInstance({.SampleCount = 13230}),
            sound::PlainCdata(2, sound::BigEndianPCM(pcm))),
      Sound("AudioFile", "Xas", 2, sound::AudioFileInstance({.SampleCount = 12800, .Channels = 2}),
            sound::PlainCdata(4, sound::EncodeXas(xas, 2))),
      Sound("AudioFileMP3Passthrough", "Song", 3, sound::MP3PassthroughInstance(0, ""), sound::SilentMP3(20)),
      Sound("AudioFile", "Surround", 4, sound::AudioFileInstance({.SampleCount = 10, .Channels = 3}),
            sound::PlainCdata(2, Bytes(60, 0))),
      Sound("AudioFile", "Layer3", 5, sound::AudioFileInstance({.SampleCount = 10, .Channels = 2}), Bytes{5, 0, 0, 0}),
      Sound("AudioFileMP3Passthrough", "NoCdata", 6, sound::MP3PassthroughInstance(0, ""), {}),
      Sound("Weather", "Rain", 7, Bytes{1, 2, 3, 4}, {}),
  };
  layout.Assets[5].Cdata.reset();
  return layout;
}

// Descriptors of this process open on `file`.
int OpenDescriptors(const fs::path& file) {
  int count = 0;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd", ec)) {
    const fs::path target = fs::read_symlink(entry.path(), ec);
    if (!ec && target == file) ++count;
  }
  return count;
}

}  // namespace

class SoundPreviewTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<velquin::test::TempDir> FDir;
  std::unique_ptr<TForm1> FForm;

  TForm1& Opened() {
    FForm = shelltest::StartWindow();
    QTest::qWait(30);
    const auto boxes = shelltest::OpenStream(*FForm, FDir->Path(), SoundStream());
    if (!boxes.empty()) qWarning() << boxes.front().Text;
    return *FForm;
  }

  // A single click on the item: a sound loads one double-click time later.
  static void Select(TForm1& form, const QString& text) { shelltest::SelectRows(form, {text}); }

  static bool ShowsPicture(const TForm1& form, int picture) {
    return form.BitBtn1->icon().cacheKey() == form.ImageList1[static_cast<size_t>(picture)].cacheKey();
  }

  // Selects a sound and waits until it is loaded, stopped at 0.
  static void Load(TForm1& form, const QString& text) {
    Select(form, text);
    QTRY_VERIFY_WITH_TIMEOUT(!form.ClickTimer->isActive() && !form.IsBusy(), kPlayerTimeout);
    QVERIFY(form.SoundLoaded());
  }

 private slots:
  void init() { FDir = std::make_unique<velquin::test::TempDir>(); }

  void cleanup() {
    if (FForm) FForm->close();
    FForm.reset();
    fs::remove(shelltest::SettingsFile());
  }

  void timeTexts_data() {
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "0:00.000";
    QTest::newRow("below 10 s") << qint64(5123) << "0:05.123";
    QTest::newRow("a minute and more") << qint64(65432) << "1:05.432";
    QTest::newRow("ten minutes") << qint64(600000) << "10:00.000";
    QTest::newRow("just below an hour") << qint64(3599999) << "59:59.999";
  }
  void timeTexts() {
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(SoundTimeText(ms), text);
  }

  void labelBeforeAnySound() {
    TForm1& form = Opened();
    QCOMPARE(form.LabelSound->text(), QString("0:00.000/0:00.000"));
    QVERIFY(!form.SoundLoaded());
    QVERIFY(!form.Timer1->isActive());
    QVERIFY(!form.Timer2->isActive());
    QVERIFY(!form.DSTrackBar1->FollowTimer().isActive());
  }

  void loadsPlaysPausesAndStops_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("duration");
    QTest::newRow("PCM") << "AudioFile:Pcm" << "^0:00\\.300$";
    QTest::newRow("XAS") << "AudioFile:Xas" << "^0:00\\.290$";
    // 20 frames of 1152 samples at 44.1 kHz.
    QTest::newRow("MP3") << "AudioFileMP3Passthrough:Song" << "^0:00\\.522$";
  }
  void loadsPlaysPausesAndStops() {
    QFETCH(QString, item);
    QFETCH(QString, duration);
    TForm1& form = Opened();
    Load(form, item);
    QCOMPARE(form.PanelContent->currentWidget(), static_cast<QWidget*>(form.PanelSound));
    QVERIFY2(form.LabelSound->text().startsWith("0:00.000/"), qPrintable(form.LabelSound->text()));
    QVERIFY2(QRegularExpression(duration).match(form.DurationText).hasMatch(), qPrintable(form.DurationText));
    QCOMPARE(form.LabelSound->text(), "0:00.000/" + form.DurationText);
    QCOMPARE(form.DSTrackBar1->maximum(), int(form.FilterGraph1->duration()));
    QCOMPARE(form.DSTrackBar1->value(), 0);
    QVERIFY(form.Timer1->isActive());
    QVERIFY(form.Timer2->isActive());
    QVERIFY(form.DSTrackBar1->FollowTimer().isActive());
    QCOMPARE(form.FilterGraph1->playbackState(), QMediaPlayer::StoppedState);
    QVERIFY(ShowsPicture(form, 0));

    form.BitBtn1->click();
    QCOMPARE(form.FilterGraph1->playbackState(), QMediaPlayer::PlayingState);
    QVERIFY(ShowsPicture(form, 1));
    QTRY_VERIFY_WITH_TIMEOUT(form.FilterGraph1->position() > 0 || form.FilterGraph1->mediaStatus() == QMediaPlayer::EndOfMedia,
                             kPlayerTimeout);
    form.BitBtn1->click();
    if (form.FilterGraph1->mediaStatus() != QMediaPlayer::EndOfMedia) {
      QCOMPARE(form.FilterGraph1->playbackState(), QMediaPlayer::PausedState);
      QVERIFY(ShowsPicture(form, 0));
    }
    form.BitBtn2->click();
    QCOMPARE(form.FilterGraph1->playbackState(), QMediaPlayer::StoppedState);
    QCOMPARE(form.DSTrackBar1->value(), 0);
    QCOMPARE(form.DSTrackBar1->SelEnd(), 0);
    QVERIFY(ShowsPicture(form, 0));
    QTRY_COMPARE_WITH_TIMEOUT(form.LabelSound->text(), "0:00.000/" + form.DurationText, kPlayerTimeout);
  }

  // Loop off: at the end the sound stops there with the play picture; play starts it from 0.
  void stopsAtTheEndWithoutLoop() {
    TForm1& form = Opened();
    Load(form, "AudioFile:Pcm");
    form.BitBtn1->click();
    QTRY_VERIFY_WITH_TIMEOUT(ShowsPicture(form, 0), kPlayerTimeout);
    QCOMPARE(form.FilterGraph1->mediaStatus(), QMediaPlayer::EndOfMedia);
    QCOMPARE(form.DSTrackBar1->value(), form.DSTrackBar1->maximum());
    QTRY_COMPARE_WITH_TIMEOUT(form.LabelSound->text(), form.DurationText + "/" + form.DurationText, kPlayerTimeout);
    form.BitBtn1->click();
    QCOMPARE(form.FilterGraph1->playbackState(), QMediaPlayer::PlayingState);
    QVERIFY(form.FilterGraph1->position() < 300);
    QVERIFY(ShowsPicture(form, 1));
  }

  // Loop on: at the end the sound starts again from 0 without a stop.
  void startsAgainWithLoop() {
    TForm1& form = Opened();
    form.CheckBoxSoundLoop->setChecked(true);
    Load(form, "AudioFile:Pcm");
    int ends = 0;
    connect(form.FilterGraph1, &QMediaPlayer::mediaStatusChanged, this, [&](QMediaPlayer::MediaStatus status) {
      if (status == QMediaPlayer::EndOfMedia) ++ends;
    });
    form.BitBtn1->click();
    QTRY_VERIFY_WITH_TIMEOUT(ends >= 2, kPlayerTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(form.FilterGraph1->playbackState(), QMediaPlayer::PlayingState, kPlayerTimeout);
    QVERIFY(ShowsPicture(form, 1));
    form.BitBtn2->click();
  }

  void soundsWithoutAPreview_data() {
    QTest::addColumn<QString>("item");
    QTest::newRow("3 channels") << "AudioFile:Surround";
    QTest::newRow("EALayer3 without the decoder") << "AudioFile:Layer3";
    QTest::newRow("MP3 without its cdata file") << "AudioFileMP3Passthrough:NoCdata";
  }
  void soundsWithoutAPreview() {
    QFETCH(QString, item);
    TForm1& form = Opened();
    Load(form, "AudioFile:Pcm");
    const Bytes previous = velquin::test::ReadFileBytes(form.PreviewFileName);
    const auto boxes = shelltest::BoxesDuring([&] {
      Select(form, item);
      QTRY_VERIFY_WITH_TIMEOUT(!form.ClickTimer->isActive() && !form.IsBusy(), kPlayerTimeout);
    });
    QVERIFY(boxes.empty());
    QCOMPARE(form.PanelContent->currentWidget(), static_cast<QWidget*>(form.PanelSound));
    QCOMPARE(form.LabelSound->text(), QString("Preview not available"));
    QVERIFY(!form.SoundLoaded());
    QVERIFY(!form.Timer1->isActive());
    form.BitBtn1->click();
    form.BitBtn2->click();
    QVERIFY(!form.SoundLoaded());
    QCOMPARE(form.FilterGraph1->playbackState(), QMediaPlayer::StoppedState);
    QCOMPARE(form.LabelSound->text(), QString("Preview not available"));
    if (item == "AudioFile:Surround") QCOMPARE(velquin::test::ReadFileBytes(form.PreviewFileName), previous);
  }

  void anotherSelectionStopsRewindsAndReleasesTheFile() {
    TForm1& form = Opened();
    Load(form, "AudioFile:Pcm");
    QTRY_VERIFY_WITH_TIMEOUT(OpenDescriptors(form.PreviewFileName) >= 1, kPlayerTimeout);
    form.BitBtn1->click();
    QTRY_VERIFY_WITH_TIMEOUT(form.FilterGraph1->position() > 0, kPlayerTimeout);
    Select(form, "Weather:Rain");
    QCOMPARE(form.PanelContent->currentWidget(), static_cast<QWidget*>(form.PanelDefault));
    QVERIFY(!form.SoundLoaded());
    QCOMPARE(form.FilterGraph1->playbackState(), QMediaPlayer::StoppedState);
    QCOMPARE(form.DSTrackBar1->value(), 0);
    QCOMPARE(form.DSTrackBar1->SelEnd(), 0);
    QVERIFY(ShowsPicture(form, 0));
    QVERIFY(!form.Timer1->isActive());
    QVERIFY(!form.Timer2->isActive());
    QVERIFY(!form.DSTrackBar1->FollowTimer().isActive());
    // Only the window's own hold is left on the preview file.
    QTRY_COMPARE_WITH_TIMEOUT(OpenDescriptors(form.PreviewFileName), 1, kPlayerTimeout);
  }

  void doubleClickLoadsAndPlays() {
    TForm1& form = Opened();
    Select(form, "AudioFile:Xas");
    QVERIFY(form.SoundPreviewPending);
    form.ListBox1DblClick();
    QVERIFY(form.SoundLoaded());
    QCOMPARE(form.FilterGraph1->playbackState(), QMediaPlayer::PlayingState);
    QVERIFY(ShowsPicture(form, 1));
    form.BitBtn2->click();
  }

  // The bar keeps what the user drags it to while the button is held, and seeks on release.
  void positionBarSeeksOnRelease() {
    TForm1& form = Opened();
    Load(form, "AudioFile:Pcm");
    TPositionBar& bar = *form.DSTrackBar1;
    const QPoint at(bar.width() / 2, bar.height() / 2);
    QTest::mousePress(&bar, Qt::LeftButton, {}, at);
    bar.setValue(150);  // as a drag leaves it
    QTest::qWait(50);   // the bar's timer runs meanwhile
    QCOMPARE(bar.value(), 150);
    QCOMPARE(form.FilterGraph1->position(), qint64(0));
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, at);
    QTRY_COMPARE_WITH_TIMEOUT(form.FilterGraph1->position(), qint64(150), kPlayerTimeout);
    QCOMPARE(bar.value(), 150);
  }

  // An EALayer3 sound goes through the decoder into a WAV of its own in the temporary folder,
  // which becomes the preview file's content; the preview never asks for every channel.
  void eaLayer3ThroughTheDecoder() {
    TForm1& form = Opened();
    const fs::path wav = FDir->Path() / "decoded.wav";
    const auto tone = sound::Tone(440, 22050, 2205, 2);
    Bytes wavBytes = velquin::WAVHeader(2, 22050, static_cast<uint32_t>(tone.size() * 2));
    for (const int16_t sample : tone) velquin::AppendU16(wavBytes, static_cast<uint16_t>(sample));
    velquin::test::WriteFileBytes(wav, wavBytes);
    const fs::path decoder = FDir->Path() / "EALayer3";
    {
      std::ofstream script(decoder);
      script << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" << (FDir->Path() / "args.txt").string()
             << "\"\nwhile [ \"$1\" != -o ]; do shift; done\ncp \"" << wav.string() << "\" \"$2\"\n";
    }
    fs::permissions(decoder, fs::perms::owner_all);
    form.EALayer3FileName = decoder;
    Load(form, "AudioFile:Layer3");
    QCOMPARE(form.DurationText, QString("0:00.100"));
    QCOMPARE(velquin::test::ReadFileBytes(form.PreviewFileName), wavBytes);
    const Bytes args = velquin::test::ReadFileBytes(FDir->Path() / "args.txt");
    QCOMPARE(std::string(args.begin(), args.end()).find("-mc"), std::string::npos);
    fs::path decoded = form.PreviewFileName;
    QVERIFY(!fs::exists(decoded.replace_extension(".wav")));
  }

  // A screenshot under Xvfb of the sample's XAS chord half played (VELQUIN_SCREENSHOT names the
  // PNG, VELQUIN_SCREENSHOT_MANIFEST the sample stream).
  void sampleSoundScreenshot() {
    const QString target = qEnvironmentVariable("VELQUIN_SCREENSHOT");
    if (target.isEmpty()) QSKIP("VELQUIN_SCREENSHOT names the PNG file to write");
    shelltest::WriteText(shelltest::SettingsFile(), "[GUI]\nMaximized=0\nLeft=0\nTop=0\n");
    FForm = shelltest::StartWindow(qEnvironmentVariable("VELQUIN_SCREENSHOT_MANIFEST"));
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
    QTRY_VERIFY(FForm->ListBox1->count() > 0);
    Select(*FForm, "AudioFile:SampleChord");
    FForm->ListBox1DblClick();
    QTRY_VERIFY_WITH_TIMEOUT(FForm->FilterGraph1->position() > 400, kPlayerTimeout);
    FForm->BitBtn1Click();
    QTest::qWait(200);
    QVERIFY(FForm->screen()->grabWindow(FForm->winId()).save(target, "PNG"));
  }

  // The extraction stops and rewinds a loaded sound first; it stays loaded.
  void extractionStopsTheSound() {
    TForm1& form = Opened();
    Load(form, "AudioFile:Pcm");
    form.BitBtn1->click();
    form.StopSound();
    QCOMPARE(form.FilterGraph1->playbackState(), QMediaPlayer::StoppedState);
    QVERIFY(form.SoundLoaded());
    QVERIFY(ShowsPicture(form, 0));
  }
};

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QTEST_FUNCTION_TIMEOUT")) qputenv("QTEST_FUNCTION_TIMEOUT", "120000");
  return shelltest::RunShellTest<SoundPreviewTest>(argc, argv);
}

#include "SoundPreviewTest.moc"
