// The temporary files of the start, with decoder files embedded (this test links its own small
// stand-ins): written only when missing, held while a copy runs, deleted by the last copy to
// close; and the numbering of the preview files of several running copies.

#include <QAction>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "Errors.h"
#include "ExceptionHandler.h"
#include "ShellTestSupport.h"

using namespace shelltest;

namespace {

// The stand-ins this test embeds (see tests/shell/CMakeLists.txt).
const std::string DecoderBytes = "stand-in decoder program\n";
const std::string LibraryBytes = "stand-in decoder library\n";

fs::path DecoderFile() { return TempFolder() / "EALayer3"; }
fs::path LibraryFile() { return TempFolder() / "libmpg123.so.0"; }
fs::path PreviewFile(int n) { return TempFolder() / ("shell_start_tests_" + std::to_string(n) + ".temp"); }

}  // namespace

class ShellStartTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    fs::remove_all(AppFolder());
    SetExceptionTracking(true);
  }

  void decoderFilesAreWrittenAndDeletedAtClose() {
    auto form = StartWindow();
    QCOMPARE(form->EALayer3FileName, DecoderFile());
    QCOMPARE(form->LibMpg123FileName, LibraryFile());
    QCOMPARE(ReadText(DecoderFile()), DecoderBytes);
    QCOMPARE(ReadText(LibraryFile()), LibraryBytes);
    QVERIFY((fs::status(DecoderFile()).permissions() & fs::perms::owner_exec) != fs::perms::none);
    // Nothing half-written is left beside them.
    QCOMPARE(std::distance(fs::directory_iterator(TempFolder()), fs::directory_iterator()), 3);
    QVERIFY(form->close());
    QVERIFY(!fs::exists(DecoderFile()));
    QVERIFY(!fs::exists(LibraryFile()));
    QVERIFY(!fs::exists(PreviewFile(0)));
  }

  void presentDecoderFilesAreUsedUnchanged() {
    WriteText(DecoderFile(), "decoder of an earlier run");
    WriteText(LibraryFile(), "library of an earlier run");
    const auto written = fs::last_write_time(DecoderFile());
    auto form = StartWindow();
    QCOMPARE(ReadText(DecoderFile()), std::string("decoder of an earlier run"));
    QCOMPARE(ReadText(LibraryFile()), std::string("library of an earlier run"));
    QVERIFY(fs::last_write_time(DecoderFile()) == written);
    QVERIFY(form->close());
    QVERIFY(!fs::exists(DecoderFile()));
  }

  void secondCopyTakesTheNextPreviewAndKeepsTheDecoder() {
    auto first = StartWindow();
    auto second = StartWindow();
    QCOMPARE(first->PreviewFileName, PreviewFile(0));
    QCOMPARE(second->PreviewFileName, PreviewFile(1));
    QVERIFY(first->close());
    QVERIFY(!fs::exists(PreviewFile(0)));
    // The second copy still holds them.
    QCOMPARE(ReadText(DecoderFile()), DecoderBytes);
    QCOMPARE(ReadText(LibraryFile()), LibraryBytes);
    // A copy started now takes the free number 0 again and shares the decoder unchanged.
    auto third = StartWindow();
    QCOMPARE(third->PreviewFileName, PreviewFile(0));
    QVERIFY(second->close());
    QVERIFY(fs::exists(DecoderFile()));
    QVERIFY(third->close());
    QVERIFY(!fs::exists(DecoderFile()));
    QVERIFY(!fs::exists(LibraryFile()));
    QVERIFY(!fs::exists(PreviewFile(1)));
  }

  // The previews rewrite the file where it is: same inode, still held against other copies,
  // and a shorter content leaves nothing of the longer one behind.
  void previewRewriteKeepsTheFileAndItsHold() {
    auto form = StartWindow();
    struct stat before {};
    QCOMPARE(stat(PreviewFile(0).c_str(), &before), 0);
    form->RewritePreviewFile(std::vector<uint8_t>{'l', 'o', 'n', 'g', 'e', 'r'});
    QCOMPARE(ReadText(PreviewFile(0)), std::string("longer"));
    form->RewritePreviewFile(std::vector<uint8_t>{'a', 'b'});
    QCOMPARE(ReadText(PreviewFile(0)), std::string("ab"));
    form->RewritePreviewFile({});
    QCOMPARE(fs::file_size(PreviewFile(0)), uintmax_t(0));
    struct stat after {};
    QCOMPARE(stat(PreviewFile(0).c_str(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    const int other = open(PreviewFile(0).c_str(), O_RDONLY | O_CLOEXEC);
    QVERIFY(other >= 0);
    QVERIFY(flock(other, LOCK_SH | LOCK_NB) != 0);
    close(other);
    QVERIFY(form->close());
    QVERIFY(!fs::exists(PreviewFile(0)));
  }

  void allPreviewNumbersTakenReusesTheLastOne() {
    for (int n = 0; n <= 999; ++n) WriteText(PreviewFile(n), n == 999 ? "old preview" : "");
    auto first = StartWindow();
    QCOMPARE(first->PreviewFileName, PreviewFile(999));
    QCOMPARE(fs::file_size(PreviewFile(999)), uintmax_t(0));

    // Another copy cannot take the held number: the start reports the creation error, the
    // window opens all the same and closing it leaves the first copy's files alone.
    WriteText(SettingsFile(), "[GUI]\nMaximized=0\n");
    std::unique_ptr<TForm1> second;
    const auto boxes = BoxesDuring([&] { second = StartWindow(); });
    QCOMPARE(boxes.size(), size_t(1));
    QVERIFY(boxes[0].Text.startsWith(QString("Cannot create file \"%1\".").arg(PreviewFile(999).c_str())));
    QVERIFY(second->PreviewFileName.empty());
    // Without a preview file the previews fail with the creation error.
    try {
      second->RewritePreviewFile({});
      QFAIL("rewrite without a preview file");
    } catch (const velquin::Error& e) {
      QVERIFY2(std::string(e.what()).starts_with("Cannot create file"), e.what());
    }
    QVERIFY(ReadText(TempFolder() / "Log.txt").find("\r\n\r\nEFCreateError\r\nCannot create file") != std::string::npos);
    QVERIFY(!second->IsBusy());
    QVERIFY(second->MMFileOpen->isEnabled());
    QVERIFY(second->close());
    // It never read the settings, so it does not replace them with its defaults.
    QCOMPARE(ReadText(SettingsFile()), std::string("[GUI]\nMaximized=0\n"));
    QVERIFY(fs::exists(PreviewFile(999)));
    QVERIFY(fs::exists(DecoderFile()));
    QVERIFY(first->close());
    QVERIFY(!fs::exists(PreviewFile(999)));
    QVERIFY(fs::exists(PreviewFile(998)));
  }
};

int main(int argc, char** argv) { return RunShellTest<ShellStartTest>(argc, argv); }

#include "ShellStartTest.moc"
