// The real program under Xvfb against a local stand-in for the maker's update service, which
// sends a signed Debian package slowly: Menu, Help, Check for updates asks to download, the
// main window's progress bar follows the download and the install is asked; settings written
// by a newer program open the update window, which checks, downloads with its progress bar and
// offers the install.
#include "support/HttpKit.h"
#include "support/UpdateSigning.h"
#include "support/XvfbScript.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace kp {
namespace {

// Serves the files of a folder; packages (.deb) go out in 64 KiB pieces a quarter second apart.
const char* const kSlowServer = R"py(
import http.server, os, sys, time
root, port = sys.argv[1], int(sys.argv[2])
class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        name = os.path.join(root, self.path.split('?')[0].lstrip('/'))
        if not os.path.isfile(name):
            self.send_error(404)
            return
        data = open(name, 'rb').read()
        self.send_response(200)
        self.send_header('Content-Length', str(len(data)))
        self.end_headers()
        slow = name.endswith('.deb')
        step = 65536 if slow else max(len(data), 1)
        try:
            for at in range(0, len(data), step):
                self.wfile.write(data[at:at + step])
                self.wfile.flush()
                if slow:
                    time.sleep(0.25)
        except OSError:
            pass
    def log_message(self, *args):
        pass
http.server.ThreadingHTTPServer(('127.0.0.1', port), Handler).serve_forever()
)py";

// True only if the file opens and every byte is accepted; a short write counts as failure. The
// file is closed on return, so the programs started later read the whole content.
bool WriteFile(const QString& name, const QByteArray& data) {
  QFile file(name);
  return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// One signer serves the whole test: it signs the package, and its public key goes into the
// program's settings. The two must belong together, or the program would have no key that fits the
// signature.
class ProgramUpdateTest : public test::XvfbProgramTest {
 protected:
  // A package of version 99.1 with 3 MiB of content, built by dpkg-deb into the served folder.
  void BuildPackage(const QString& www) {
    const QString root = dir.path() + QStringLiteral("/pkg");
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/DEBIAN")));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/usr/share/kestrelpad-update-test")));
    ASSERT_TRUE(WriteFile(root + QStringLiteral("/DEBIAN/control"),
                          "Package: kestrelpad-update-test\nVersion: 99.1\nArchitecture: all\n"
                          "Maintainer: Test <test@localhost>\nDescription: update test\n"));
    // The size sets the length of the download. 3 MiB are 48 pieces of 64 KiB, and at a quarter
    // second each the transfer takes at least 12 seconds, long enough for two pictures of the
    // moving bar.
    QByteArray payload(3 * 1024 * 1024, '\0');
    // The fixed seed gives the same payload in each run.
    QRandomGenerator generator(75);
    for (char& byte : payload) byte = static_cast<char>(generator.bounded(256));
    ASSERT_TRUE(
        WriteFile(root + QStringLiteral("/usr/share/kestrelpad-update-test/payload"), payload));
    QProcess dpkg;
    // Without compression the package keeps the size of its payload, on which the timing of the
    // script rests. The owner option records root as owner of the files, so the build needs no
    // root rights.
    dpkg.start(QStringLiteral("dpkg-deb"),
               {QStringLiteral("-Znone"), QStringLiteral("--root-owner-group"),
                QStringLiteral("--build"), root, www + QStringLiteral("/Kestrelpad_99.1.deb")});
    ASSERT_TRUE(dpkg.waitForFinished(60000));
    ASSERT_EQ(dpkg.exitCode(), 0) << dpkg.readAllStandardError().toStdString();
    QFile package(www + QStringLiteral("/Kestrelpad_99.1.deb"));
    ASSERT_TRUE(package.open(QIODevice::ReadOnly));
    // The signature covers the exact bytes of the finished package, so it can be made only after
    // dpkg-deb has ended. It is served beside the package under the same name with .sig added.
    const QByteArray bytes = package.readAll();
    ASSERT_TRUE(WriteFile(www + QStringLiteral("/Kestrelpad_99.1.deb.sig"),
                          QByteArray::fromStdString(signer_.Sign(bytes.toStdString()))));
  }

  test::TestSigner signer_;
};

