// The real program under Xvfb: "Kestrelpad batch --label <label>" opens the batch printing window
// started at once on the label's watched folder; a file dropped there is printed (the PDF file
// is named in the save dialog) and renamed to its ".printed" name.
#include "BatchPrintingTestFixture.h"

#include "support/XvfbScript.h"

#include <QImage>

namespace kp {
namespace {

using ProgramBatchPrintingTest = test::XvfbProgramTest;

// Writes the label with the batch printing tests' own core objects.
class BatchLabelWriter : public test::BatchPrintingTest {
 public:
  void TestBody() override {}
  QString Write(const QString& path, const QString& folder) {
    SetUp();
    std::unique_ptr<TVisualLabel> label =
        BatchLabel(QStringLiteral("Orders"), folder + QStringLiteral("/template.csv"),
                   {1, 0, 1, 300, false, folder});
    label->SetIsNew(false);
    const QString error = label->SaveToLocation(path);
    TearDown();
    return error;
  }
};

TEST_F(ProgramBatchPrintingTest, TheBatchCommandPrintsADroppedFileAndRenamesIt) {
  if (!test::MissingTool({"pdftotext"}).isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
  const QString label = dir.path() + QStringLiteral("/orders.ktpl");
  const QString drop = dir.path() + QStringLiteral("/drop");
  ASSERT_TRUE(QDir().mkpath(drop));
  {
    BatchLabelWriter writer;
    ASSERT_EQ(writer.Write(label, drop), QString());
  }
  const QString pdf = dir.path() + QStringLiteral("/orders.pdf");
  const QString shots =
      QStringLiteral(KP_SCREENSHOT_DIR) + QStringLiteral("/ProgramBatchPrinting-");
  QDir().mkpath(QStringLiteral(KP_SCREENSHOT_DIR));
  for (const char* name : {"1-Waiting.png", "2-Printed.png"})
    QFile::remove(shots + QString::fromLatin1(name));
  const test::TXvfbRun run =
      test::RunScriptUnderXvfb(dir.path(), QString::fromUtf8(R"(
"$PROGRAM" batch --label "$LABEL" --dataFolder "$DATA" & pid=$!
w=$(find_window 'Batch printing')
[ -n "$w" ] || { echo "no batch window"; import -window root "${SHOTS}fail.png"; kill $pid; exit 3; }
sleep 1
import -window root "${SHOTS}1-Waiting.png"
printf 'Name\r\nGrace Kestrel\r\n' > "$DROP/order.part" && mv "$DROP/order.part" "$DROP/order.csv"
s=$(find_window 'Save labels as')
[ -n "$s" ] || { echo "no save dialog"; import -window root "${SHOTS}fail.png"; kill $pid; exit 4; }
sleep 1
xdotool type --delay 20 "$PDF"
xdotool key Return
for i in $(seq 1 60); do [ -s "$PDF" ] && break; sleep 0.5; done
sleep 1.5
import -window root "${SHOTS}2-Printed.png"
xdotool windowactivate --sync "$w" 2>/dev/null; xdotool windowfocus --sync "$w"
xdotool key Escape
for i in $(seq 1 20); do kill -0 $pid 2>/dev/null || break; sleep 0.5; done
kill -0 $pid 2>/dev/null && { import -window root "${SHOTS}fail.png"; kill $pid; }
wait $pid
echo "run exit code $?"
)"),
                               {{QStringLiteral("PROGRAM"), QStringLiteral(KP_PROGRAM)},
                                {QStringLiteral("DATA"), data},
                                {QStringLiteral("LABEL"), label},
                                {QStringLiteral("DROP"), drop},
                                {QStringLiteral("PDF"), pdf},
                                {QStringLiteral("SHOTS"), shots}});
  ASSERT_NE(run.exitCode, -1) << run.output.toStdString();
  EXPECT_TRUE(run.output.contains(QStringLiteral("run exit code 0"))) << run.output.toStdString();
  const QString text = test::PdfText(pdf);
  EXPECT_TRUE(text.contains(QStringLiteral("Grace Kestrel"))) << text.toStdString();
  EXPECT_FALSE(QFile::exists(drop + QStringLiteral("/order.csv")));
  EXPECT_EQ(QDir(drop).entryList({QStringLiteral("order.csv_*.printed")}, QDir::Files).size(), 1)
      << QDir(drop).entryList(QDir::Files).join(u' ').toStdString();
  for (const char* name : {"1-Waiting.png", "2-Printed.png"})
    EXPECT_FALSE(QImage(shots + QString::fromLatin1(name)).isNull()) << name;
}

}  // namespace
}  // namespace kp
