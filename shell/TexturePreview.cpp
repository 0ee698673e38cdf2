// The texture panel: loading a texture's DDS image into the picture and the preview file, the
// drawing options below the picture and the background colour.

#include <QCheckBox>
#include <QColorDialog>
#include <QEvent>
#include <QMouseEvent>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>

#include <functional>
#include <memory>
#include <utility>

#include "BaseAsset.h"
#include "ManifestState.h"
#include "PictureImage.h"
#include "Unit_Velquin.h"
#include "texture/DdsDecoder.h"

namespace fs = std::filesystem;

namespace {

// Runs `action` on the events of one widget that `wanted` picks; the event goes on as usual.
class TEventHook : public QObject {
 public:
  TEventHook(QObject* watched, std::function<bool(QEvent*)> wanted, std::function<void()> action)
      : QObject(watched), FWanted(std::move(wanted)), FAction(std::move(action)) {
    watched->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (FWanted(event)) FAction();
    return false;
  }

 private:
  std::function<bool(QEvent*)> FWanted;
  std::function<void()> FAction;
};

bool IsResize(QEvent* event) { return event->type() == QEvent::Resize; }

// A click on `widget`: the left button pressed on it and released inside it again (the release
// of a press reaches the pressed widget wherever the pointer is by then).
std::function<bool(QEvent*)> LeftClickOn(QWidget* widget) {
  return [widget, pressed = false](QEvent* event) mutable {
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease) return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return false;
    if (event->type() == QEvent::MouseButtonPress) {
      pressed = true;
      return false;
    }
    return std::exchange(pressed, false) && widget->rect().contains(mouse->position().toPoint());
  };
}

// The DDS bytes of a texture as the preview takes them: a "Texture" stores their length at
// P + 8 and the bytes from P + 12, P being the start of its instance data where `bin` stands;
// an "OnDemandTexture" stores them at 36 and from 40 of its cdata file, read whole. The image's
// offset field is not followed.
struct TPreviewDds {
  std::unique_ptr<uint8_t[]> Texture;  // what was read: the image of a "Texture",
  velquin::Bytes Cdata;                 // or the whole cdata file of an "OnDemandTexture"
  std::span<const uint8_t> Image;       // the image's bytes within it
};

TPreviewDds ReadPreviewDds(const std::string& typeName, std::istream& bin, const fs::path& cdataFile) {
  TPreviewDds dds;
  if (typeName == "Texture") {
    const std::streamoff start = bin.tellg();
    if (start < 0) throw velquin::ReadError();
    bin.seekg(start + 8);
    const uint32_t length = velquin::ReadU32(velquin::ReadStreamBytes(bin, 4), 0);
    dds.Texture = velquin::ReadStreamBuffer(bin, length);
    dds.Image = std::span<const uint8_t>(dds.Texture.get(), length);
  } else {
    dds.Cdata = velquin::ReadWholeFile(cdataFile);
    const uint32_t length = velquin::ReadU32(dds.Cdata, 36);
    velquin::CheckBounds(dds.Cdata, 40, length);
    dds.Image = std::span<const uint8_t>(dds.Cdata).subspan(40, length);
  }
  return dds;
}

// The decoded pixels as a picture that owns them, without copying them.
QImage ToImage(velquin::TDecodedImage decoded) {
  uint32_t* pixels = decoded.Pixels.release();
  return QImage(
      reinterpret_cast<uchar*>(pixels), static_cast<int>(decoded.Width), static_cast<int>(decoded.Height),
      static_cast<qsizetype>(decoded.Width) * 4, QImage::Format_ARGB32,
      [](void* owned) { delete[] static_cast<uint32_t*>(owned); }, pixels);
}

}  // namespace

