// The program's runTask command, run as a process of its own: a script task that prints the
// sample label to a PDF, a task that ends the program, and a task that fails.
#include "ProgramTestFixture.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace kp {

namespace {

using test::TRun;

class ProgramTaskTest : public test::ProgramRunTest {
 protected:
  // A task file of the data folder's tasks folder: a JavaScript task with the script.
  void WriteTask(const QString& name, const QString& script, int actionAtEnd = 0) {
    ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("Catalogs/Tasks")));
    QFile file(data + QStringLiteral("Catalogs/Tasks/") + name + QStringLiteral(".json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QJsonObject task;
    task[QStringLiteral("version")] = QStringLiteral("2650");
    task[QStringLiteral("type")] = QStringLiteral("script");
    task[QStringLiteral("script")] = QString(QStringLiteral("#javascript#\n") + script);
    task[QStringLiteral("actionAtEnd")] = actionAtEnd;
    file.write(QJsonDocument(task).toJson());
  }

  TRun RunTask(const QString& task) {
    return RunProgram({QStringLiteral("runTask"), QStringLiteral("--task"), task,
                       QStringLiteral("--dataFolder"), data},
                      RunEnvironment());
  }
};

TEST_F(ProgramTaskTest, ATaskPrintsHeadlessAndEndsWithZero) {
  AcceptAgreement();
  const QString pdf = dir.path() + QStringLiteral("/task.pdf");
  WriteTask(
      QStringLiteral("Print labels"),
      QStringLiteral("const ext = require('kestrelpad_ext');\n"
                     "const list = new ext.ListOfRecords;\n"
                     "list.setFieldValue(list.add(), 'Name', 'Ada Lovelace');\n"
                     "list.setFieldValue(list.add(), 'Name', 'Grace Hopper');\n"
                     "kestrelpad.printLabels(list, '%1', 'printToPdf', '%2', false, false);\n")
          .arg(QStringLiteral(KP_SAMPLES_DIR "/sample.ktpl"), pdf));
  // The name alone is found in the tasks folder.
  const TRun run = RunTask(QStringLiteral("Print labels"));
  ASSERT_EQ(run.exitCode, 0) << run;
  const QStringList pages = PdfPageTexts(pdf);
  ASSERT_EQ(pages.size(), 2);
  EXPECT_TRUE(pages[0].contains(QLatin1String("Ada Lovelace"))) << pages[0].toStdString();
  EXPECT_TRUE(pages[1].contains(QLatin1String("Grace Hopper"))) << pages[1].toStdString();
  QFile log(data + QStringLiteral("Logs/log.log"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(log.readAll());
  EXPECT_TRUE(text.contains(QStringLiteral("Performing task \"") + data +
                            QStringLiteral("Catalogs/Tasks/Print labels.json\" is complete.")))
      << text.toStdString();

  // A task that ends the program is a success too.
  WriteTask(QStringLiteral("Exit"), QStringLiteral("kestrelpad.write('x');"), 1);
  EXPECT_EQ(RunTask(QStringLiteral("Exit")).exitCode, 0);
}

TEST_F(ProgramTaskTest, AFailingOrMissingTaskEndsWithItsError) {
  AcceptAgreement();
  WriteTask(QStringLiteral("Fails"), QStringLiteral("throw new Error('no printer here');"));
  const TRun failed = RunTask(QStringLiteral("Fails"));
  EXPECT_NE(failed.exitCode, 0);
  EXPECT_TRUE(failed.err.contains(QLatin1String("no printer here"))) << failed;
  const TRun missing = RunTask(QStringLiteral("Nothing"));
  EXPECT_NE(missing.exitCode, 0);
  EXPECT_TRUE(missing.err.contains(QLatin1String("Task \"Nothing\" does not exist."))) << missing;
}

}  // namespace

}  // namespace kp
