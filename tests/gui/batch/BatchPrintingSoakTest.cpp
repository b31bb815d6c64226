// Batch printing of a folder that four writers fill at once, each file written slowly in pieces:
// under a whole-file lock, under a record lock, beside the folder's mask and renamed in, and
// without any lock. Every file is printed exactly once and whole, and then deleted.
#include "BatchPrintingTestFixture.h"

#include "gui/batch/BatchPrintingManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <iostream>
#include <thread>

namespace kp::test {
namespace {

constexpr int kFiles = 200;
constexpr int kWriters = 4;
constexpr int kPieces = 3;
constexpr int kPauseMs = 30;

QString NameOf(int i) { return QStringLiteral("soak-%1 Kestrel").arg(i, 4, 10, QLatin1Char('0')); }

enum TWriter { wFlock, wRecordLock, wRename, wUnlocked };

// Creates the file (beside, for the rename) and writes it in pieces, kPauseMs apart, holding
// the writer's lock from the creation on.
bool WriteSlowly(const QString& path, const QByteArray& bytes, TWriter kind) {
  const QString target = kind == wRename ? path + QStringLiteral(".part") : path;
  const int fd = ::open(qPrintable(target), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = true;
  if (kind == wFlock) ok = ::flock(fd, LOCK_EX) == 0;
  if (kind == wRecordLock) {
    // An open-file-description lock: the reader's look through its own descriptor sees it also
    // from within the same process.
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    ok = ::fcntl(fd, F_OFD_SETLKW, &range) == 0;
  }
  const qsizetype step = (bytes.size() + kPieces - 1) / kPieces;
  for (qsizetype at = 0; ok && at < bytes.size(); at += step) {
    const QByteArray piece = bytes.mid(at, step);
    ok = ::write(fd, piece.constData(), static_cast<size_t>(piece.size())) == piece.size();
    if (at + step < bytes.size()) QThread::msleep(kPauseMs);
  }
  ok = ::close(fd) == 0 && ok;
  if (ok && kind == wRename) ok = ::rename(qPrintable(target), qPrintable(path)) == 0;
  return ok;
}

TEST_F(BatchPrintingTest, SoakFourWritersFillingTheFolderPrintEachFileOnceAndWhole) {
  std::unique_ptr<TVisualLabel> label = BatchLabel(
      QStringLiteral("Soak"), drop + QStringLiteral("template.csv"), {1, 0, 0, 300, false, drop});
  TBatchPrintingManager manager;
  ASSERT_EQ(manager.AddTask(label.get(), *ImportSettingsOf(*label)), QString());
  for (int i = 0; i < kFiles; ++i)
    ui->FilesToSave.push_back(out + QStringLiteral("p%1.pdf").arg(i, 4, 10, QLatin1Char('0')));
  QHash<QString, int> prints;
  manager.Print = [&](TBatchPrintingTask& task) {
    ++prints[QFileInfo(task.BatchFile).fileName()];
    return manager.PrintTask(task);
  };

  QElapsedTimer timer;
  timer.start();
  std::atomic<int> failed{0};
  std::atomic<int> writersDone{0};
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w)
    writers.emplace_back([&, w] {
      for (int i = w; i < kFiles; i += kWriters) {
        const QString path = drop + QStringLiteral("soak-%1.csv").arg(i, 4, 10, QLatin1Char('0'));
        if (!WriteSlowly(path, Records({NameOf(i)}), static_cast<TWriter>(w))) ++failed;
      }
      ++writersDone;
    });
  manager.Running = true;
  const auto left = [&] { return QDir(drop).entryList({QStringLiteral("*.csv")}, QDir::Files); };
  while (timer.elapsed() < 50000 && (writersDone < kWriters || !left().isEmpty())) {
    manager.Tick();
    if (!manager.Running) break;
    QCoreApplication::processEvents();
    QThread::msleep(5);
  }
  for (std::thread& t : writers) t.join();
  const qint64 elapsed = timer.elapsed();
  ASSERT_EQ(failed, 0);
  EXPECT_TRUE(manager.Running) << ui->Texts.join(u'|').toStdString();
  EXPECT_TRUE(ui->Texts.isEmpty()) << ui->Texts.join(u'|').toStdString();
  EXPECT_EQ(left(), QStringList()) << "files left after " << elapsed << " ms";
  EXPECT_EQ(QDir(drop).entryList(QDir::Files), QStringList());

  EXPECT_EQ(prints.size(), kFiles);
  for (auto it = prints.cbegin(); it != prints.cend(); ++it)
    EXPECT_EQ(it.value(), 1) << it.key().toStdString();
  // Each PDF holds one whole name: no file was read before its writer was done.
  QHash<QString, int> printedNames;
  const QStringList pdfs = QDir(out).entryList({QStringLiteral("*.pdf")}, QDir::Files);
  EXPECT_EQ(pdfs.size(), kFiles);
  for (const QString& pdf : pdfs) printedNames[PdfText(out + pdf).trimmed()] += 1;
  for (int i = 0; i < kFiles; ++i)
    EXPECT_EQ(printedNames.value(NameOf(i)), 1) << NameOf(i).toStdString();
  std::cout << "[ soak     ] " << kFiles << " files printed in " << elapsed << " ms\n";
}

}  // namespace
}  // namespace kp::test
