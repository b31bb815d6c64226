// The real program under Xvfb: "Kestrelpad designer --label <file>" opens the designer docked in
// its main window with the label on the design surface (its pixels show the label's red rectangle
// and dark text); the shipped sample opens without a question under a title that names the
// program once; a damaged label file says why. Screenshots keep each run.
#include "FixtureLabels.h"

#include "foundation/Fonts.h"
#include "support/TestCoreObjects.h"
#include "support/XvfbScript.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kp {
namespace {

// The program run under Xvfb on the test's data folder.
class ProgramDesignerTest : public test::XvfbProgramTest {
 protected:
  // The screenshot file of that name, none there yet.
  static QString Shot(const QString& name) {
    const QString shot = QStringLiteral(KP_SCREENSHOT_DIR) + u'/' + name + QStringLiteral(".png");
    QFile::remove(shot);
    QDir().mkpath(QStringLiteral(KP_SCREENSHOT_DIR));
    return shot;
  }
  // The script with PROGRAM, DATA and CLOSE_WINDOW besides the variables given.
  test::TXvfbRun Run(const char* script, QMap<QString, QString> variables) const {
    variables.insert(QStringLiteral("PROGRAM"), QStringLiteral(KP_PROGRAM));
    variables.insert(QStringLiteral("DATA"), data);
    variables.insert(QStringLiteral("CLOSE_WINDOW"), QStringLiteral(KP_CLOSE_WINDOW));
    return test::RunScriptUnderXvfb(dir.path(), QString::fromUtf8(script), variables);
  }
};

TEST_F(ProgramDesignerTest, DesignerCommandShowsTheLabelOnTheSurface) {
  {
    test::TTestCoreObjects objects;
    objects.Settings();
    SetDefaultFontName(test::kFixtureFont);
    test::WriteFixtureLabel(data + QStringLiteral("Shipping.ktpl"), 100, 40);
  }

  const QString shot = Shot(QStringLiteral("ProgramDesigner"));
  const test::TXvfbRun run = Run(R"(
"$PROGRAM" designer --label "$DATA/Shipping.ktpl" --dataFolder "$DATA" & pid=$!
wid=$(find_window 'Kestrelpad 20.*·')
[ -n "$wid" ] || { echo "no main window"; kill $pid; exit 3; }
sleep 2
import -window root "$SHOT"
close_and_confirm "$wid"
wait $pid
echo "program exit code $?"
)",
                                 {{QStringLiteral("SHOT"), shot}});
  ASSERT_NE(run.exitCode, -1) << "the program did not end";
  const QString& output = run.output;
  EXPECT_TRUE(output.contains(QStringLiteral("program exit code 0"))) << output.toStdString();

  const QImage picture(shot);
  ASSERT_FALSE(picture.isNull()) << output.toStdString();
  int red = 0;
  int dark = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const QColor c = picture.pixelColor(x, y);
      if (c.red() > 200 && c.green() < 60 && c.blue() < 60) ++red;
      if (c.lightness() < 60) ++dark;
    }
  // The rectangle is 20 x 12 mm: hundreds of pixels at any zoom that fits the label.
  EXPECT_GT(red, 400) << "no red rectangle on the surface";
  EXPECT_GT(dark, 50) << "no text";
  QFile log(data + QStringLiteral("Logs/log.log"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QStringLiteral("Main window opened.")));
}

