// The sound preview: the sound load into the preview file, the player, the position bar, the
// two playback timers and the play/pause and stop buttons.

#include "SoundPreview.h"

#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>

#include <cstdio>

#include "ManifestState.h"
#include "SoundPlayer.h"
#include "Unit_Velquin.h"
#include "audio/AudioFile.h"

namespace fs = std::filesystem;

namespace {

// Turns a sound asset into a preview file, plays it, and keeps the bar, time label and button in
// step with the player. LoadSoundPreview unloads the previous sound, has the preview file written
// and then calls FilterGraph1Activate, which loads it and starts the timers. From there everything
// polls: Timer1 watches for the end and moves the highlight, Timer2 refreshes the label, and the
// bar's own timer moves the slider. The button handlers decide from the player's state and
// position. CreateSoundPlayer must run before any of the window's other methods here.
constexpr int kTimer1Interval = 1;
constexpr int kTimer2Interval = 100;
constexpr int kBarInterval = 1;
constexpr const char* kNotAvailable = "Preview not available";

// A slider counts in int, so longer times are clipped to 2147483647 ms, nearly 25 days.
int ToBar(qint64 ms) { return static_cast<int>(std::min<qint64>(ms, std::numeric_limits<int>::max())); }

}  // namespace

// 605123 ms gives 10 minutes, 5123 / 1000 = 5 seconds and 123 ms: "10:05.123". Minutes do not roll
// over into hours, so an hour reads "60:00.000".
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

// Attach the player before it loads a sound: the timer starts on LoadedChanged, not on a sound
// already there.
void TPositionBar::SetPlayer(TSoundPlayer* player) {
  if (FPlayer) disconnect(FPlayer, nullptr, this, nullptr);
  FPlayer = player;
  FTimer.stop();
  if (!FPlayer) return;
  // The bar's timer runs only while the player holds a sound.
  connect(FPlayer, &TSoundPlayer::LoadedChanged, this, [this](bool loaded) {
    if (loaded) FTimer.start();
    else FTimer.stop();
  });
}

void TPositionBar::SetSelEnd(int position) {
  // Timer1 calls this on each tick; without the check every tick would repaint the bar.
  if (position == FSelEnd) return;
  FSelEnd = position;
  update();
}

void TPositionBar::Follow() {
  if (FHeld || !FPlayer || !FPlayer->Loaded()) return;
  // The range goes first, because a slider clips its value to the range it has at that moment.
  setMaximum(ToBar(FPlayer->Duration()));
  setValue(ToBar(FPlayer->Position()));
}

void TPositionBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) FHeld = true;
  QSlider::mousePressEvent(event);
}

void TPositionBar::mouseReleaseEvent(QMouseEvent* event) {
  // The base class finishes the drag first, so value() below is the final position.
  QSlider::mouseReleaseEvent(event);
  // Releasing another button during a left drag does not end the drag.
  if (event->button() != Qt::LeftButton || !FHeld) return;
  FHeld = false;
  if (FPlayer && FPlayer->Loaded()) FPlayer->SetPosition(value());
}

void TPositionBar::paintEvent(QPaintEvent* event) {
  QSlider::paintEvent(event);
  if (FSelEnd <= minimum() || maximum() <= minimum()) return;
  QStyleOptionSlider option;
  initStyleOption(&option);
  const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
  // The end is clipped because the highlight and the range are set by different timers. With a
  // range of 0 to 10000, an end of 2500 and a groove of 200 pixels, the stretch is 50 pixels wide.
  const int end = QStyle::sliderPositionFromValue(minimum(), maximum(), std::min(FSelEnd, maximum()), groove.width());
  QPainter painter(this);
  QColor played = palette().color(QPalette::Highlight);
  // Painted after the slider itself, so it must let the groove and handle show through.
  played.setAlpha(160);
  painter.fillRect(QRect(groove.left(), groove.center().y() - 2, end, 4), played);
}

// ---- the window's sound panel ----

void TForm1::CreateSoundPlayer() {
  FilterGraph1 = new TSoundPlayer(this);
  FilterGraph1->setObjectName("FilterGraph1");
  // SetPlayPicture indexes this list: 0 is play, 1 is pause. The picture shows what the next click
  // will do.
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
}

bool TForm1::SoundLoaded() const { return FilterGraph1->Loaded(); }

void TForm1::SetPlayPicture(int picture) {
  const QIcon& shown = ImageList1[static_cast<size_t>(picture)];
  // Timer1 asks for the play picture every millisecond while stopped at the end.
  if (BitBtn1->icon().cacheKey() == shown.cacheKey()) return;
  BitBtn1->setIcon(QIcon());
  BitBtn1->setIcon(shown);
}

