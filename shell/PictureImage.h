#pragma once
// The picture control of the texture preview: draws one picture over the background colour of
// its palette (Window role), at 1:1 or stretched, keeping the width-to-height ratio or not, at
// the top left or centred. A picture with alpha is blended over the background.

#include <QImage>
#include <QWidget>

class TPictureImage : public QWidget {
 public:
  explicit TPictureImage(QWidget* parent = nullptr);

  // Keeps its own copy (shared until either side changes it).
  void SetPicture(const QImage& picture);
  const QImage& Picture() const { return FPicture; }

  bool Stretch() const { return FStretch; }
  void SetStretch(bool stretch);
  bool Proportional() const { return FProportional; }
  void SetProportional(bool proportional);
  bool Center() const { return FCenter; }
  void SetCenter(bool center);

  // Where the picture is drawn inside the control under the settings above.
  QRect DestRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage FPicture;
  bool FStretch = false;
  bool FProportional = false;
  bool FCenter = false;
};