// The real program on the shipped sample: the title names the program once, the sample opens
// without a question, the terminal gets no Qt warning, and the icon font loads (no error in the
// log).
TEST_F(ProgramDesignerTest, TheSampleOpensQuietlyUnderItsTitle) {
  const QString shot = Shot(QStringLiteral("ProgramDesignerSample"));
  const QString errors = dir.path() + QStringLiteral("/stderr.txt");
  const test::TXvfbRun run =
      Run(R"sh(
"$PROGRAM" designer --label "$SAMPLE" --dataFolder "$DATA" 2>"$ERRORS" & pid=$!
wid=$(find_window 'Kestrelpad 20.*·')
[ -n "$wid" ] || { echo "no main window"; kill $pid; exit 3; }
sleep 3
echo "title: $(xdotool getwindowname "$wid")"
# A question would be another visible window of the program.
echo "other windows: $(xdotool search --onlyvisible --name 'Kestrelpad' | grep -vxF "$wid" | wc -l)"
import -window root "$SHOT"
close_and_confirm "$wid"
wait $pid
echo "program exit code $?"
)sh",
          {{QStringLiteral("SAMPLE"), QStringLiteral(KP_SAMPLES_DIR "/sample.ktpl")},
           {QStringLiteral("ERRORS"), errors},
           {QStringLiteral("SHOT"), shot}});
  ASSERT_NE(run.exitCode, -1) << "the program did not end";
  const QString& output = run.output;
  EXPECT_TRUE(output.contains(QStringLiteral("program exit code 0"))) << output.toStdString();
  const qsizetype title = output.indexOf(QStringLiteral("title: Kestrelpad 20"));
  ASSERT_GE(title, 0) << output.toStdString();
  EXPECT_EQ(
      output.mid(title, output.indexOf(u'\n', title) - title).count(QStringLiteral("Kestrelpad")),
      1)
      << output.toStdString();
  EXPECT_TRUE(output.contains(QStringLiteral("other windows: 0"))) << output.toStdString();
  QFile terminal(errors);
  ASSERT_TRUE(terminal.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromLocal8Bit(terminal.readAll()), QString());
  const QString logged = Log();
  EXPECT_FALSE(logged.contains(QStringLiteral("FontAwesome"))) << logged.toStdString();
  EXPECT_FALSE(QImage(shot).isNull());
}

// The real program asked to open a damaged label file: an error message with the reader's
// reason, no tab, and the file stays out of the recent labels.
TEST_F(ProgramDesignerTest, ADamagedLabelFileSaysWhy) {
  const QString damaged = dir.path() + QStringLiteral("/Damaged.ktpl");
  QFile file(damaged);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("{\"Kestrelpad\": \"Label\", \"designs\": [");
  file.close();
  const QString shot = Shot(QStringLiteral("ProgramDesignerDamagedLabel"));
  const test::TXvfbRun run =
      Run(R"sh(
"$PROGRAM" designer --label "$DAMAGED" --dataFolder "$DATA" & pid=$!
wid=$(find_window 'Kestrelpad 20.*·')
[ -n "$wid" ] || { echo "no main window"; kill $pid; exit 3; }
q=""
for i in $(seq 1 100); do
  q=$(xdotool search --onlyvisible --name '^Kestrelpad$' 2>/dev/null | grep -vxF "$wid" | head -1)
  [ -n "$q" ] && break
  sleep 0.2
done
echo "message window: ${q:-none}"
sleep 1
import -window root "$SHOT"
[ -z "$q" ] || xdotool key Return
sleep 1
close_and_confirm "$wid"
wait $pid
echo "program exit code $?"
)sh",
          {{QStringLiteral("DAMAGED"), damaged}, {QStringLiteral("SHOT"), shot}});
  ASSERT_NE(run.exitCode, -1) << "the program did not end";
  const QString& output = run.output;
  EXPECT_FALSE(output.contains(QStringLiteral("message window: none"))) << output.toStdString();
  EXPECT_TRUE(output.contains(QStringLiteral("program exit code 0"))) << output.toStdString();
  const QString logged = Log();
  EXPECT_TRUE(logged.contains(QStringLiteral("The label \"") + damaged +
                              QStringLiteral("\" could not be read. Error reading file. Error "
                                             "parsing JSON: line 1")))
      << logged.toStdString();
  EXPECT_FALSE(logged.contains(QStringLiteral("Label file not found")));
  // Nothing the program wrote at its end names the damaged file as a label to open again.
  for (const QString& name : QDir(data + QStringLiteral("User settings"))
                                 .entryList({QStringLiteral("*.json")}, QDir::Files)) {
    QFile settings(data + QStringLiteral("User settings/") + name);
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_FALSE(settings.readAll().contains("Damaged")) << name.toStdString();
  }
  EXPECT_FALSE(QImage(shot).isNull());
}

}  // namespace
}  // namespace kp
