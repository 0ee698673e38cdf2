// The sound preview on the real window with the real player: PCM, XAS and MP3 sounds load,
// show their duration, play, pause, stop, loop and stop at their end; sounds that cannot be
// previewed say so; another selection stops the sound and lets go of the preview file; the
// sample's sounds play through thirty times in a row.
//
// VELQUIN_EXPECT_SOUND_DEVICE=1 makes every play check that a sound device takes the samples
// (scripts/test sets it once its sound server answers), =0 that the sound runs silent.

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <unistd.h>

#include <fstream>

#include "ShellTestSupport.h"
#include "SoundBuilder.h"
#include "SoundPlayer.h"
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

// A sound server may take its time before it plays a new stream (a null sink waits up to
// 2 s), and a busy machine adds to it.
constexpr int kPlayerTimeout = 20000;

using TState = TSoundPlayer::TState;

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

  // While playing: a sound device takes the samples when one is expected, none when silence is.
  static void CheckDevice(const TForm1& form) {
    const QByteArray expected = qgetenv("VELQUIN_EXPECT_SOUND_DEVICE");
    if (expected == "1") QVERIFY2(form.FilterGraph1->Audible(), "no sound device plays the sound");
    if (expected == "0") QVERIFY2(!form.FilterGraph1->Audible(), "a sound device plays the sound");
  }

  // Waits for the end of a sound played without loop: stopped there with the play picture, the
  // bar at its end and the time text at the full duration.
  static void WaitForTheEnd(TForm1& form) {
    QTRY_VERIFY_WITH_TIMEOUT(form.FilterGraph1->State() == TState::Stopped && ShowsPicture(form, 0), kPlayerTimeout);
    QCOMPARE(form.FilterGraph1->Position(), form.FilterGraph1->Duration());
    QCOMPARE(form.DSTrackBar1->value(), form.DSTrackBar1->maximum());
    QCOMPARE(form.DSTrackBar1->SelEnd(), form.DSTrackBar1->maximum());
    QTRY_COMPARE_WITH_TIMEOUT(form.LabelSound->text(), form.DurationText + "/" + form.DurationText, 1000);
  }

  // Drags the position bar's knob to `ms`, as the user does: the player seeks on the release.
  static void DragBarTo(TForm1& form, int ms) {
    TPositionBar& bar = *form.DSTrackBar1;
    const QPoint at(bar.width() / 2, bar.height() / 2);
    QTest::mousePress(&bar, Qt::LeftButton, {}, at);
    bar.setValue(ms);  // as a drag leaves it
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, at);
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

  // What a sound device reads: the samples, then silence without end. A device whose source
  // ends drains its stream with a pointer to itself that outlives it, so the feed never ends.
  void sampleFeedServesTheSamplesThenSilence_data() {
    QTest::addColumn<QList<int16_t>>("samples");
    QTest::addColumn<QList<int>>("reads");
    QTest::addColumn<QByteArray>("expected");
    // Little-endian, as the machines these tests run on.
    const QList<int16_t> samples = {1, -2, 0x0403};
    QTest::newRow("one read beyond the samples") << samples << QList<int>{10}
                                                << QByteArray("\x01\x00\xfe\xff\x03\x04\0\0\0\0", 10);
    QTest::newRow("reads that stop inside a sample") << samples << QList<int>{1, 2, 3, 2}
                                                    << QByteArray("\x01\x00\xfe\xff\x03\x04\0\0", 8);
    QTest::newRow("reads past the end") << samples << QList<int>{6, 4, 4}
                                        << QByteArray("\x01\x00\xfe\xff\x03\x04\0\0\0\0\0\0\0\0", 14);
    QTest::newRow("no samples") << QList<int16_t>{} << QList<int>{4, 1} << QByteArray(5, '\0');
  }
  void sampleFeedServesTheSamplesThenSilence() {
    QFETCH(QList<int16_t>, samples);
    QFETCH(QList<int>, reads);
    QFETCH(QByteArray, expected);
    TSampleFeed feed(std::span<const int16_t>(samples.constData(), static_cast<size_t>(samples.size())));
    QVERIFY(feed.isOpen());
    QVERIFY(feed.isSequential());
    QByteArray given;
    for (const int size : reads) {
      const QByteArray read = feed.read(size);
      QCOMPARE(read.size(), size);
      given += read;
      QVERIFY(!feed.atEnd());
      QCOMPARE(feed.bytesAvailable(), std::max<qint64>(0, samples.size() * 2 - given.size()));
    }
    QCOMPARE(given, expected);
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
    QCOMPARE(form.DSTrackBar1->maximum(), int(form.FilterGraph1->Duration()));
    QCOMPARE(form.DSTrackBar1->value(), 0);
    QVERIFY(form.Timer1->isActive());
    QVERIFY(form.Timer2->isActive());
    QVERIFY(form.DSTrackBar1->FollowTimer().isActive());
    QCOMPARE(form.FilterGraph1->State(), TState::Stopped);
    QCOMPARE(form.FilterGraph1->Position(), qint64(0));
    QVERIFY(ShowsPicture(form, 0));

    form.BitBtn1->click();
    QCOMPARE(form.FilterGraph1->State(), TState::Playing);
    QVERIFY(ShowsPicture(form, 1));
    CheckDevice(form);
    QTRY_VERIFY_WITH_TIMEOUT(form.FilterGraph1->Position() > 0, kPlayerTimeout);
    form.BitBtn1->click();
    // Paused: the position holds, and play goes on from there.
    if (form.FilterGraph1->State() == TState::Paused) {
      QVERIFY(ShowsPicture(form, 0));
      const qint64 paused = form.FilterGraph1->Position();
      QTest::qWait(60);
      QCOMPARE(form.FilterGraph1->Position(), paused);
      form.BitBtn1->click();
      QCOMPARE(form.FilterGraph1->State(), TState::Playing);
      QVERIFY(form.FilterGraph1->Position() >= paused);
      QTRY_VERIFY_WITH_TIMEOUT(form.FilterGraph1->Position() > paused, kPlayerTimeout);
    }
    form.BitBtn2->click();
    QCOMPARE(form.FilterGraph1->State(), TState::Stopped);
    QCOMPARE(form.FilterGraph1->Position(), qint64(0));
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
    CheckDevice(form);
    WaitForTheEnd(form);
    QCOMPARE(form.LabelSound->text(), QString("0:00.300/0:00.300"));
    form.BitBtn1->click();
    QCOMPARE(form.FilterGraph1->State(), TState::Playing);
    QVERIFY(form.FilterGraph1->Position() < 300);
    QVERIFY(ShowsPicture(form, 1));
    form.BitBtn2->click();
  }

  // Loop on: at the end the sound starts again from 0 without a stop.
  void startsAgainWithLoop() {
    TForm1& form = Opened();
    form.CheckBoxSoundLoop->setChecked(true);
    Load(form, "AudioFile:Pcm");
    int restarts = 0;
    bool stopped = false;
    qint64 last = 0;
    QTimer watch;
    watch.setInterval(1);
    connect(&watch, &QTimer::timeout, this, [&] {
      const qint64 now = form.FilterGraph1->Position();
      if (now < last) ++restarts;
      last = now;
      if (form.FilterGraph1->State() != TState::Playing || !ShowsPicture(form, 1)) stopped = true;
    });
    form.BitBtn1->click();
    watch.start();
    QTRY_VERIFY_WITH_TIMEOUT(restarts >= 2, 3 * kPlayerTimeout);
    watch.stop();
    QVERIFY(!stopped);
    CheckDevice(form);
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
    QCOMPARE(form.FilterGraph1->State(), TState::Stopped);
    QCOMPARE(form.LabelSound->text(), QString("Preview not available"));
    if (item == "AudioFile:Surround") QCOMPARE(velquin::test::ReadFileBytes(form.PreviewFileName), previous);
  }

  void anotherSelectionStopsRewindsAndReleasesTheFile() {
    TForm1& form = Opened();
    Load(form, "AudioFile:Pcm");
    QTRY_VERIFY_WITH_TIMEOUT(OpenDescriptors(form.PreviewFileName) >= 1, kPlayerTimeout);
    form.BitBtn1->click();
    QTRY_VERIFY_WITH_TIMEOUT(form.FilterGraph1->Position() > 0, kPlayerTimeout);
    Select(form, "Weather:Rain");
    QCOMPARE(form.PanelContent->currentWidget(), static_cast<QWidget*>(form.PanelDefault));
    QVERIFY(!form.SoundLoaded());
    QCOMPARE(form.FilterGraph1->State(), TState::Stopped);
    QCOMPARE(form.FilterGraph1->Position(), qint64(0));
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
    QCOMPARE(form.FilterGraph1->State(), TState::Playing);
    QVERIFY(ShowsPicture(form, 1));
    CheckDevice(form);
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
    QCOMPARE(form.FilterGraph1->Position(), qint64(0));
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, at);
    QCOMPARE(form.FilterGraph1->Position(), qint64(150));
    QTest::qWait(20);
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

  // A seek while playing plays on from the new place.
  void seekWhilePlaying() {
    TForm1& form = Opened();
    Load(form, "AudioFile:Xas");
    form.BitBtn1->click();
    DragBarTo(form, 200);
    QCOMPARE(form.FilterGraph1->State(), TState::Playing);
    QVERIFY(form.FilterGraph1->Position() >= 200);
    CheckDevice(form);
    WaitForTheEnd(form);
  }

  // Thirty loads and plays of the sample's sounds in a row, as a user goes through them: each
  // plays, pauses and goes on, is dragged to its middle and plays on to its end.
  void sampleSoundsPlayThroughThirtyTimes() {
    FForm = shelltest::StartWindow(QString::fromUtf8(VELQUIN_SAMPLE_MANIFEST));
    TForm1& form = *FForm;
    QTRY_VERIFY(form.ListBox1->count() > 0);
    const QStringList sounds = {"AudioFile:SampleChord", "AudioFile:SampleBeep"};
    // The chord is XAS: whole frames of 128 samples.
    const QStringList durations = {"0:01.004", "0:00.500"};
    int played = 0;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 30; ++i) {
      const QByteArray at = "play " + QByteArray::number(i + 1) + " of 30, " + sounds[i % 2].toUtf8();
      Select(form, sounds[i % 2]);
      QTRY_VERIFY2_WITH_TIMEOUT(!form.ClickTimer->isActive() && !form.IsBusy(), at, kPlayerTimeout);
      QVERIFY2(form.SoundLoaded(), at);
      QCOMPARE(form.DurationText, durations[i % 2]);
      QCOMPARE(form.LabelSound->text(), "0:00.000/" + form.DurationText);
      const qint64 duration = form.FilterGraph1->Duration();

      form.BitBtn1->click();
      QVERIFY2(form.FilterGraph1->State() == TState::Playing, at);
      CheckDevice(form);
      QTRY_VERIFY2_WITH_TIMEOUT(form.FilterGraph1->Position() >= 50, at, kPlayerTimeout);
      form.BitBtn1->click();
      QVERIFY2(form.FilterGraph1->State() == TState::Paused && ShowsPicture(form, 0), at);
      const qint64 paused = form.FilterGraph1->Position();
      QVERIFY2(paused < duration / 2, at);
      QTest::qWait(30);
      QVERIFY2(form.FilterGraph1->Position() == paused, at);
      form.BitBtn1->click();
      QVERIFY2(form.FilterGraph1->State() == TState::Playing && ShowsPicture(form, 1), at);
      QTRY_VERIFY2_WITH_TIMEOUT(form.FilterGraph1->Position() > paused, at, kPlayerTimeout);

      DragBarTo(form, static_cast<int>(duration / 2));
      QVERIFY2(form.FilterGraph1->State() == TState::Playing, at);
      QVERIFY2(form.FilterGraph1->Position() >= duration / 2, at);
      QTRY_VERIFY2_WITH_TIMEOUT(form.FilterGraph1->State() == TState::Stopped && ShowsPicture(form, 0), at,
                                kPlayerTimeout);
      QVERIFY2(form.FilterGraph1->Position() == duration, at);
      QVERIFY2(form.DSTrackBar1->value() == form.DSTrackBar1->maximum(), at);
      QTRY_COMPARE_WITH_TIMEOUT(form.LabelSound->text(), form.DurationText + "/" + form.DurationText, 1000);
      ++played;
    }
    QCOMPARE(played, 30);
    qInfo("30 plays in %lld ms", static_cast<long long>(clock.elapsed()));
  }

  // A sound server that goes away in the middle of a play: the sound plays on silent from where
  // the device got to, up to its end. It runs alone in its process, with a server of its own
  // that it stops (VELQUIN_PRIVATE_SOUND_SERVER=1; a ctest entry of its own).
  void playsOnSilentWhenTheServerGoesAway() {
    if (qEnvironmentVariableIsEmpty("VELQUIN_PRIVATE_SOUND_SERVER")) QSKIP("runs alone, with a sound server of its own");
    const QString pulseaudio = QStandardPaths::findExecutable("pulseaudio");
    if (pulseaudio.isEmpty()) QSKIP("no pulseaudio program");
    velquin::test::TempDir runtime;
    fs::permissions(runtime.Path(), fs::perms::owner_all);
    const QString socket = QString::fromStdString((runtime / "native").string());
    QProcess server;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.Path().string()));
    server.setProcessEnvironment(environment);
    server.start(pulseaudio, {"--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "-n",
                              "--load=module-null-sink sink_name=velquin_null",
                              "--load=module-native-protocol-unix socket=" + socket});
    QVERIFY(server.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(fs::exists(socket.toStdString()), kPlayerTimeout);
    // Before the first play, when the player first looks for a device.
    qputenv("PULSE_SERVER", ("unix:" + socket).toUtf8());

    FForm = shelltest::StartWindow(QString::fromUtf8(VELQUIN_SAMPLE_MANIFEST));
    TForm1& form = *FForm;
    QTRY_VERIFY(form.ListBox1->count() > 0);
    Load(form, "AudioFile:SampleChord");
    form.BitBtn1->click();
    QVERIFY(form.FilterGraph1->Audible());
    QTRY_VERIFY_WITH_TIMEOUT(form.FilterGraph1->Position() >= 100, kPlayerTimeout);
    qint64 last = form.FilterGraph1->Position();
    bool wentBack = false;
    QTimer watch;
    watch.setInterval(1);
    connect(&watch, &QTimer::timeout, this, [&] {
      wentBack = wentBack || form.FilterGraph1->Position() < last;
      last = form.FilterGraph1->Position();
    });
    watch.start();
    server.kill();
    QVERIFY(server.waitForFinished());
    QTRY_VERIFY_WITH_TIMEOUT(!form.FilterGraph1->Audible(), kPlayerTimeout);
    WaitForTheEnd(form);
    QVERIFY(!wentBack);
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
    QTRY_VERIFY_WITH_TIMEOUT(FForm->FilterGraph1->Position() > 400, kPlayerTimeout);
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
    QCOMPARE(form.FilterGraph1->State(), TState::Stopped);
    QCOMPARE(form.FilterGraph1->Position(), qint64(0));
    QVERIFY(form.SoundLoaded());
    QVERIFY(ShowsPicture(form, 0));
  }
};

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QTEST_FUNCTION_TIMEOUT")) qputenv("QTEST_FUNCTION_TIMEOUT", "120000");
  return shelltest::RunShellTest<SoundPreviewTest>(argc, argv);
}

#include "SoundPreviewTest.moc"
