// The real program under Xvfb: `Kestrelpad preview --label <file>` and the desktop print
// server's "/labels/preview" open the print dialog on the label's pages, which screenshots keep.
#include "print/OutputTestSupport.h"
#include "support/HttpKit.h"
#include "support/XvfbScript.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

// Presses Return in the window through the keyboard, press and release alike. `xdotool key
// --window W` sends each of the two through the keyboard only while W has the focus, else as an
// event to W: a Return that opens a window moves the focus before its release, which then goes
// as an event, so the keyboard keeps Return down and repeats it into the new window.
const char* const kPressReturn = R"(
press_return() {
  xdotool windowfocus --sync "$1"
  xdotool key Return
}
)";

// Waits up to 20 s for the program to end by itself; "program exit code N", or a picture and
// "program still running" (then it is killed).
const char* const kAwaitExit = R"(
await_exit() {
  for i in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.2; done
  if kill -0 $pid 2>/dev/null; then
    echo "program still running"
    import -window root "$SHOTS/$1StillRunning.png"
    kill -9 $pid
  fi
  wait $pid
  echo "program exit code $?"
}
)";

TEST_F(PreviewProgramTest, PreviewCommandOpensThePrintDialog) {
  // The dialog's caption ends with the page counter; closing it ends the preview without a word:
  // closing is no cancelled operation to report.
  const QString output = RunScript(QString::fromLatin1(kFindDialog) +
                                   QString::fromLatin1(kAwaitExit) + QStringLiteral(R"(
"$PROGRAM" preview --label "$LABEL" --printQuantity 3 --dataFolder "$DATA" & pid=$!
find_dialog 'Print · Shelf · 1 / 3' ProgramPreview || { kill -9 $pid; exit 3; }
sleep 1
import -window root "$SHOTS/ProgramPreview.png"
python3 "$CLOSE_WINDOW" "$wid"
await_exit ProgramPreviewClosed
grep -ci "cancel" "$DATA/Logs/log.log" | sed 's/^/cancel lines in the log: /'
)"));
  EXPECT_TRUE(output.contains(QStringLiteral("program exit code 0"))) << output.toStdString();
  EXPECT_FALSE(output.contains(QStringLiteral("still running"))) << output.toStdString();
  EXPECT_FALSE(output.contains(QStringLiteral("Operation canceled"))) << output.toStdString();
  EXPECT_TRUE(output.contains(QStringLiteral("cancel lines in the log: 0")))
      << output.toStdString();
  EXPECT_TRUE(output.endsWith(QStringLiteral("script exit code 0"))) << output.toStdString();
  EXPECT_TRUE(QFile::exists(QStringLiteral(KP_SCREENSHOT_DIR "/ProgramPreview.png")));
}

TEST_F(PreviewProgramTest, EveryOutputOfThePreviewsPrintDialogAsksForItsFileAndNamesIt) {
  // A built-in printer without an output file: Print asks for the file in the save dialog, as in
  // the designer, writes it and names it in a message (Return closes it); then the preview ends.
  struct Case {
    const char* printer;
    const char* file;
    const char* shot;
  };
  const Case cases[] = {{"printToPdf", "typed.pdf", "ProgramPreviewPdf"},
                        {"printToExcel", "typed.xlsx", "ProgramPreviewExcel"},
                        {"printToImages", "typed.png", "ProgramPreviewImages"}};
  for (const Case& c : cases) {
    const QString file = dir.path() + u'/' + QString::fromLatin1(c.file);
    const QString output =
        RunScript(QString::fromLatin1(kFindDialog) + QString::fromLatin1(kPressReturn) +
                  QString::fromLatin1(kAwaitExit) +
                  QStringLiteral(R"sh(
"$PROGRAM" preview --label "$LABEL" --printQuantity 1 --printer %1 --dataFolder "$DATA" & pid=$!
find_dialog 'Print · Shelf · 1 / 1' %3 || { kill -9 $pid; exit 3; }
sleep 1
press_return "$wid"
sleep 2
import -window root "$SHOTS/%3Save.png"
xdotool type "%2"
xdotool key Return
message=$(find_window '^Kestrelpad$') && echo "message shown"
sleep 1
import -window root "$SHOTS/%3Written.png"
xdotool key Return
await_exit %3
)sh")
                      .arg(QString::fromLatin1(c.printer), file, QString::fromLatin1(c.shot)));
    EXPECT_TRUE(output.contains(QStringLiteral("message shown"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("program exit code 0"))) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("enableUI"))) << output.toStdString();
    EXPECT_TRUE(QFileInfo(file).size() > 0) << c.printer << "\n" << output.toStdString();
  }
}

TEST_F(PreviewProgramTest, PrintWithoutAPrinterSaysToChooseOneInTheDialog) {
  // No printer at all (no print server): the printer field is empty, its arrow opens the list
  // and no question, Print says to choose a printer and the dialog stays; closing it ends the
  // preview well.
  const QString output =
      RunScript(QString::fromLatin1(kFindDialog) + QString::fromLatin1(kPressReturn) +
                QString::fromLatin1(kAwaitExit) + QStringLiteral(R"sh(
export CUPS_SERVER="$PWD/no-print-server.sock"
unset LPDEST PRINTER
"$PROGRAM" preview --label "$LABEL" --printQuantity 2 --dataFolder "$DATA" & pid=$!
find_dialog 'Print · Shelf · 1 / 2' ProgramPreviewNoPrinter || { kill -9 $pid; exit 3; }
sleep 1
eval $(xdotool getwindowgeometry --shell $wid)
xdotool mousemove $((X + 1054)) $((Y + 154)) click 1
sleep 1
import -window root "$SHOTS/ProgramPreviewPrinterList.png"
echo "questions: $(xdotool search --onlyvisible --name '^Kestrelpad$' | wc -l)"
xdotool key Escape
sleep 0.5
press_return "$wid"
message=$(find_window '^Kestrelpad$') && echo "message shown"
sleep 1
import -window root "$SHOTS/ProgramPreviewNoPrinter.png"
xdotool key Return
for i in $(seq 100); do
  xdotool search --onlyvisible --name '^Kestrelpad$' | grep -qxF "${message:-none}" || break
  sleep 0.1
done
echo "dialogs: $(xdotool search --onlyvisible --name 'Print · Shelf' | wc -l)"
python3 "$CLOSE_WINDOW" "$wid"
await_exit ProgramPreviewNoPrinter
)sh"));
  EXPECT_TRUE(output.contains(QStringLiteral("questions: 0"))) << output.toStdString();
  EXPECT_TRUE(output.contains(QStringLiteral("message shown"))) << output.toStdString();
  EXPECT_TRUE(output.contains(QStringLiteral("dialogs: 1"))) << output.toStdString();
  EXPECT_TRUE(output.contains(QStringLiteral("program exit code 0"))) << output.toStdString();
  EXPECT_FALSE(output.contains(QStringLiteral("opening the preview"))) << output.toStdString();
  EXPECT_TRUE(output.endsWith(QStringLiteral("script exit code 0"))) << output.toStdString();
}

TEST_F(PreviewProgramTest, TheRestPreviewOpensThePrintDialogOfTheDesktopServer) {
  // The desktop print server shows the dialog on its main thread and answers once it is shown;
  // a second preview takes the open dialog over, and Print (its default button) writes the file
  // that the answer already refers to.
  const QString output =
      RunScript(QString::fromLatin1(kFindDialog) + QString::fromLatin1(kPressReturn) +
                QStringLiteral(R"sh(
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
press_return "$wid"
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
