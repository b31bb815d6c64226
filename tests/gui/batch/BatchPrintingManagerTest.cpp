// The batch printing check without a window, on a clock of the test's: a watched file by its
// time or its size, a folder with the files it passes over, the delete and rename after a print,
// the shortest polling interval, and files whose writer is not done yet.
#include "BatchPrintingTestFixture.h"

#include "gui/batch/BatchPrintingManager.h"

#include "foundation/Conversions.h"

#include <QRegularExpression>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kp::test {
namespace {

constexpr double kSecond = 1.0 / 86400;

class BatchPrintingManagerTest : public BatchPrintingTest {
 protected:
  void SetMTime(const QString& path, TDateTime when) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(DateTimeToQDateTime(when), QFileDevice::FileModificationTime));
  }
};

TEST_F(BatchPrintingManagerTest, EachCheckTakesWhatTheSettingsWatch) {
  const QString data = drop + QStringLiteral("data.csv");
  const QByteArray first = "Name\r\nAda\r\n";
  TDateTime clock = NowDateTime() + 10 * kSecond;
  int heldFd = -1;
  struct Step {
    std::function<void()> change;  // before the tick
    double seconds;                // the clock moves on by this much, then the tick
    QStringList printed;           // the names the tick printed
  };
  struct Case {
    const char* what;
    TBatchSetUp setUp;
    std::function<void()> prepare;
    std::vector<Step> steps;
    QStringList left;  // the folder's files at the end (a pattern each)
  };
  const auto none = [] {};
  const auto saved = [&] { SetMTime(data, clock - 0.5 * kSecond); };
  const auto withFiles = [&] {
    ASSERT_TRUE(Write(drop + QStringLiteral("a.csv"), first));
    ASSERT_TRUE(Write(drop + QStringLiteral("old.csv_20260101_000000_5.printed"), first));
    ASSERT_TRUE(Write(drop + QStringLiteral("e.csv"), {}));
    ASSERT_TRUE(Write(drop + QStringLiteral("c.txt"), first));
  };
  const QStringList passedOver = {QStringLiteral("c.txt"), QStringLiteral("e.csv"),
                                  QStringLiteral("old.csv_20260101_000000_5.printed")};
  TBatchSetUp byTime{0, 0, 0, 300, false, {}};
  TBatchSetUp bySize{0, 1, 0, 300, false, {}};
  TBatchSetUp folderDelete{1, 0, 0, 300, false, drop};
  TBatchSetUp folderRename{1, 0, 1, 300, false, drop};
  TBatchSetUp shortInterval{0, 0, 0, 100, false, {}};
  const Case cases[] = {
      {"by time: the first check records, each later save prints once",
       byTime,
       [&] { ASSERT_TRUE(Write(data, first)); },
       {{none, 1, {}}, {saved, 1, {"data.csv"}}, {none, 1, {}}, {saved, 1, {"data.csv"}}},
       {"data.csv"}},
      {"by size: growth prints; shrinking, and growing back to the size seen, do not",
       bySize,
       [&] { ASSERT_TRUE(Write(data, first)); },
       {{none, 1, {}},
        {[&] { ASSERT_TRUE(Write(data, "Bob\r\n", true)); }, 1, {"data.csv"}},
        {[&] { ASSERT_TRUE(Write(data, first)); }, 1, {}},
        {[&] { ASSERT_TRUE(Write(data, "Bob\r\n", true)); }, 1, {}},
        {[&] { ASSERT_TRUE(Write(data, "Cy\r\n", true)); }, 1, {"data.csv"}}},
       {"data.csv"}},
      {"a folder: the non-empty file of the extension is printed and deleted",
       folderDelete,
       withFiles,
       {{none, 1, {"a.csv"}}, {none, 1, {}}},
       passedOver},
      {"a folder with renaming: the printed file gets a name that ends in .printed",
       folderRename,
       withFiles,
       {{none, 1, {"a.csv"}}, {none, 1, {}}},
       QStringList{QStringLiteral("a\\.csv_\\d{8}_\\d{6}_\\d{1,3}\\.printed")} + passedOver},
      {"a polling interval below 300 ms acts as 300 ms",
       shortInterval,
       [&] { ASSERT_TRUE(Write(data, first)); },
       {{none, 1, {}}, {saved, 0.2, {}}, {none, 0.15, {"data.csv"}}},
       {"data.csv"}},
      {"a file its writer holds a lock on waits until the writer lets go",
       folderDelete,
       [&] {
         ASSERT_TRUE(Write(drop + QStringLiteral("a.csv"), first));
         heldFd = ::open(qPrintable(drop + QStringLiteral("a.csv")), O_RDWR | O_CLOEXEC);
         ASSERT_EQ(::flock(heldFd, LOCK_EX), 0);
       },
       {{none, 1, {}}, {[&] { ::close(heldFd); }, 1, {"a.csv"}}},
       {}},
      {"a file written to just now waits one polling interval",
       folderDelete,
       [&] {
         ASSERT_TRUE(Write(drop + QStringLiteral("a.csv"), first));
         SetMTime(drop + QStringLiteral("a.csv"), clock + 1 * kSecond);
       },
       {{none, 1, {}}, {none, 0.2, {}}, {none, 0.2, {"a.csv"}}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QDir(drop).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(drop));
    c.prepare();
    std::unique_ptr<TVisualLabel> label = BatchLabel(QStringLiteral("Watch"), data, c.setUp);
    TBatchPrintingManager manager;
    ASSERT_EQ(manager.AddTask(label.get(), *ImportSettingsOf(*label)), QString());
    manager.Now = [&] { return clock; };
    QStringList printed;
    manager.Print = [&](TBatchPrintingTask& task) {
      printed << QFileInfo(task.BatchFile).fileName();
      return QString();
    };
    int n = 0;
    for (const Step& step : c.steps) {
      SCOPED_TRACE(n++);
      step.change();
      clock += step.seconds * kSecond;
      printed.clear();
      manager.Running = true;
      manager.Tick();
      EXPECT_TRUE(manager.Running);
      EXPECT_EQ(printed, step.printed);
    }
    QStringList left = QDir(drop).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(left.size(), c.left.size()) << left.join(u' ').toStdString();
    for (int i = 0; i < left.size(); ++i) {
      // The renamed file sorts first: "a.csv_..." before "c.txt".
      EXPECT_TRUE(QRegularExpression(u'^' + c.left[i] + u'$').match(left[i]).hasMatch())
          << left[i].toStdString() << " against " << c.left[i].toStdString();
    }
  }
}

TEST_F(BatchPrintingManagerTest, LogLinesNameTheLabelOnlyAmongSeveralTasks) {
  std::unique_ptr<TVisualLabel> one = BatchLabel(
      QStringLiteral("One"), drop + QStringLiteral("x.csv"), {1, 0, 0, 300, false, drop});
  TBatchPrintingManager manager;
  ASSERT_EQ(manager.AddTask(one.get(), *ImportSettingsOf(*one)), QString());
  const QRegularExpression stamp(
      QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}  "));
  const QString alone = manager.FormatLogLine(manager.Tasks[0].get(), QStringLiteral("text"));
  EXPECT_TRUE(stamp.match(alone).hasMatch()) << alone.toStdString();
  EXPECT_TRUE(alone.endsWith(QStringLiteral("  text")));
  ASSERT_EQ(manager.AddTask(one.get(), *ImportSettingsOf(*one)), QString());
  const QString among = manager.FormatLogLine(manager.Tasks[0].get(), QStringLiteral("text"));
  EXPECT_TRUE(among.endsWith(QStringLiteral("  Label \"One\":\r\n  text"))) << among.toStdString();
  EXPECT_EQ(manager.WaitingMessage(*manager.Tasks[0]),
            QStringLiteral("Waiting for the file to appear in the \"%1\" folder...").arg(drop));
}

}  // namespace
}  // namespace kp::test
