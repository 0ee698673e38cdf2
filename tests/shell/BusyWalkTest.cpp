// Every handler whose walk pumps the queue runs in the busy state: a close and File > Open
// requested from inside the walk are refused, and the walk ends with its state intact. The
// probe runs at each Pump and at each turn of a nested event loop (a player's wait, a modal
// dialog). New handlers that pump join the table in Walks().

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>

#include <functional>

#include "ShellTestSupport.h"
#include "SoundBuilder.h"
#include "StreamBuilder.h"

namespace {

namespace fs = std::filesystem;

// The window, with a probe run at every pump of a walk and a fixed answer to the folder question.
class TProbeWindow : public TForm1 {
 public:
  using TForm1::TForm1;

  void Pump() override {
    Probe();
    TForm1::Pump();
  }
  // What a user's close (window button, Alt+F4) and Ctrl+O do while the walk runs.
  void Probe() {
    if (!Probing || InProbe) return;
    ++Pumps;
    if (!IsBusy() || close() || MMFileOpen->isEnabled() || PanelClient->isEnabled()) ++Admitted;
    InProbe = true;
    QTest::keyClick(this, Qt::Key_O, Qt::ControlModifier);
    InProbe = false;
  }
  std::filesystem::path BrowseForFolder(const std::string&, const std::filesystem::path&) override {
    return ExtractFolder;
  }

  bool Probing = false;
  bool InProbe = false;
  int Pumps = 0;
  int Admitted = 0;
  fs::path ExtractFolder;
};

// Enough assets for each walk to pump (the window pumps at most every few milliseconds, the
// probe at every call); string hash tables so that Extract Sources writes something, and a
// sound whose load waits for the player.
velquin::test::StreamSpec Stream() {
  velquin::test::StreamSpec layout;
  auto sound = velquin::test::MakeAsset("AudioFile", "Pcm", 0x20, 0x1);
  sound.Instance = velquin::test::AudioFileInstance({.SampleCount = 4410});
  sound.Cdata = velquin::test::PlainCdata(2, velquin::test::BigEndianPCM(velquin::test::Tone(440, 44100, 4410, 1)));
  layout.Assets.push_back(sound);
  for (uint32_t i = 0; i < 300; ++i) {
    auto asset = velquin::test::MakeAsset("StringHashTable", "Table" + std::to_string(i), 0x10, 0x100 + i);
    velquin::test::PutU32(asset.Instance, 0);
    velquin::test::PutU32(asset.Instance, 0);
    velquin::test::PutU32(asset.Instance, 12);
    if (i == 0)
      for (uint32_t r = 0; r < 300; ++r) asset.References.push_back({0x10, 0x100 + r});
    layout.Assets.push_back(asset);
  }
  return layout;
}

struct TWalk {
  const char* Name;
  std::function<void(TProbeWindow&, const fs::path& manifest)> Run;
};

class BusyWalkTest : public QObject {
  Q_OBJECT

 private slots:
  // Each walk starts from the default settings (the filter row stores its text at close).
  void init() { fs::remove_all(shelltest::AppFolder()); }

  void walksRefuseCloseAndOpen_data() {
    QTest::addColumn<int>("walk");
    for (size_t i = 0; i < Walks().size(); ++i) QTest::newRow(Walks()[i].Name) << int(i);
  }

  void walksRefuseCloseAndOpen() {
    QFETCH(int, walk);
    velquin::test::TempDir dir;
    velquin::test::WriteStream(dir / "s.manifest", Stream());
    fs::create_directories(dir / "out");
    TProbeWindow form;
    form.show();
    QCoreApplication::processEvents();
    form.OpenManifest(dir / "s.manifest");
    QCOMPARE(form.ListBox1->count(), 301);
    form.ExtractFolder = dir / "out";
    form.Probing = true;
    // Ctrl+O admitted inside the walk would open the file dialog: close it, count it.
    int dialogs = 0;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()); dialog && form.InProbe) {
        ++dialogs;
        dialog->reject();
      }
    });
    // The probe in nested event loops: a zero timer runs at each of their turns.
    QTimer nested;
    QObject::connect(&nested, &QTimer::timeout, [&] { form.Probe(); });
    timer.start();
    nested.start(0);
    Walks()[static_cast<size_t>(walk)].Run(form, dir / "s.manifest");
    nested.stop();
    timer.stop();
    form.Probing = false;
    QVERIFY(form.Pumps > 0);
    QCOMPARE(form.Admitted, 0);
    QCOMPARE(dialogs, 0);
    QVERIFY(form.isVisible());
    QVERIFY(!form.IsBusy());
    QCOMPARE(form.State.AssetCount(), 301u);
    QVERIFY(form.close());
  }

 private:
  static const std::vector<TWalk>& Walks() {
    static const std::vector<TWalk> walks = {
        {"filter by Enter",
         [](TProbeWindow& form, const fs::path&) {
           form.EditFilter->setFocus();
           form.EditFilter->setText("Table1");
           QTest::keyClick(form.EditFilter, Qt::Key_Return);
           QCOMPARE(form.ListBox1->count(), 111);
         }},
        {"Case-sensitive", [](TProbeWindow& form, const fs::path&) { form.CheckBoxCase->click(); }},
        {"Full Assets Only", [](TProbeWindow& form, const fs::path&) { form.CheckBoxFullAssetsOnly->click(); }},
        {"Original Sorting", [](TProbeWindow& form, const fs::path&) { form.CheckBoxOriginalSorting->click(); }},
        {"File > Open",
         [](TProbeWindow& form, const fs::path& manifest) {
           shelltest::PickInFileDialog([&] { form.MMFileOpen->trigger(); }, manifest);
         }},
        {"opening", [](TProbeWindow& form, const fs::path& manifest) { form.OpenManifest(manifest); }},
        {"selection of one asset",
         [](TProbeWindow& form, const fs::path&) {
           form.ListBox1->setFocus();
           form.ListBox1->setCurrentItem(form.ListBox1->findItems("StringHashTable:Table0", Qt::MatchExactly).value(0));
         }},
        {"sound load",
         [](TProbeWindow& form, const fs::path&) {
           QListWidgetItem* item = form.ListBox1->findItems("AudioFile:Pcm", Qt::MatchExactly).value(0);
           const QPoint at = form.ListBox1->visualItemRect(item).center();
           QTest::mouseClick(form.ListBox1->viewport(), Qt::LeftButton, {}, at);
           QTest::mouseDClick(form.ListBox1->viewport(), Qt::LeftButton, {}, at);
           QVERIFY(form.MAssetInfo->toPlainText().startsWith("Asset: AudioFile:Pcm"));
         }},
        {"selection of all",
         [](TProbeWindow& form, const fs::path&) {
           form.ListBox1->setFocus();
           QTest::keyClick(form.ListBox1, Qt::Key_A, Qt::ControlModifier);
         }},
        {"Extract Sources",
         [](TProbeWindow& form, const fs::path&) {
           form.ListBox1->selectAll();
           form.MMEditExtractSources->trigger();
           QVERIFY(fs::exists(form.ExtractFolder / "Table299.xml"));
         }},
    };
    return walks;
  }
};

}  // namespace

int main(int argc, char** argv) { return shelltest::RunShellTest<BusyWalkTest>(argc, argv); }

#include "BusyWalkTest.moc"
