// "Extract Assets..." on the real window: Ctrl+E asks for the folder, runs busy, asks before
// replacing a record and writes the records and cdata copies.

#include <QListWidget>

#include "ShellTestSupport.h"
#include "StreamBuilder.h"

namespace {

namespace fs = std::filesystem;
using velquin::Bytes;

// Builds a stream of two assets, opens it in the window, selects both and sends Ctrl+E through
// ExtractThroughKeys, which answers the dialogs and reports what they showed. One target file
// exists beforehand, so exactly that asset raises the question and is refused, while the other
// must still be written.
class ExtractAssetsWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void CtrlEWritesTheSelectedAssetsAndAsksBeforeReplacing() {
    velquin::test::TempDir dir;
    velquin::test::StreamSpec layout;
    auto a = velquin::test::MakeAsset("Texture", "a", 0x10, 1);
    a.Instance = {1, 2};
    auto b = velquin::test::MakeAsset("AudioFile", "b", 0x20, 2);
    b.Import = {3};
    // These two bytes are expected in a file of their own and not in the record.
    b.Cdata = Bytes{'c', 'd'};
    layout.Assets = {a, b};
    velquin::test::WriteStream(dir / "s.manifest", layout);
    const fs::path out = dir / "out";
    fs::create_directories(out);
    shelltest::WriteText(out / "Texture.a.asset", "keep me");

    auto form = shelltest::StartWindow();
    form->OpenManifest(dir / "s.manifest");
    QCOMPARE(form->ListBox1->count(), 2);
    form->ListBox1->selectAll();
    QVERIFY(form->MMEditExtractAssets->isEnabled());

    // The call returns after the command has finished, so the files can be read right away.
    const shelltest::TExtractDialogs shown = shelltest::ExtractThroughKeys(*form, Qt::Key_E, out, "&No");

    QCOMPARE(shown.FolderTitle, QStringLiteral("Extract assets to:"));
    QVERIFY(shown.BusyInDialog);
    QCOMPARE(shown.Question, QString::fromStdString("\"" + (out / "Texture.a.asset").string() + "\" already exists. Overwrite?"));
    QVERIFY(shown.PausedInQuestion);
    QVERIFY(!form->IsBusy());
    QCOMPARE(form->ExtractDirectory, out);
    QCOMPARE(shelltest::ReadText(out / "Texture.a.asset"), std::string("keep me"));
    // The length is given because the text holds zero bytes. It adds up as 8 words of 4 bytes
    // (32), the name's length word (4), the 11 characters of the name (0x0B), 4 zero bytes and the
    // import byte 3: 52.
    QCOMPARE(shelltest::ReadText(out / "AudioFile.b.asset"),
             std::string("\x20\0\0\0" "\x02\0\0\0" "\0\0\0\0" "\0\0\0\0"
                         "\0\0\0\0" "\0\0\0\0" "\0\0\0\0" "\x01\0\0\0"
                         "\x0B\0\0\0" "AudioFile:b"
                         "\0\0\0\0"
                         "\x03", 52));
    // The name is built from 8-digit hex numbers; 0x20 and 2 from MakeAsset are the first and
    // third.
    QCOMPARE(shelltest::ReadText(out / "00000020.00000000.00000002.00000000.cdata"), std::string("cd"));
  }
};

}  // namespace

int main(int argc, char** argv) { return shelltest::RunShellTest<ExtractAssetsWindowTest>(argc, argv); }

#include "ExtractAssetsWindowTest.moc"