TEST_F(ProgramUpdateTest, CheckForUpdatesDownloadsWithProgressAndTheUpdateWindowDoesTheSame) {
  if (const QString tool = test::MissingTool({"dpkg-deb"}); !tool.isEmpty())
    GTEST_SKIP() << tool.toStdString() << " is not installed";
  const QString www = dir.path() + QStringLiteral("/www");
  ASSERT_TRUE(QDir().mkpath(www));
  // An ASSERT that fails inside the helper leaves only the helper. This wrapper ends the test too,
  // which would otherwise go on without a package to serve.
  ASSERT_NO_FATAL_FAILURE(BuildPackage(www));
  // The port is fixed before the server starts, because the reply and both settings files have to
  // name its address.
  const quint16 port = test::FreeLoopbackPort();
  const QString site = QStringLiteral("http://127.0.0.1:") + QString::number(port);
  ASSERT_TRUE(
      WriteFile(www + QStringLiteral("/updates.php"),
                ("1\r\n[version=9901]\r\n[infotype=0]\r\nFaster printing of large "
                 "batches.\r\n[EULA=https://kestrelpad.example/eula]\r\n[FileForUpdate]\r\n" +
                 site + QStringLiteral("/Kestrelpad_99.1.deb\r\n"))
                    .toUtf8()));
  // Both settings files share this part, so the two runs of the program ask the same service and
  // check against the same key.
  const QByteArray network =
      QStringLiteral(R"("network": {"updateServiceAddress": "%1", "updateQueryKey": )"
                     R"("k3y!", "updatePublicKey": "%2"})")
          .arg(site, signer_.PublicKey())
          .toUtf8();
  ASSERT_TRUE(WriteFile(data + QStringLiteral("config.json"),
                        R"({"iAgreeToTheEULA": true, )" + network + "}"));
  // Kept beside the data folder until the script copies it over config.json between the two runs.
  // Its version 9999 is what makes the program see settings of a newer program at its second
  // start.
  ASSERT_TRUE(WriteFile(dir.path() + QStringLiteral("/config-newer.json"),
                        R"({"version": 9999, "iAgreeToTheEULA": true, )" + network + "}"));
  ASSERT_TRUE(WriteFile(dir.path() + QStringLiteral("/server.py"), kSlowServer));
  // No automatic check races the user's.
  ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("User settings")));
  ASSERT_TRUE(WriteFile(data + QStringLiteral("User settings/settings.json"),
                        R"({"version": 1, "autoUpdate": false})"));

  // The pictures go to a folder outside the temporary one, so they are still there after the test.
  const QString shots = QStringLiteral(KP_SCREENSHOT_DIR) + QStringLiteral("/ProgramUpdate-");
  QDir().mkpath(QStringLiteral(KP_SCREENSHOT_DIR));
  const QString work = dir.path() + QStringLiteral("/xvfb");
  QDir().mkpath(work);
  // The call returns when the script has ended. The script's waits are tuned to the server:
  // pictures 3 and 4 are taken about 4.5 and 8 seconds after the download is confirmed, when some
  // 18 and 32 of the 48 pieces have been sent. A change to the payload size, the piece size or the
  // pause has to keep both moments inside the transfer. The codes 3 to 7 tell which window did not
  // appear.
  const test::TXvfbRun run =
      test::RunScriptUnderXvfb(work, QStringLiteral(R"sh(
# `await PATTERN WHAT CODE` sets w to the window that shows, else ends the run with CODE;
# `press WINDOW KEYS...` gives the window the focus (there is no window manager) and types.
await() {
  w=$(find_window "$1")
  [ -n "$w" ] || { echo "no $2"; import -window root "${SHOTS}fail.png"; kill $pid; exit "$3"; }
}
press() {
  xdotool windowactivate --sync "$1" 2>/dev/null; xdotool windowfocus --sync "$1"
  shift
  xdotool key "$@"
}
python3 "$TESTDIR/server.py" "$WWW" "$PORT" & srv=$!
trap 'kill $srv 2>/dev/null' EXIT
"$PROGRAM" --dataFolder "$DATA" & pid=$!
await '^Kestrelpad 20' "main window" 3; main=$w
sleep 2
press "$main" F10
sleep 1
xdotool key Up Up Up Right   # Help
sleep 0.8
xdotool key Down Down        # Check for updates
sleep 0.3
import -window root "${SHOTS}1-Menu.png"
xdotool key Return
await '^Kestrelpad$' "download question" 4
sleep 1
import -window root "${SHOTS}2-Download.png"
press "$w" shift+Tab space   # Download
sleep 4.5
import -window root "${SHOTS}3-Progress.png"
sleep 3.5
import -window root "${SHOTS}4-Progress.png"
await '^Kestrelpad$' "install question" 5
sleep 1
import -window root "${SHOTS}5-Install.png"
press "$w" Return            # Cancel: nothing is installed
sleep 1
close_and_confirm "$main"
for i in $(seq 1 20); do kill -0 $pid 2>/dev/null || break; sleep 0.5; done
kill $pid 2>/dev/null
wait $pid
echo "first exit code $?"
rm -f "$DATA"/*.deb "$DATA"/*.deb.sig
cp "$TESTDIR/config-newer.json" "$DATA/config.json"
"$PROGRAM" --dataFolder "$DATA" & pid=$!
await '^Kestrelpad$' "version message" 6
sleep 1
import -window root "${SHOTS}6-Older.png"
press "$w" Return
await '^Kestrelpad update$' "update window" 7; u=$w
sleep 6.5
import -window root "${SHOTS}7-Window.png"
sleep 3.5
import -window root "${SHOTS}8-Window.png"
# The log writer has gone with the pass: the finished download shows as the package's file.
for i in $(seq 1 80); do
  ls "$DATA"/Kestrelpad_*_setup.deb >/dev/null 2>&1 && break
  sleep 0.5
done
sleep 4.5
import -window root "${SHOTS}9-Install.png"
python3 "$CLOSE_WINDOW" "$u"
for i in $(seq 1 20); do kill -0 $pid 2>/dev/null || break; sleep 0.5; done
kill $pid 2>/dev/null
wait $pid
echo "second exit code $?"
)sh"),
                               {{QStringLiteral("PROGRAM"), QStringLiteral(KP_PROGRAM)},
                                {QStringLiteral("DATA"), data},
                                {QStringLiteral("WWW"), www},
                                {QStringLiteral("PORT"), QString::number(port)},
                                {QStringLiteral("TESTDIR"), dir.path()},
                                {QStringLiteral("SHOTS"), shots},
                                {QStringLiteral("CLOSE_WINDOW"), QStringLiteral(KP_CLOSE_WINDOW)}});
  const std::string output = run.output.toStdString();
  // The output goes with each failure, since the script writes there which window it missed.
  EXPECT_EQ(run.exitCode, 0) << output;
  // The script ends with an echo, so its own exit code of 0 says only that the awaited windows
  // appeared. How the program ended in the first run is read from this line.
  EXPECT_TRUE(run.output.contains(QStringLiteral("first exit code 0"))) << output;
  const QString log = Log();
  for (const char* line :
       {"Program update check started...", "A new version of the program is available 99.1",
        "Program update download started...", "Program update download completed."})
    EXPECT_TRUE(log.contains(QString::fromLatin1(line))) << line << "\n" << log.toStdString();
  // Nothing was installed: the install was declined and the window closed.
  EXPECT_FALSE(log.contains(QStringLiteral("Run update setup file")));
  // A picture that was not taken or cannot be read loads as a null image, so this also proves that
  // the script reached each of its steps.
  for (const char* name :
       {"1-Menu.png", "2-Download.png", "3-Progress.png", "4-Progress.png", "5-Install.png",
        "6-Older.png", "7-Window.png", "8-Window.png", "9-Install.png"})
    EXPECT_FALSE(QImage(shots + QString::fromLatin1(name)).isNull()) << name;
  // The bars moved between the two pictures of each download.
  EXPECT_NE(QImage(shots + QStringLiteral("3-Progress.png")),
            QImage(shots + QStringLiteral("4-Progress.png")));
  // The images are compared by their pixels, so any movement of the bar in the 3.5 seconds between
  // them is enough.
  EXPECT_NE(QImage(shots + QStringLiteral("7-Window.png")),
            QImage(shots + QStringLiteral("8-Window.png")));
}

}  // namespace
}  // namespace kp
