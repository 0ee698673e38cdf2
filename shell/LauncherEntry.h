#pragma once
// The taskbar progress on Linux desktops: the launcher-entry signal on the session bus, which
// docks and task managers show on the program's button. Does nothing without a session bus.

#include <QString>

class TLauncherEntry {
 public:
  // The states the progress protocol passes, numbered as on the Windows taskbar.
  enum TState { NoProgress = 0, Normal = 2, Error = 4, Paused = 8 };

  explicit TLauncherEntry(QString appUri = QStringLiteral("application://velquin.desktop"));

  bool Connected() const { return FConnected; }
  void SetProgressState(int state);
  void SetProgressValue(qint64 completed, qint64 total);

 private:
  void Send();

  QString FAppUri;
  bool FConnected = false;
  int FState = NoProgress;
  double FProgress = 0.0;
};
