// The sound preview's player over Qt's audio sink, with its silent run when no device plays.

#include "SoundPlayer.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>

#include <algorithm>
#include <cstring>

#include "ManifestState.h"

namespace {

// What the device is handed ahead of what it plays: short enough that the position it reports
// follows the sound closely on every server, long enough to ride out a busy window thread.
constexpr qint64 kDeviceBufferUs = 250000;

}  // namespace

TSampleFeed::TSampleFeed(std::span<const int16_t> samples, QObject* parent) : QIODevice(parent), FSamples(samples) {
  open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

qint64 TSampleFeed::bytesAvailable() const {
  return static_cast<qint64>(FSamples.size_bytes()) - FRead + QIODevice::bytesAvailable();
}

qint64 TSampleFeed::readData(char* data, qint64 maxSize) {
  if (maxSize <= 0) return 0;
  const qint64 left = static_cast<qint64>(FSamples.size_bytes()) - FRead;
  const qint64 taken = std::min(left, maxSize);
  if (taken > 0) {
    std::memcpy(data, reinterpret_cast<const char*>(FSamples.data()) + FRead, static_cast<size_t>(taken));
    FRead += taken;
  }
  std::memset(data + taken, 0, static_cast<size_t>(maxSize - taken));
  return maxSize;
}

TSoundPlayer::TSoundPlayer(QObject* parent) : QObject(parent) {}

TSoundPlayer::~TSoundPlayer() {
  if (FSink) {
    disconnect(FSink, nullptr, this, nullptr);
    FSink->stop();
    delete FSink;
  }
}

void TSoundPlayer::Load(const std::filesystem::path& fileName, velquin::Host* host) {
  Unload();
  FSound = velquin::DecodeSoundFile(velquin::ReadWholeFile(fileName), host);
  FLoaded = true;
  emit LoadedChanged(true);
}

void TSoundPlayer::Unload() {
  if (!FLoaded) return;
  EndRun();
  FState = TState::Stopped;
  FRunStart = 0;
  FSound = {};
  FLoaded = false;
  emit LoadedChanged(false);
}

qint64 TSoundPlayer::Duration() const { return static_cast<qint64>(FSound.DurationMs()); }

qint64 TSoundPlayer::Position() const {
  if (!FLoaded) return 0;
  const uint64_t frame = std::min(FSound.FrameCount(), FRunStart + PlayedFrames());
  return static_cast<qint64>(frame * 1000 / FSound.SampleRate);
}

uint64_t TSoundPlayer::PlayedFrames() const {
  if (!FInRun) return 0;
  // A device that fails forgets what it had played: the run keeps the most it reported.
  if (FSink) FDeviceUs = std::max(FDeviceUs, FSink->processedUSecs());
  const qint64 us =
      FSink ? FDeviceUs : FSilentUs + (FSilentClock.isValid() ? FSilentClock.nsecsElapsed() / 1000 : 0);
  // Rounded to the nearest frame: the device counts whole frames, given back in whole
  // microseconds rounded down.
  return (static_cast<uint64_t>(std::max<qint64>(us, 0)) * FSound.SampleRate + 500000) / 1000000;
}

void TSoundPlayer::SetPosition(qint64 ms) {
  if (!FLoaded) return;
  ms = std::clamp<qint64>(ms, 0, Duration());
  // Rounded up, so that the position reads back as the same millisecond.
  const uint64_t frame = (static_cast<uint64_t>(ms) * FSound.SampleRate + 999) / 1000;
  EndRun();
  FRunStart = std::min(frame, FSound.FrameCount());
  if (FState == TState::Playing) StartRun();
}

void TSoundPlayer::Play() {
  if (!FLoaded || FState == TState::Playing) return;
  const bool resume = FState == TState::Paused && FInRun;
  FState = TState::Playing;
  if (!resume) StartRun();
  else if (FSink) FSink->resume();
  else FSilentClock.start();
}

void TSoundPlayer::Pause() {
  if (FState != TState::Playing) return;
  FState = TState::Paused;
  if (FSink) {
    FSink->suspend();
  } else {
    FSilentUs += FSilentClock.nsecsElapsed() / 1000;
    FSilentClock.invalidate();
  }
}

void TSoundPlayer::Stop() {
  if (!FLoaded) return;
  FRunStart = std::min(FSound.FrameCount(), FRunStart + PlayedFrames());
  EndRun();
  FState = TState::Stopped;
}

void TSoundPlayer::StartRun() {
  FInRun = true;
  FDeviceUs = 0;
  FSilentUs = 0;
  FSilentClock.invalidate();
  const uint64_t first = FRunStart * FSound.ChannelCount;
  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
  QAudioFormat format;
  format.setSampleRate(static_cast<int>(FSound.SampleRate));
  format.setChannelCount(static_cast<int>(FSound.ChannelCount));
  format.setSampleFormat(QAudioFormat::Int16);
  if (first < FSound.Samples.size() && !device.isNull() && device.isFormatSupported(format)) {
    FSink = new QAudioSink(device, format);
    // The device reads the samples in place, and silence after them until the run ends.
    auto* feed = new TSampleFeed(std::span(FSound.Samples).subspan(first), FSink);
    connect(FSink, &QAudioSink::stateChanged, this, [this](QAudio::State state) {
      if (state == QAudio::StoppedState && FSink && FSink->error() != QAudio::NoError) GoSilent();
    });
    FSink->setBufferSize(format.bytesForDuration(kDeviceBufferUs));
    FSink->start(feed);
    if (FSink && FSink->state() == QAudio::StoppedState && FSink->error() != QAudio::NoError) GoSilent();
  }
  if (!FSink) FSilentClock.start();
}

void TSoundPlayer::EndRun() {
  FInRun = false;
  FDeviceUs = 0;
  FSilentUs = 0;
  FSilentClock.invalidate();
  if (!FSink) return;
  // The sink may be in the middle of its own signal: it goes once the event loop has a turn.
  disconnect(FSink, nullptr, this, nullptr);
  FSink->stop();
  FSink->deleteLater();
  FSink = nullptr;
}

void TSoundPlayer::GoSilent() {
  const uint64_t reached = std::min(FSound.FrameCount(), FRunStart + PlayedFrames());
  EndRun();
  FRunStart = reached;
  FInRun = true;
  if (FState == TState::Playing) FSilentClock.start();
}