void TForm1::LoadSoundPreview(const std::string& typeName, const velquin::TManifestAsset& asset, std::istream& bin,
                              const fs::path& cdataFile) {
  ShowPreviewPanel(PanelSound);
  // The player lets go of the sound before the preview file is rewritten.
  StopSoundPreview();
  // Any type other than "AudioFile" has its cdata file taken as it is.
  const bool written = typeName == "AudioFile" ? WriteSoundPreview(velquin::TAudioFile({}, cdataFile, bin, asset))
                                               : WriteMP3Preview(cdataFile);
  if (!written) {
    // Whatever the preview file holds is not this asset's sound: the player is not started on it.
    LabelSound->setText(kNotAvailable);
    // With no sound loaded and both timers stopped, no tick overwrites this text and BitBtn1 does
    // nothing.
    return;
  }
  FilterGraph1Activate();
}

// False means the sound has no preview; other failures are thrown. The preview file is rewritten
// only once the complete WAV bytes are in memory.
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
    // Only a decoder failure counts as "not available"; other errors go on to the caller.
    if (e.ClassName() == "EDecoderError") return false;
    throw;
  }
  const velquin::Bytes wav = velquin::ReadWholeFile(decoded);
  std::error_code ec;
  // The error code overload keeps a failed deletion from throwing, as the bytes are already read.
  fs::remove(decoded, ec);
  RewritePreviewFile(wav);
  return true;
}

bool TForm1::WriteMP3Preview(const fs::path& cdataFile) {
  velquin::Bytes mp3;
  try {
    mp3 = velquin::ReadWholeFile(cdataFile);
  } catch (const velquin::Error&) {
    // An unreadable file leads to the label text instead of an error report, and the preview file
    // stays untouched.
    return false;
  }
  RewritePreviewFile(mp3);
  return true;
}

void TForm1::FilterGraph1Activate() {
  try {
    // Decoded whole here; playing then only hands samples to the sound device.
    FilterGraph1->Load(PreviewFileName, this);
    FilterGraph1->SetPosition(0);
    // Zero fits every range, so a shorter new sound cannot clip an old value when the maximum
    // changes.
    DSTrackBar1->setValue(0);
    DSTrackBar1->SetSelEnd(0);
    DSTrackBar1->setMaximum(ToBar(FilterGraph1->Duration()));
    // Kept as text, so Timer2 has only the position to format.
    DurationText = SoundTimeText(FilterGraph1->Duration());
    LabelSound->setText("0:00.000/" + DurationText);
    Timer1->start();
    Timer2->start();
  } catch (...) {
    FilterGraph1->Unload();
    ShowPreviewPanel(PanelDefault);
    ReportException(std::current_exception());
  }
}

void TForm1::Timer2Timer() { LabelSound->setText(SoundTimeText(FilterGraph1->Position()) + "/" + DurationText); }

void TForm1::Timer1Timer() {
  // Equality is enough, since Position stops at the last frame and does not run past it.
  if (FilterGraph1->Position() == FilterGraph1->Duration()) {
    // Looping needs the playing state, so a paused sound dragged to its end does not start by
    // itself.
    if (CheckBoxSoundLoop->isChecked() && FilterGraph1->State() == TSoundPlayer::TState::Playing) {
      FilterGraph1->SetPosition(0);
      DSTrackBar1->setValue(0);
      DSTrackBar1->SetSelEnd(0);
      // SetPosition has already started a new run while playing, so this call returns at once.
      FilterGraph1->Play();
    } else {
      // Stopped at the end: the bar stays there, and play starts again from 0.
      FilterGraph1->Stop();
      DSTrackBar1->setValue(ToBar(FilterGraph1->Position()));
      SetPlayPicture(0);
    }
  }
  DSTrackBar1->SetSelEnd(ToBar(FilterGraph1->Position()));
}

void TForm1::BitBtn1Click() {
  if (!SoundLoaded()) return;
  try {
    if (FilterGraph1->State() == TSoundPlayer::TState::Playing) {
      FilterGraph1->Pause();
      SetPlayPicture(0);
    } else {
      if (FilterGraph1->Position() == FilterGraph1->Duration()) {
        // At the end there are no samples left to play. Rewinding also drops a paused run, so Play
        // starts a new one from 0 instead of resuming.
        FilterGraph1->SetPosition(0);
        DSTrackBar1->setValue(0);
        DSTrackBar1->SetSelEnd(0);
      }
      SetPlayPicture(1);
      FilterGraph1->Play();
    }
  } catch (...) {
    ReportException(std::current_exception());
  }
}

void TForm1::StopSound() {
  if (!SoundLoaded()) return;
  // Stop comes before the rewind: while playing, SetPosition would start a new run from 0.
  FilterGraph1->Stop();
  FilterGraph1->SetPosition(0);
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
  // StopSound does nothing without a loaded sound, so it has to come before Unload.
  StopSound();
  FilterGraph1->Unload();
  Timer1->stop();
  Timer2->stop();
}
