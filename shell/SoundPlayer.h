#pragma once
// The sound preview's player: a sound file decoded whole into memory and played through the
// default sound device. Position and duration are whole milliseconds; while a device plays,
// the position is what the device has played, so it reaches the duration exactly when the
// last sample has been played. Without a device (none there, or one that fails) the sound
// runs silent on the clock, positioned and timed all the same.

#include <QElapsedTimer>
#include <QIODevice>
#include <QObject>

#include <filesystem>
#include <span>

#include "audio/SoundFileDecoder.h"

class QAudioSink;

// What a sound device reads: the samples, then silence without end. Qt's PulseAudio sink (6.4)
// drains its stream when the stream runs dry with the source at its end, and hands that drain a
// pointer to itself; stopping or deleting the sink does not cancel the drain, whose completion
// then calls into the freed sink. A source that never ends never starts that drain, so no sink
// is outlived by a callback. The player knows the end from the frame count, not the device.
class TSampleFeed : public QIODevice {
 public:
  // Reads `samples` in place: they must outlive the feed's reads.
  explicit TSampleFeed(std::span<const int16_t> samples, QObject* parent = nullptr);

  bool isSequential() const override { return true; }
  bool atEnd() const override { return false; }
  // The bytes of the samples left; the silence after them is not counted, so that a device
  // sizes its start-up buffer by the sound, as it would for a file of it.
  qint64 bytesAvailable() const override;

 protected:
  qint64 readData(char* data, qint64 maxSize) override;
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  std::span<const int16_t> FSamples;
  // Bytes of the samples read so far.
  qint64 FRead = 0;
};

class TSoundPlayer : public QObject {
  Q_OBJECT

 public:
  enum class TState { Stopped, Playing, Paused };

  explicit TSoundPlayer(QObject* parent = nullptr);
  ~TSoundPlayer() override;

  // Reads the file whole and decodes it (DecodeSoundFile); the player keeps no hold on the
  // file. Stopped at 0 afterwards. A file it cannot play fails and leaves nothing loaded.
  void Load(const std::filesystem::path& fileName, velquin::Host* host);
  // Stops and lets go of the sound.
  void Unload();
  bool Loaded() const { return FLoaded; }

  qint64 Duration() const;
  qint64 Position() const;
  // Moves to `ms` (clipped to the sound), playing on from there when playing.
  void SetPosition(qint64 ms);
  TState State() const { return FState; }
  void Play();
  void Pause();
  // Halts where the sound is; the position stays.
  void Stop();
  // A sound device takes the samples of the present run (false: silent, or not playing).
  bool Audible() const { return FSink != nullptr; }

 signals:
  void LoadedChanged(bool loaded);

 private:
  // A run plays from FRunStart (a frame) through the device or on the clock; Pause holds it.
  void StartRun();
  void EndRun();
  // Frames played in the present run.
  uint64_t PlayedFrames() const;
  // The device failed: the run goes on silent from where the device got to.
  void GoSilent();

  velquin::TPcmSound FSound;
  bool FLoaded = false;
  TState FState = TState::Stopped;
  uint64_t FRunStart = 0;
  // A run is under way (playing, or paused in the middle of it).
  bool FInRun = false;
  // The device of the present run, with the feed it reads as its child; null: silent.
  QAudioSink* FSink = nullptr;
  // The most the device has reported played in this run, in microseconds.
  mutable qint64 FDeviceUs = 0;
  // The silent run's clock: time played before the last pause, and since the last start.
  qint64 FSilentUs = 0;
  QElapsedTimer FSilentClock;
};
