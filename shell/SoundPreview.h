#pragma once
// The sound panel's position bar: a slider that follows the player on a timer of its own,
// shows the stretch played so far, leaves the user's drag alone and seeks on release.

#include <QSlider>
#include <QTimer>

class TSoundPlayer;

// The time text of a position or duration in ms: minutes without leading zeros, ":", seconds
// with two digits and three decimals ("0:05.123", "10:00.000").
QString SoundTimeText(qint64 ms);

class TPositionBar : public QSlider {
  Q_OBJECT

 public:
  explicit TPositionBar(QWidget* parent = nullptr);

  // The player the bar follows and seeks (null: none).
  void SetPlayer(TSoundPlayer* player);

  // End of the highlighted stretch, in ms like the position.
  int SelEnd() const { return FSelEnd; }
  void SetSelEnd(int position);

  // The bar's own timer, which sets range and position from the player while it holds a sound.
  const QTimer& FollowTimer() const { return FTimer; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void Follow();

  TSoundPlayer* FPlayer = nullptr;
  QTimer FTimer;
  int FSelEnd = 0;
  // The left button is held on the bar: the timer keeps off it.
  bool FHeld = false;
};
