#pragma once
// The sound preview's player: a sound file decoded whole into memory and played through the
// default sound device. Position and duration are whole milliseconds; while a device plays,
// the position is what the device has played, so it reaches the duration exactly when the
// last sample has been played. Without a device (none there, or one that fails) the sound
// runs silent on the clock, positioned and timed all the same.

#include <QElapsedTimer>
#include <QObject>

#include <filesystem>

#include "audio/SoundFileDecoder.h"

class QAudioSink;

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
  // The device of the present run, with the samples it reads as its child; null: silent.
  QAudioSink* FSink = nullptr;
  // The most the device has reported played in this run, in microseconds.
  mutable qint64 FDeviceUs = 0;
  // The silent run's clock: time played before the last pause, and since the last start.
  qint64 FSilentUs = 0;
  QElapsedTimer FSilentClock;
};
