// The program run from the command line as a process of its own, on a data folder and a runtime
// folder of the test, and the texts of the PDF pages it prints.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <poppler-qt6.h>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace kp::test {

// How a run ended: its exit code (-1 when it did not end in time, -2 when it crashed) and what
// it wrote.
struct TRun {
  int exitCode = -1;
  QString out;
  QString err;
};

inline std::ostream& operator<<(std::ostream& os, const TRun& run) {
  return os << "exit " << run.exitCode << "; stderr: " << run.err.toStdString();
}

class ProgramRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    data = dir.path() + QStringLiteral("/data/");
    runtime = dir.path() + QStringLiteral("/run");
    ASSERT_TRUE(QDir().mkpath(data));
    ASSERT_TRUE(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }

  // A data folder whose agreement is accepted, as the run script leaves it.
  void AcceptAgreement() {
    QFile config(data + QStringLiteral("config.json"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(R"({"iAgreeToTheEULA": true})");
  }

  // This process's environment without a display, with the runtime folder and an XDG data
  // folder of the test.
  QProcessEnvironment RunEnvironment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.path() + QStringLiteral("/xdg"));
    return env;
  }

  // Runs the program in the test's folder; killed after two minutes.
  TRun RunProgram(const QStringList& arguments, const QProcessEnvironment& env) const {
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(dir.path());
    process.start(QStringLiteral(KP_PROGRAM), arguments);
    TRun run;
    if (!process.waitForFinished(120000)) {
      process.kill();
      process.waitForFinished();
      return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
  }

  // The text of each page, white space simplified; none when the file is no PDF.
  static QStringList PdfPageTexts(const QString& file) {
    QStringList texts;
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::load(file);
    if (!document) return texts;
    for (int i = 0; i < document->numPages(); ++i)
      texts << document->page(i)->text(QRectF()).simplified();
    return texts;
  }

  QTemporaryDir dir;
  QString data;
  QString runtime;
};

}  // namespace kp::test