void TForm1::ConnectTexturePreview() {
  connect(RadioButton1, &QRadioButton::toggled, this, [this](bool on) {
    if (on) RadioButton1Click();
  });
  connect(RadioButton2, &QRadioButton::toggled, this, [this](bool on) {
    if (on) RadioButton2Click();
  });
  connect(CheckBox1, &QCheckBox::toggled, this, [this] { CheckBox1Click(); });
  connect(CheckBox2, &QCheckBox::toggled, this, [this] { CheckBox2Click(); });
  connect(CheckBox4, &QCheckBox::toggled, this, [this] { CheckBox4Click(); });
  new TEventHook(PanelColor, LeftClickOn(PanelColor), [this] { PanelColorClick(); });
  // The visible area also changes when a scroll bar comes or goes.
  new TEventHook(ScrollBox1, IsResize, [this] { ScrollBox1Resize(); });
  new TEventHook(ScrollBox1->viewport(), IsResize, [this] { ScrollBox1Resize(); });
}

void TForm1::LoadTexturePreview(const std::string& typeName, const velquin::TManifestAsset&, std::istream& bin,
                                const fs::path& cdataFile) {
  const TPreviewDds dds = ReadPreviewDds(typeName, bin, cdataFile);
  PreviewImage = ToImage(velquin::DecodeDds(dds.Image));
  PreviewImageWidth = static_cast<uint32_t>(PreviewImage.width());
  PreviewImageHeight = static_cast<uint32_t>(PreviewImage.height());
  ShowPreviewPicture();
  ScrollBox1Resize();
  if (RadioButton1->isChecked()) RadioButton1Click();
  else RadioButton2Click();
  RewritePreviewFile(dds.Image);
  ScrollBox1->viewport()->update();
  ShowPreviewPanel(PanelTexture);
}

void TForm1::ShowPreviewPicture() {
  Image1->SetPicture(CheckBox4->isChecked() ? PreviewImage : PreviewImage.convertToFormat(QImage::Format_RGB32));
}

void TForm1::ScrollBox1Resize() {
  const QSize client = ScrollBox1->viewport()->size();
  if (FImage1Fills) {
    Image1->resize(client);
    return;
  }
  // A negative client size counts as smaller than any picture.
  const auto axis = [](uint32_t picture, int visible) {
    return visible < 0 || picture > static_cast<uint32_t>(visible) ? static_cast<int>(picture) : visible;
  };
  Image1->resize(axis(PreviewImageWidth, client.width()), axis(PreviewImageHeight, client.height()));
}

void TForm1::RadioButton1Click() {
  try {
    Image1->SetStretch(false);
    FImage1Fills = false;
    ScrollBox1Resize();
  } catch (...) {
    ReportException(std::current_exception());
  }
}

void TForm1::RadioButton2Click() {
  try {
    FImage1Fills = true;
    Image1->SetStretch(true);
    ScrollBox1Resize();
    CheckBox1Click();
  } catch (...) {
    ReportException(std::current_exception());
  }
}

void TForm1::CheckBox1Click() {
  try {
    // Under "Original size" the state waits for the next "Stretch".
    if (!RadioButton2->isChecked()) return;
    Image1->SetProportional(CheckBox1->isChecked());
    ScrollBox1->viewport()->update();
  } catch (...) {
    ReportException(std::current_exception());
  }
}

void TForm1::CheckBox2Click() {
  try {
    Image1->SetCenter(CheckBox2->isChecked());
    ScrollBox1->viewport()->update();
  } catch (...) {
    ReportException(std::current_exception());
  }
}

void TForm1::CheckBox4Click() {
  try {
    // Before the first texture there is nothing to redraw.
    if (PreviewImage.isNull()) return;
    ShowPreviewPicture();
    ScrollBox1->viewport()->update();
  } catch (...) {
    ReportException(std::current_exception());
  }
}

void TForm1::PanelColorClick() {
  // The dialog runs its own event loop: no command may start meanwhile.
  EnterBusy();
  try {
    ColorDialog1->setCurrentColor(PanelColor->palette().color(QPalette::Window));
    if (ColorDialog1->exec() == QDialog::Accepted) {
      const QColor chosen = ColorDialog1->selectedColor();
      SetBackgroundColor(static_cast<uint32_t>(chosen.red()) | static_cast<uint32_t>(chosen.green()) << 8 |
                         static_cast<uint32_t>(chosen.blue()) << 16);
      ScrollBox1->viewport()->update();
    }
  } catch (...) {
    ReportException(std::current_exception());
  }
  LeaveBusy();
}
