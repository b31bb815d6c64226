// The real program under Xvfb: `Kestrelpad preview --label <file>` and the desktop print
// server's "/labels/preview" open the print dialog on the label's pages, which screenshots keep.
#include "print/OutputTestSupport.h"
#include "support/HttpKit.h"
#include "support/XvfbScript.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace kp {

namespace {

class PreviewProgramTest : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    if (const QString tool =
            test::MissingTool({"xvfb-run", "xdotool", "import", "python3", "curl"});
        !tool.isEmpty())
      GTEST_SKIP() << tool.toStdString() << " is not installed (scripts/debian-packages.txt)";
    auto label =
        MakeSheetLabel(QStringLiteral("Shelf"), TSheet{.labelWidth = 80, .labelHeight = 40});
    AddText(*label, QStringLiteral("Shelf label"), 5, 5, 70, 20, 16);
    location = SaveLabel(*label, QStringLiteral("Shelf"));
    data = dir.path() + QStringLiteral("/program/");
    ASSERT_TRUE(QDir().mkpath(data));
    QFile config(data + QStringLiteral("config.json"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(R"({"iAgreeToTheEULA": true})");
  }

  // Runs the shell script under Xvfb with the program, the label, the data folder, the
  // screenshot folder and the window closer in its environment; its output.
  QString RunScript(const QString& script) {
    QDir().mkpath(QStringLiteral(KP_SCREENSHOT_DIR));
    const test::TXvfbRun result = test::RunScriptUnderXvfb(
        dir.path(), script,
        {{QStringLiteral("PROGRAM"), QStringLiteral(KP_PROGRAM)},
         {QStringLiteral("LABEL"), location},
         {QStringLiteral("DATA"), data},
         {QStringLiteral("SHOTS"), QStringLiteral(KP_SCREENSHOT_DIR)},
         {QStringLiteral("CLOSE_WINDOW"), QStringLiteral(KP_CLOSE_WINDOW)}});
    return result.output + QStringLiteral("\nscript exit code %1").arg(result.exitCode);
  }

  QString location;
  QString data;
};

// The window of the caption, else the names of the windows shown and a screenshot of them.
const char* const kFindDialog = R"(
find_dialog() {
  wid=$(find_window "$1")
  [ -n "$wid" ] && return 0
  echo "no print dialog"
  for w in $(xdotool search --onlyvisible --name .); do xdotool getwindowname $w; done
  import -window root "$SHOTS/$2Failed.png"
  return 1
}
)";

TEST_F(PreviewProgramTest, PreviewCommandOpensThePrintDialog) {
  // The dialog's caption ends with the page counter; closing it cancels the preview, which the
  // program reports (Return closes the report).
  const QString output = RunScript(QString::fromLatin1(kFindDialog) + QStringLiteral(R"(
"$PROGRAM" preview --label "$LABEL" --printQuantity 3 --dataFolder "$DATA" & pid=$!
find_dialog 'Print · Shelf · 1 / 3' ProgramPreview || { kill -9 $pid; exit 3; }
sleep 1
import -window root "$SHOTS/ProgramPreview.png"
python3 "$CLOSE_WINDOW" "$wid"
sleep 1
import -window root "$SHOTS/ProgramPreviewClosed.png"
xdotool key Return
wait $pid
echo "program exit code $?"
)"));
  EXPECT_TRUE(output.contains(QStringLiteral("program exit code 0"))) << output.toStdString();
  EXPECT_TRUE(output.endsWith(QStringLiteral("script exit code 0"))) << output.toStdString();
  EXPECT_TRUE(QFile::exists(QStringLiteral(KP_SCREENSHOT_DIR "/ProgramPreview.png")));
}

TEST_F(PreviewProgramTest, TheRestPreviewOpensThePrintDialogOfTheDesktopServer) {
  // The desktop print server shows the dialog on its main thread and answers once it is shown;
  // a second preview takes the open dialog over, and Print (its default button) writes the file
  // that the answer already refers to.
  const QString output =
      RunScript(QString::fromLatin1(kFindDialog) + QStringLiteral(R"sh(
port=%1
"$PROGRAM" printServerDesktop --apiServerPort $port --dataFolder "$DATA" & pid=$!
for i in $(seq 300); do
  curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$port/api/v2/server/test" | grep -q 204 && break
  sleep 0.1
done
preview() {
  timeout 40 curl -s -w '\nstatus %{http_code}\n' -H 'Content-Type: application/json' -d "$1" \
    "http://127.0.0.1:$port/api/v2/labels/preview"
}
echo "first: $(preview "{\"label\": \"$LABEL\", \"printQuantity\": 2}")"
find_dialog 'Print · Shelf · 1 / 2' RestPreview || { kill -9 $pid; exit 3; }
sleep 1
import -window root "$SHOTS/RestPreview.png"
answer=$(preview "{\"label\": \"$LABEL\", \"printQuantity\": 3, \"printer\": \"printToPdf\", \"outputFile\": \"$PWD/rest.pdf\"}")
echo "second: $answer"
find_dialog 'Print · Shelf · 1 / 3' RestPreviewPdf || { kill -9 $pid; exit 3; }
echo "dialogs: $(xdotool search --onlyvisible --name 'Print · Shelf' | wc -l)"
sleep 1
import -window root "$SHOTS/RestPreviewPdf.png"
xdotool key --window $wid Return
for i in $(seq 100); do pdfinfo rest.pdf >/dev/null 2>&1 && break; sleep 0.1; done
ref=$(echo "$answer" | sed -n 's/.*"fileRef": *"\([^"]*\)".*/\1/p')
curl -s -o printed.pdf "http://127.0.0.1:$port/api/v2$ref"
pdfinfo printed.pdf | grep Pages:
kill -TERM $pid
wait $pid
echo "server exit code $?"
)sh")
                                                       .arg(test::FreeLoopbackPort()));
  EXPECT_TRUE(output.contains(QStringLiteral("first: \nstatus 204"))) << output.toStdString();
  EXPECT_TRUE(QRegularExpression(
                  QStringLiteral(
                      R"(second: \{"fileRef": ?"/labels/printed-files/[^"]+\.pdf"\}\s*status 200)"))
                  .match(output)
                  .hasMatch())
      << output.toStdString();
  EXPECT_TRUE(output.contains(QStringLiteral("dialogs: 1\n"))) << output.toStdString();
  EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(Pages:\s+3\n)")).match(output).hasMatch())
      << output.toStdString();
  EXPECT_TRUE(output.contains(QStringLiteral("server exit code 0"))) << output.toStdString();
  EXPECT_TRUE(output.endsWith(QStringLiteral("script exit code 0"))) << output.toStdString();
}

}  // namespace

}  // namespace kp
