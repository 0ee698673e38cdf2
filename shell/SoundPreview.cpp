// The sound preview: the sound load into the preview file, the player, the position bar, the
// two playback timers and the play/pause and stop buttons.

#include "SoundPreview.h"

#include <QAudioOutput>
#include <QCheckBox>
#include <QEventLoop>
#include <QLabel>
#include <QMediaPlayer>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionSlider>

#include <cstdio>

#include "ManifestState.h"
#include "QtText.h"
#include "Unit_Velquin.h"
#include "audio/AudioFile.h"

namespace fs = std::filesystem;

namespace {

constexpr int kTimer1Interval = 1;
constexpr int kTimer2Interval = 100;
constexpr int kBarInterval = 1;
// How long a load may take before the preview gives up on the player.
constexpr int kLoadTimeoutMs = 15000;
constexpr const char* kNotAvailable = "Preview not available";

int ToBar(qint64 ms) { return static_cast<int>(std::min<qint64>(ms, std::numeric_limits<int>::max())); }

}  // namespace

QString SoundTimeText(qint64 ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld.%03lld", static_cast<long long>(ms / 60000),
                static_cast<long long>(ms % 60000 / 1000), static_cast<long long>(ms % 1000));
  return QString::fromLatin1(text);
}

// ---- position bar ----

TPositionBar::TPositionBar(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
  FTimer.setInterval(kBarInterval);
  connect(&FTimer, &QTimer::timeout, this, [this] { Follow(); });
}

void TPositionBar::SetPlayer(QMediaPlayer* player) {
  if (FPlayer) disconnect(FPlayer, nullptr, this, nullptr);
  FPlayer = player;
  FTimer.stop();
  if (!FPlayer) return;
  // The bar's timer runs only while the player holds a sound.
  connect(FPlayer, &QMediaPlayer::sourceChanged, this, [this](const QUrl& source) {
    if (source.isEmpty()) FTimer.stop();
    else FTimer.start();
  });
}

void TPositionBar::SetSelEnd(int position) {
  if (position == FSelEnd) return;
  FSelEnd = position;
  update();
}

void TPositionBar::Follow() {
  if (FHeld || !FPlayer || FPlayer->source().isEmpty()) return;
  setMaximum(ToBar(FPlayer->duration()));
  setValue(ToBar(FPlayer->position()));
}

void TPositionBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) FHeld = true;
  QSlider::mousePressEvent(event);
}

void TPositionBar::mouseReleaseEvent(QMouseEvent* event) {
  QSlider::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton || !FHeld) return;
  FHeld = false;
  if (FPlayer && !FPlayer->source().isEmpty()) FPlayer->setPosition(value());
}

void TPositionBar::paintEvent(QPaintEvent* event) {
  QSlider::paintEvent(event);
  if (FSelEnd <= minimum() || maximum() <= minimum()) return;
  QStyleOptionSlider option;
  initStyleOption(&option);
  const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
  const int end = QStyle::sliderPositionFromValue(minimum(), maximum(), std::min(FSelEnd, maximum()), groove.width());
  QPainter painter(this);
  QColor played = palette().color(QPalette::Highlight);
  played.setAlpha(160);
  painter.fillRect(QRect(groove.left(), groove.center().y() - 2, end, 4), played);
}

// ---- the window's sound panel ----

void TForm1::CreateSoundPlayer() {
  // The gstreamer backend plays without a sound device; the ffmpeg one does not.
  if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "gstreamer");
  FilterGraph1 = new QMediaPlayer(this);
  FilterGraph1->setObjectName("FilterGraph1");
  AudioOutput1 = new QAudioOutput(this);
  FilterGraph1->setAudioOutput(AudioOutput1);
  ImageList1 = {style()->standardIcon(QStyle::SP_MediaPlay), style()->standardIcon(QStyle::SP_MediaPause)};
  SetPlayPicture(0);
  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(kTimer1Interval);
  Timer2 = new QTimer(this);
  Timer2->setObjectName("Timer2");
  Timer2->setInterval(kTimer2Interval);
  DSTrackBar1->SetPlayer(FilterGraph1);
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  connect(Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });
  // The end of a sound is the player's end-of-media status: its position rarely equals its
  // duration exactly.
  connect(FilterGraph1, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
    if (status == QMediaPlayer::EndOfMedia) FEndOfMedia = true;
  });
  // An MP3 without a frame count may learn its duration only while it plays.
  connect(FilterGraph1, &QMediaPlayer::durationChanged, this, [this](qint64 duration) {
    if (!Timer2->isActive()) return;
    DurationText = SoundTimeText(duration);
    DSTrackBar1->setMaximum(ToBar(duration));
  });
}

bool TForm1::SoundLoaded() const { return !FilterGraph1->source().isEmpty(); }

void TForm1::SetPlayPicture(int picture) {
  BitBtn1->setIcon(QIcon());
  BitBtn1->setIcon(ImageList1[static_cast<size_t>(picture)]);
}

void TForm1::LoadSoundPreview(const std::string& typeName, const velquin::TManifestAsset& asset, std::istream& bin,
                              const fs::path& cdataFile) {
  ShowPreviewPanel(PanelSound);
  // The player lets go of the preview file before it is rewritten.
  StopSoundPreview();
  const bool written = typeName == "AudioFile" ? WriteSoundPreview(velquin::TAudioFile({}, cdataFile, bin, asset))
                                               : WriteMP3Preview(cdataFile);
  if (!written) {
    // Whatever the preview file holds is not this asset's sound: the player is not started on it.
    LabelSound->setText(kNotAvailable);
    return;
  }
  FilterGraph1Activate();
}

