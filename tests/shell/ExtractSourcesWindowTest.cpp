// "Extract Sources..." on the real window: Ctrl+S asks for the folder, runs busy, asks before
// replacing a file and writes the declarations and images.

#include <QListWidget>

#include "ShellTestSupport.h"
#include "StreamBuilder.h"

namespace {

namespace fs = std::filesystem;
using velquin::Bytes;

// A "Texture" whose blob header points right behind itself at a 130-byte image.
velquin::test::BuiltAsset Texture(const std::string& id, uint32_t instanceId) {
  auto asset = velquin::test::MakeAsset("Texture", id, 0x10, instanceId);
  // Apart from the four magic bytes the image is all zeros; its size of 130 is what the test
  // checks later.
  Bytes image(130, 0);
  const std::string magic = "DDS ";
  std::copy(magic.begin(), magic.end(), image.begin());
  velquin::test::PutU32(asset.Instance, 0);
  // 12 is the size of the three words written here, 3 times 4 bytes. The third word is the image
  // size, 130, and the image bytes must follow directly, so the order of these calls matters.
  velquin::test::PutU32(asset.Instance, 12);
  velquin::test::PutU32(asset.Instance, static_cast<uint32_t>(image.size()));
  asset.Instance.insert(asset.Instance.end(), image.begin(), image.end());
  return asset;
}

// Opens a stream of two textures, selects both and sends Ctrl+S through ExtractThroughKeys with
// the answer No. Each texture should give a declaration and an image. Just a.xml exists
// beforehand, so the refusal has to spare that one file and stop neither its image nor the second
// texture.
class ExtractSourcesWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void CtrlSWritesTheSelectedAssetsAndAsksBeforeReplacing() {
    velquin::test::TempDir dir;
    velquin::test::StreamSpec layout;
    layout.Assets = {Texture("a", 1), Texture("b", 2)};
    velquin::test::WriteStream(dir / "s.manifest", layout);
    const fs::path out = dir / "out";
    fs::create_directories(out);
    shelltest::WriteText(out / "a.xml", "keep me");

    auto form = shelltest::StartWindow();
    form->OpenManifest(dir / "s.manifest");
    QCOMPARE(form->ListBox1->count(), 2);
    form->ListBox1->selectAll();
    QVERIFY(form->MMEditExtractSources->isEnabled());

    const shelltest::TExtractDialogs shown = shelltest::ExtractThroughKeys(*form, Qt::Key_S, out, "&No");

    // The values were recorded while the dialogs were open; busy and paused can't be seen any more
    // after the command.
    QCOMPARE(shown.FolderTitle, QStringLiteral("Extract sources to:"));
    QVERIFY(shown.BusyInDialog);
    QCOMPARE(shown.Question, QString::fromStdString("\"" + (out / "a.xml").string() + "\" already exists. Overwrite?"));
    QVERIFY(shown.PausedInQuestion);
    QVERIFY(!form->IsBusy());
    QCOMPARE(form->ExtractDirectory, out);
    QCOMPARE(shelltest::ReadText(out / "a.xml"), std::string("keep me"));
    // The refusal covers a.xml alone: the image of the same asset is still written.
    QVERIFY(fs::exists(out / "a.dds"));
    // Compared as bytes, so the CR LF line ends, the tab and the order of the attributes are part
    // of the expected result.
    QCOMPARE(shelltest::ReadText(out / "b.xml"),
             std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                         "<AssetDeclaration xmlns=\"uri:ea.com:eala:asset\" "
                         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\r\n"
                         "\t<Texture id=\"b\" File=\"b.dds\" GenerateMipMaps=\"false\"/>\r\n"
                         "</AssetDeclaration>\r\n"));
    // The same 130 bytes that Texture put behind the header, without the header's 12.
    QCOMPARE(fs::file_size(out / "b.dds"), uintmax_t(130));
  }
};

}  // namespace

int main(int argc, char** argv) { return shelltest::RunShellTest<ExtractSourcesWindowTest>(argc, argv); }

#include "ExtractSourcesWindowTest.moc"
