/*
 * Keeps the latest state and fraction and sends both with every change, so each signal is complete
 * by itself. The bus connection is tested once, in the constructor; without it the setters only
 * store.
 */
#include "LauncherEntry.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

#include <algorithm>

namespace {
const QString LauncherInterface = QStringLiteral("com.canonical.Unity.LauncherEntry");
const QString LauncherPath = QStringLiteral("/com/canonical/unity/launcherentry/velquin");
}  // namespace

TLauncherEntry::TLauncherEntry(QString appUri)
    : FAppUri(std::move(appUri)), FConnected(QDBusConnection::sessionBus().isConnected()) {}

void TLauncherEntry::SetProgressState(int state) {
  FState = state;
  // Cleared so that the next run does not start at the old fraction.
  if (state == NoProgress) FProgress = 0.0;
  Send();
}

void TLauncherEntry::SetProgressValue(qint64 completed, qint64 total) {
  // 3 of 4 gives 0.75, 5 of 4 is held at 1.0, and a total of 0 gives 0.0 instead of dividing.
  FProgress = total > 0 ? std::clamp(static_cast<double>(completed) / static_cast<double>(total), 0.0, 1.0) : 0.0;
  Send();
}

void TLauncherEntry::Send() {
  if (!FConnected) return;
  // The signal knows no paused state; an error asks for attention.
  QVariantMap properties;
  properties.insert("progress-visible", FState != NoProgress);
  properties.insert("progress", FProgress);
  properties.insert("urgent", FState == Error);
  QDBusMessage signal = QDBusMessage::createSignal(LauncherPath, LauncherInterface, "Update");
  signal << FAppUri << properties;
  QDBusConnection::sessionBus().send(signal);
}