bool TForm1::WriteSoundPreview(const velquin::TAudioFile& sound) {
  if (sound.ChannelCount() > 2) return false;
  if (!sound.IsEALayer3()) {
    const velquin::Bytes wav = sound.BuildWAV(this);
    if (wav.empty()) return false;
    RewritePreviewFile(wav);
    return true;
  }
  // The decoder writes a file of its own; its bytes then replace the preview file's.
  fs::path decoded = PreviewFileName;
  decoded.replace_extension(".wav");
  try {
    sound.SaveWAV(EALayer3FileName, decoded, {}, *this);
  } catch (const velquin::Error& e) {
    if (e.ClassName() == "EDecoderError") return false;
    throw;
  }
  const velquin::Bytes wav = velquin::ReadWholeFile(decoded);
  std::error_code ec;
  fs::remove(decoded, ec);
  RewritePreviewFile(wav);
  return true;
}

bool TForm1::WriteMP3Preview(const fs::path& cdataFile) {
  velquin::Bytes mp3;
  try {
    mp3 = velquin::ReadWholeFile(cdataFile);
  } catch (const velquin::Error&) {
    return false;
  }
  RewritePreviewFile(mp3);
  return true;
}

void TForm1::FilterGraph1Activate() {
  try {
    FEndOfMedia = false;
    FilterGraph1->setSource(QUrl::fromLocalFile(ToQString(PreviewFileName.string())));
    // The player loads on its own threads; the window waits for the verdict (it is busy).
    QEventLoop wait;
    const auto settled = [this] {
      const QMediaPlayer::MediaStatus status = FilterGraph1->mediaStatus();
      return status != QMediaPlayer::NoMedia && status != QMediaPlayer::LoadingMedia;
    };
    connect(FilterGraph1, &QMediaPlayer::mediaStatusChanged, &wait, [&] {
      if (settled()) wait.quit();
    });
    connect(FilterGraph1, &QMediaPlayer::errorOccurred, &wait, [&] { wait.quit(); });
    QTimer::singleShot(kLoadTimeoutMs, &wait, [&] { wait.quit(); });
    if (!settled() && FilterGraph1->error() == QMediaPlayer::NoError) wait.exec();
    if (FilterGraph1->error() != QMediaPlayer::NoError || FilterGraph1->mediaStatus() == QMediaPlayer::InvalidMedia ||
        !settled()) {
      const QString reason = FilterGraph1->errorString();
      throw velquin::Error("EPlayerError",
                           reason.isEmpty() ? "The sound cannot be played" : ToUtf8(reason));
    }
    FilterGraph1->setPosition(0);
    DSTrackBar1->setValue(0);
    DSTrackBar1->SetSelEnd(0);
    DSTrackBar1->setMaximum(ToBar(FilterGraph1->duration()));
    DurationText = SoundTimeText(FilterGraph1->duration());
    LabelSound->setText("0:00.000/" + DurationText);
    Timer1->start();
    Timer2->start();
  } catch (...) {
    FilterGraph1->setSource(QUrl());
    ShowPreviewPanel(PanelDefault);
    ReportException(std::current_exception());
  }
}

void TForm1::Timer2Timer() { LabelSound->setText(SoundTimeText(FilterGraph1->position()) + "/" + DurationText); }

void TForm1::Timer1Timer() {
  if (FEndOfMedia) {
    FEndOfMedia = false;
    if (CheckBoxSoundLoop->isChecked()) {
      FilterGraph1->setPosition(0);
      DSTrackBar1->setValue(0);
      DSTrackBar1->SetSelEnd(0);
      FilterGraph1->play();
    } else {
      // Stopped at the end: the bar stays there, and play starts again from 0.
      DSTrackBar1->setValue(ToBar(FilterGraph1->position()));
      SetPlayPicture(0);
    }
  }
  DSTrackBar1->SetSelEnd(ToBar(FilterGraph1->position()));
}

void TForm1::BitBtn1Click() {
  if (!SoundLoaded()) return;
  try {
    if (FilterGraph1->playbackState() == QMediaPlayer::PlayingState) {
      FilterGraph1->pause();
      SetPlayPicture(0);
    } else {
      if (FilterGraph1->mediaStatus() == QMediaPlayer::EndOfMedia ||
          FilterGraph1->position() >= FilterGraph1->duration()) {
        FilterGraph1->setPosition(0);
        DSTrackBar1->setValue(0);
        DSTrackBar1->SetSelEnd(0);
      }
      SetPlayPicture(1);
      FilterGraph1->play();
    }
  } catch (...) {
    ReportException(std::current_exception());
  }
}

void TForm1::StopSound() {
  if (!SoundLoaded()) return;
  FilterGraph1->stop();
  FilterGraph1->setPosition(0);
  DSTrackBar1->setValue(0);
  DSTrackBar1->SetSelEnd(0);
  SetPlayPicture(0);
}

void TForm1::BitBtn2Click() {
  try {
    StopSound();
  } catch (...) {
    ReportException(std::current_exception());
  }
}

void TForm1::StopSoundPreview() {
  if (!SoundLoaded()) return;
  StopSound();
  FilterGraph1->setSource(QUrl());
  FEndOfMedia = false;
  Timer1->stop();
  Timer2->stop();
}
