// The print server's file trigger, run in the real program in the foreground on a folder of the
// test: a dropped request prints and is gone (or stays when its print fails), a file still held
// by its writer's lock is printed once when it is complete, files present at the start wait for
// a change, and a soak of 1,000 files from four writers, also across a kill -9 and restart.
#include "PrintServerTestFixture.h"

#include "printserver/triggers/FileTriggerDaemon.h"
#include "support/HttpKit.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <iostream>
#include <thread>
#include <vector>

namespace kp::file_trigger_test {

const QString kLabel = QStringLiteral(KP_SAMPLES_DIR "/sample.ktpl");

// A print request of the sample label to the PDF file outputFile.
QByteArray RequestFor(const QString& outputFile, const QString& label = kLabel) {
  return R"({"label": ")" + label.toUtf8() +
         R"(", "printer": "printToPdf", "printData": )"
         R"({"source": "ready", "data": [{"Name": "Ada"}]}, "outputFile": ")" +
         outputFile.toUtf8() + R"("})";
}

bool WriteAll(int fd, const QByteArray& bytes) {
  for (qsizetype done = 0; done < bytes.size();) {
    const ssize_t n =
        ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
    if (n <= 0) return false;
    done += n;
  }
  return true;
}

// Writes the file as a drop of its own: beside it under a name the mask does not match, then
// renamed into place.
bool DropByRename(const QString& path, const QByteArray& bytes) {
  const QString temporary = path + QStringLiteral(".part");
  QFile file(temporary);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return false;
  file.close();
  return ::rename(qPrintable(temporary), qPrintable(path)) == 0;
}

enum TWriterLock { wlFlock, wlFcntl };

// Creates the file and holds the lock of the kind while writing it in pieces, pauseMs apart.
bool WriteUnderLock(const QString& path, const QByteArray& bytes, TWriterLock kind, int pieces,
                    int pauseMs) {
  const int fd = ::open(qPrintable(path), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = true;
  if (kind == wlFlock) {
    ok = ::flock(fd, LOCK_EX) == 0;
  } else {
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    ok = ::fcntl(fd, F_SETLKW, &range) == 0;
  }
  const qsizetype step = (bytes.size() + pieces - 1) / pieces;
  for (qsizetype at = 0; ok && at < bytes.size(); at += step) {
    ok = WriteAll(fd, bytes.mid(at, step));
    if (pauseMs > 0 && at + step < bytes.size())
      QThread::msleep(static_cast<unsigned long>(pauseMs));
  }
  return ::close(fd) == 0 && ok;
}

// Waits until the condition holds, at most timeoutMs; whether it holds.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > timeoutMs) return false;
    QThread::msleep(20);
  }
  return true;
}

QStringList FilesIn(const QString& folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

struct TFileTriggerSettings {
  int pollingInterval = 0;
  bool deleteFile = true;
  bool emptyFile = false;
  bool ignoreEmpty = true;
  bool logInputData = false;
};

class FileTriggerTest : public test::PrintServerRunTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(PrintServerRunTest::SetUp());
    drop = dir.path() + QStringLiteral("/drop/");
    out = dir.path() + QStringLiteral("/out/");
    temp = dir.path() + QStringLiteral("/tmp/");
    for (const QString& folder : {drop, out, temp}) ASSERT_TRUE(QDir().mkpath(folder));
  }

  void WriteConfig(const TFileTriggerSettings& s = {}) {
    WriteDataFile(QStringLiteral("config.json"), ServerConfig());
    WriteDataFile(
        QStringLiteral("printserver_config.json"),
        TriggersConfig(
            QStringLiteral(
                R"({"name": "Drop", "enabled": true, )"
                R"("type": "file", "printDataSource": "ready", "path": "%1*.json", )"
                R"("pollingInterval": %2, "deleteFile": %3, "emptyFile": %4, "ignoreEmpty": %5, )"
                R"("logInputData": %6, "accessType": "openExclusively"})")
                .arg(drop)
                .arg(s.pollingInterval)
                .arg(s.deleteFile ? "true" : "false", s.emptyFile ? "true" : "false",
                     s.ignoreEmpty ? "true" : "false", s.logInputData ? "true" : "false")));
  }

  // Starts the program and waits until its control interface answers.
  void Start() {
    token.clear();
    QFile::remove(data + QStringLiteral("printserver_control.token"));
    // The backups of request files go here, where the test can see that none is left.
    QProcessEnvironment extra;
    extra.insert(QStringLiteral("TMPDIR"), temp);
    ASSERT_NO_FATAL_FAILURE(PrintServerRunTest::Start(extra, QIODevice::Append));
    ASSERT_NO_FATAL_FAILURE(
        WaitForToken([this] { return Control("/test").startsWith("HTTP/1.1 204"); }));
    ASSERT_TRUE(
        WaitUntil([this] { return Trigger().value(QStringLiteral("working")).toBool(); }, 10000))
        << Output().toStdString();
  }

  QByteArray Control(const QByteArray& target) const {
    return test::LoopbackExchange(
        controlPort, "GET " + target + " HTTP/1.1\r\nX-Control-Token: " + token + "\r\n\r\n",
        30000);
  }
  static QJsonObject Body(const QByteArray& answer) {
    return QJsonDocument::fromJson(answer.mid(answer.indexOf("\r\n\r\n") + 4)).object();
  }
  // The trigger's entry of /triggers.
  QJsonObject Trigger() const {
    return Body(Control("/triggers")).value(QStringLiteral("triggers")).toArray().at(0).toObject();
  }
  int EventCount() const { return Trigger().value(QStringLiteral("eventCount")).toInt(-1); }
  int ErrorCount() const { return Trigger().value(QStringLiteral("errorCount")).toInt(-1); }
  // The descriptions of the trigger's rows in /log.
  QStringList LogDescriptions() const {
    QStringList texts;
    for (const QJsonValue row :
         Body(Control("/log?triggerName=Drop")).value(QStringLiteral("Log")).toArray())
      texts << row[QStringLiteral("Description")].toString();
    return texts;
  }
  static QString Started(const QString& file) {
    return QStringLiteral("Started printing. File: \"%1\".").arg(file);
  }
  // How often the print history names each output file (as the printer of its job).
  QHash<QString, int> HistoryCounts() const {
    QHash<QString, int> counts;
    for (const QString& text :
         Texts(History(), QStringLiteral("SELECT PrintJobs_PrinterName FROM PrintJobs"))) {
      const qsizetype open = text.indexOf(u'"');
      const qsizetype close = text.indexOf(u'"', open + 1);
      if (open >= 0 && close > open) ++counts[text.mid(open + 1, close - open - 1)];
    }
    return counts;
  }

  QString drop, out, temp;
};

TEST(FilesModificationTimeListTest, ModifiedOrNewFollowsTheOneSecondRule) {
  constexpr TDateTime kSecond = 1.0 / 86400;
  constexpr TDateTime kKnown = 45000.5;
  TFilesModificationTimeList list;
  list.Add(QStringLiteral("/d/a.json"), kKnown, 10);
  list.Add(QStringLiteral("/d/empty.json"), kKnown, 0);
  TFileModificationTimeInfo busy;
  busy.Path = QStringLiteral("/d/busy.json");
  busy.ModificationDateTime = kKnown;
  busy.Size = 10;
  busy.WasBusy = true;
  list.Put(busy);
  struct Case {
    const char* path;
    TDateTime time;
    qint64 size;
    bool checkFileSize;
    bool expected;
  };
  const Case cases[] = {
      {"/d/a.json", kKnown, 10, false, false},
      {"/d/a.json", kKnown + 0.9 * kSecond, 10, false, false},  // rewritten within the second
      {"/d/a.json", kKnown + 1.5 * kSecond, 10, false, true},
      {"/d/a.json", kKnown - 1.5 * kSecond, 10, false, true},
      {"/d/a.json", kKnown, 11, false, false},
      {"/d/a.json", kKnown, 11, true, true},
      {"/d/A.json", kKnown, 10, false, true},  // paths compare exactly
      {"/d/b.json", kKnown, 10, false, true},
      // Seen empty before its writer wrote: content makes it modified even without the size
      // check and within the second.
      {"/d/empty.json", kKnown, 0, false, false},
      {"/d/empty.json", kKnown + 0.5 * kSecond, 5, false, true},
      // Busy when last tried: unchanged it stays known, any change of time or size counts.
      {"/d/busy.json", kKnown, 10, false, false},
      {"/d/busy.json", kKnown + 0.1 * kSecond, 10, false, true},
      {"/d/busy.json", kKnown, 11, false, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(
        list.IsFileModifiedOrNew(QString::fromLatin1(c.path), c.time, c.size, c.checkFileSize),
        c.expected)
        << c.path << " " << c.size;
  // Add keeps the size of a listed entry and sets its time.
  list.Add(QStringLiteral("/d/a.json"), kKnown + 5 * kSecond, 99);
  EXPECT_EQ(list.Find(QStringLiteral("/d/a.json"))->Size, 10);
  EXPECT_FALSE(
      list.IsFileModifiedOrNew(QStringLiteral("/d/a.json"), kKnown + 5 * kSecond, 10, true));
}

// The folder is empty at the start: a mask that matches nothing leaves the trigger watching.
class DroppedFileTest : public FileTriggerTest, public ::testing::WithParamInterface<int> {};

TEST_P(DroppedFileTest, ADroppedRequestPrintsToPdfAndIsGone) {
  WriteConfig({.pollingInterval = GetParam()});
  ASSERT_NO_FATAL_FAILURE(Start());
  const QString request = drop + QStringLiteral("one.json");
  const QString pdf = out + QStringLiteral("one.pdf");
  ASSERT_TRUE(DropByRename(request, RequestFor(pdf)));
  ASSERT_TRUE(WaitUntil([&] { return EventCount() == 1 && !QFile::exists(request); }, 20000))
      << Output().toStdString();
  EXPECT_TRUE(QFile::exists(pdf));
  EXPECT_EQ(ErrorCount(), 0);
  const QStringList rows = LogDescriptions();
  EXPECT_EQ(rows.filter(Started(request)).size(), 1) << rows.join(u'\n').toStdString();
  // The backup goes right after the execution is counted.
  EXPECT_TRUE(WaitUntil([&] { return FilesIn(temp).isEmpty(); }, 5000))
      << "a backup file was left behind" << FilesIn(temp).join(u' ').toStdString();
  EXPECT_EQ(Stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(NotificationAndPolling, DroppedFileTest, ::testing::Values(0, 200));

// A request that does not read and one whose print fails stay in the folder, each with its
// error in the log; a good one dropped after them still prints.
TEST_F(FileTriggerTest, AFailedPrintKeepsItsFileAndLogsTheError) {
  WriteConfig();
  ASSERT_NO_FATAL_FAILURE(Start());
  struct Case {
    const char* name;
    QByteArray body;
    const char* error;
  };
  const Case cases[] = {
      {"broken.json", "{\"label\": ", "Error"},
      {"missing.json",
       RequestFor(out + QStringLiteral("missing.pdf"), dir.path() + QStringLiteral("/none.ktpl")),
       "none.ktpl"},
  };
  for (const Case& c : cases) ASSERT_TRUE(DropByRename(drop + QLatin1String(c.name), c.body));
  ASSERT_TRUE(WaitUntil([&] { return ErrorCount() == 2; }, 20000)) << Output().toStdString();
  const QString good = drop + QStringLiteral("good.json");
  ASSERT_TRUE(DropByRename(good, RequestFor(out + QStringLiteral("good.pdf"))));
  ASSERT_TRUE(WaitUntil([&] { return !QFile::exists(good); }, 20000)) << Output().toStdString();
  const QStringList rows = LogDescriptions();
  for (const Case& c : cases) {
    const QString file = drop + QLatin1String(c.name);
    EXPECT_TRUE(QFile::exists(file)) << c.name;
    const QStringList own = rows.filter(Started(file));
    ASSERT_EQ(own.size(), 1) << c.name << "\n" << rows.join(u'\n').toStdString();
    EXPECT_TRUE(own.first().startsWith(QStringLiteral("Trigger was executed with error: ")))
        << own.first().toStdString();
    EXPECT_TRUE(own.first().contains(QLatin1String(c.error))) << own.first().toStdString();
  }
  EXPECT_FALSE(QFile::exists(out + QStringLiteral("missing.pdf")));
  EXPECT_TRUE(QFile::exists(out + QStringLiteral("good.pdf")));
  EXPECT_EQ(EventCount(), 3);
  // The backup goes right after the execution is counted.
  EXPECT_TRUE(WaitUntil([&] { return FilesIn(temp).isEmpty(); }, 5000))
      << "a backup file was left behind" << FilesIn(temp).join(u' ').toStdString();
  EXPECT_EQ(Stop(), 0);
}

// The writer holds its lock (either kind) for more than the open retry while it writes; the
// request is valid JSON only when complete, so a print is of the whole file.
class LockedWriterTest : public FileTriggerTest,
                         public ::testing::WithParamInterface<TWriterLock> {};

TEST_P(LockedWriterTest, AFileStillBeingWrittenPrintsOnceComplete) {
  // Polled, so that the folder is looked at while the writer writes.
  WriteConfig({.pollingInterval = 100, .ignoreEmpty = false});
  ASSERT_NO_FATAL_FAILURE(Start());
  const QString request = drop + QStringLiteral("slow.json");
  const QString pdf = out + QStringLiteral("slow.pdf");
  QElapsedTimer written;
  written.start();
  ASSERT_TRUE(WriteUnderLock(request, RequestFor(pdf), GetParam(), 8, 200));
  const qint64 writeMs = written.elapsed();
  ASSERT_TRUE(WaitUntil([&] { return !QFile::exists(request); }, 20000)) << Output().toStdString();
  EXPECT_GE(writeMs, 1000);
  ASSERT_TRUE(QFile::exists(pdf));
  // Done after the writer closed the file, not from a part of it.
  EXPECT_EQ(FilesIn(out), QStringList{QStringLiteral("slow.pdf")});
  EXPECT_EQ(HistoryCounts().value(pdf), 1);
  const QStringList rows = LogDescriptions();
  EXPECT_EQ(rows.filter(QStringLiteral("Trigger was executed. ") + Started(request)).size(), 1)
      << rows.join(u'\n').toStdString();
  EXPECT_EQ(EventCount() - ErrorCount(), 1);
  // The scans met the lock, and none read a part of the file.
  const QStringList failures = rows.filter(QStringLiteral("executed with error"));
  EXPECT_GE(failures.size(), 1);
  for (const QString& failure : failures)
    EXPECT_TRUE(failure.contains(QStringLiteral("The file is in use by another program.")))
        << failure.toStdString();
  EXPECT_EQ(Stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(FlockAndFcntl, LockedWriterTest, ::testing::Values(wlFlock, wlFcntl));

// Another program holds the file locked and does not change it: one execution (its open tried
// again once after the retry period) fails, and the file is not tried again until it changes.
class HeldFileTest : public FileTriggerTest, public ::testing::WithParamInterface<int> {};

TEST_P(HeldFileTest, AFileHeldByAnotherProgramIsTriedOnceUntilItChanges) {
  WriteConfig({.pollingInterval = GetParam()});
  ASSERT_NO_FATAL_FAILURE(Start());
  const QString request = drop + QStringLiteral("held.json");
  const QString pdf = out + QStringLiteral("held.pdf");
  // Written beside, locked, then renamed in: the trigger never sees it unlocked.
  const QString beside = dir.path() + QStringLiteral("/held.json");
  {
    QFile file(beside);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(RequestFor(pdf));
  }
  const int holder = ::open(qPrintable(beside), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  ASSERT_EQ(::rename(qPrintable(beside), qPrintable(request)), 0);
  QThread::msleep(3000);
  EXPECT_EQ(EventCount(), 1);
  EXPECT_EQ(ErrorCount(), 1);
  const QStringList failures = LogDescriptions().filter(QStringLiteral("executed with error"));
  ASSERT_EQ(failures.size(), 1) << failures.join(u'\n').toStdString();
  EXPECT_TRUE(failures[0].contains(QStringLiteral("The file is in use by another program.")))
      << failures[0].toStdString();
  // The holder lets go without a change: nothing happens.
  ::close(holder);
  QThread::msleep(1000);
  EXPECT_EQ(EventCount(), 1);
  // A change prints it.
  const timespec later[2] = {{::time(nullptr) + 5, 0}, {::time(nullptr) + 5, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, qPrintable(request), later, 0), 0);
  ASSERT_TRUE(WaitUntil([&] { return !QFile::exists(request); }, 20000)) << Output().toStdString();
  EXPECT_TRUE(QFile::exists(pdf));
  EXPECT_EQ(EventCount(), 2);
  EXPECT_EQ(ErrorCount(), 1);
  EXPECT_EQ(Stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(NotificationAndPolling, HeldFileTest, ::testing::Values(0, 100));

// A link in the watched folder to a file elsewhere is not followed (nothing of that file reaches
// the log or prints); a link to a file of the same folder is. The log and the log database are
// readable by the server's account and group only, also a log an older version left readable by
// everyone.
TEST_F(FileTriggerTest, LinksAreNotFollowedOutOfTheFolderAndTheLogsAreNotForEveryone) {
  WriteConfig({.logInputData = true});
  const QString log = data + QStringLiteral("Logs/printserver_log.log");
  ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("Logs")));
  {
    QFile old(log);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older run\r\n");
  }
  ASSERT_EQ(::chmod(qPrintable(log), 0644), 0);
  ASSERT_NO_FATAL_FAILURE(Start());
  const QString secretFolder = dir.path() + QStringLiteral("/secret/");
  ASSERT_TRUE(QDir().mkpath(secretFolder));
  ASSERT_EQ(::chmod(qPrintable(secretFolder), 0700), 0);
  const QString secret = secretFolder + QStringLiteral("secret.json");
  ASSERT_TRUE(DropByRename(secret, RequestFor(out + QStringLiteral("SECRET-CONTENT.pdf"))));
  ASSERT_EQ(::chmod(qPrintable(secret), 0600), 0);
  ASSERT_TRUE(QFile::link(secret, drop + QStringLiteral("secret.json")));
  // The target's name does not match the mask: only the link prints.
  ASSERT_TRUE(DropByRename(drop + QStringLiteral("real.txt"),
                           RequestFor(out + QStringLiteral("alias.pdf"))));
  ASSERT_TRUE(QFile::link(QStringLiteral("real.txt"), drop + QStringLiteral("alias.json")));
  ASSERT_TRUE(WaitUntil([&] { return QFile::exists(out + QStringLiteral("alias.pdf")); }, 20000))
      << Output().toStdString();
  QThread::msleep(1000);
  EXPECT_EQ(FilesIn(out), QStringList{QStringLiteral("alias.pdf")});
  EXPECT_EQ(EventCount(), 1);
  EXPECT_EQ(ErrorCount(), 0);
  EXPECT_FALSE(Output().contains(QStringLiteral("SECRET-CONTENT")));
  QFile logFile(log);
  ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
  EXPECT_FALSE(logFile.readAll().contains("SECRET-CONTENT"));
  EXPECT_EQ(Stop(), 0);
  struct stat info {};
  ASSERT_EQ(::stat(qPrintable(log), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  ASSERT_EQ(::stat(qPrintable(data + QStringLiteral("Logs/printserver_log.db")), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

// A file past the trigger's size limit (a sparse one of 8 GiB, the limit 64 MiB) is refused with
// an error row that names its size, without reading it or copying it as a backup; it stays, and
// the trigger goes on with the next file.
TEST_F(FileTriggerTest, AFilePastTheSizeLimitIsRefusedAndTheTriggerGoesOn) {
  WriteConfig();
  ASSERT_NO_FATAL_FAILURE(Start());
  const QString large = drop + QStringLiteral("large.json");
  const QString beside = dir.path() + QStringLiteral("/large.json");
  {
    QFile file(beside);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(qint64(8) << 30));  // sparse: it takes no room on the disk
  }
  ASSERT_EQ(::rename(qPrintable(beside), qPrintable(large)), 0);
  ASSERT_TRUE(WaitUntil([&] { return ErrorCount() == 1; }, 20000)) << Output().toStdString();
  const QStringList failures = LogDescriptions().filter(QStringLiteral("executed with error"));
  ASSERT_EQ(failures.size(), 1);
  EXPECT_TRUE(failures[0].contains(
      QStringLiteral("The file holds 8589934592 bytes, more than the limit of 67108864 bytes.")))
      << failures[0].toStdString();
  EXPECT_TRUE(QFile::exists(large));
  EXPECT_TRUE(FilesIn(temp).isEmpty()) << FilesIn(temp).join(u' ').toStdString();
  const QString good = drop + QStringLiteral("good.json");
  ASSERT_TRUE(DropByRename(good, RequestFor(out + QStringLiteral("good.pdf"))));
  ASSERT_TRUE(WaitUntil([&] { return !QFile::exists(good); }, 20000)) << Output().toStdString();
  EXPECT_TRUE(QFile::exists(out + QStringLiteral("good.pdf")));
  EXPECT_EQ(EventCount(), 2);
  EXPECT_EQ(ErrorCount(), 1);
  EXPECT_EQ(Stop(), 0);
}

TEST_F(FileTriggerTest, FilesPresentAtTheStartPrintOnlyWhenTouched) {
  WriteConfig();
  const QString first = drop + QStringLiteral("first.json");
  const QString second = drop + QStringLiteral("second.json");
  ASSERT_TRUE(DropByRename(first, RequestFor(out + QStringLiteral("first.pdf"))));
  ASSERT_TRUE(DropByRename(second, RequestFor(out + QStringLiteral("second.pdf"))));
  // Written an hour ago, so that a touch is a change by the one-second rule at once.
  for (const QString& file : {first, second}) {
    const timespec hourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, qPrintable(file), hourAgo, 0), 0);
  }
  ASSERT_NO_FATAL_FAILURE(Start());
  // A file dropped after the start prints, and the ones present wait.
  const QString later = drop + QStringLiteral("later.json");
  ASSERT_TRUE(DropByRename(later, RequestFor(out + QStringLiteral("later.pdf"))));
  ASSERT_TRUE(WaitUntil([&] { return !QFile::exists(later); }, 20000)) << Output().toStdString();
  QThread::msleep(500);
  EXPECT_EQ(FilesIn(out), QStringList{QStringLiteral("later.pdf")});
  EXPECT_TRUE(QFile::exists(first));

  ASSERT_EQ(::utimensat(AT_FDCWD, qPrintable(first), nullptr, 0), 0);
  ASSERT_TRUE(WaitUntil([&] { return !QFile::exists(first); }, 20000)) << Output().toStdString();
  EXPECT_TRUE(QFile::exists(out + QStringLiteral("first.pdf")));
  EXPECT_TRUE(QFile::exists(second));
  EXPECT_FALSE(QFile::exists(out + QStringLiteral("second.pdf")));
  EXPECT_EQ(EventCount(), 2);
  EXPECT_EQ(Stop(), 0);
}

// With emptyFile (and ignoreEmpty) a printed file stays, empty; new content prints it again.
TEST_F(FileTriggerTest, AnEmptiedFilePrintsAgainWhenItHasNewContent) {
  WriteConfig({.deleteFile = false, .emptyFile = true});
  ASSERT_NO_FATAL_FAILURE(Start());
  const QString request = drop + QStringLiteral("again.json");
  ASSERT_TRUE(DropByRename(request, RequestFor(out + QStringLiteral("a.pdf"))));
  ASSERT_TRUE(WaitUntil([&] { return QFile::exists(out + QStringLiteral("a.pdf")); }, 20000))
      << Output().toStdString();
  ASSERT_TRUE(WaitUntil([&] { return QFileInfo(request).size() == 0; }, 5000));
  {
    QFile file(request);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
    file.write(RequestFor(out + QStringLiteral("b.pdf")));
  }
  ASSERT_TRUE(WaitUntil([&] { return QFile::exists(out + QStringLiteral("b.pdf")); }, 20000))
      << Output().toStdString();
  QThread::msleep(500);
  EXPECT_EQ(EventCount(), 2);
  EXPECT_EQ(ErrorCount(), 0);
  EXPECT_TRUE(QFile::exists(request));
  EXPECT_EQ(Stop(), 0);
}

constexpr int kSoakFiles = 1000;
constexpr int kSoakWriters = 4;

// Four writers drop their share of the files as fast as they can: two write each file under a
// lock straight into the folder, two write it beside and rename it in.
class TSoakWriters {
 public:
  TSoakWriters(const QString& drop, const QString& out) {
    for (int w = 0; w < kSoakWriters; ++w)
      threads_.emplace_back([this, w, drop, out] {
        for (int i = w; i < kSoakFiles; i += kSoakWriters) {
          const QString name = QStringLiteral("soak-%1").arg(i, 4, 10, QLatin1Char('0'));
          const QByteArray body = RequestFor(out + name + QStringLiteral(".pdf"));
          const QString path = drop + name + QStringLiteral(".json");
          const bool ok = w < 2 ? WriteUnderLock(path, body, w == 0 ? wlFlock : wlFcntl, 1, 0)
                                : DropByRename(path, body);
          if (!ok) ++failed_;
        }
      });
  }
  ~TSoakWriters() { Join(); }
  void Join() {
    for (std::thread& t : threads_)
      if (t.joinable()) t.join();
  }
  int Failed() const { return failed_; }

 private:
  std::atomic<int> failed_{0};
  std::vector<std::thread> threads_;
};

TEST_F(FileTriggerTest, SoakThousandFilesFromFourWritersPrintOnceEach) {
  WriteConfig();
  ASSERT_NO_FATAL_FAILURE(Start());
  QElapsedTimer timer;
  timer.start();
  TSoakWriters writers(drop, out);
  writers.Join();
  ASSERT_EQ(writers.Failed(), 0);
  ASSERT_TRUE(WaitUntil([&] { return FilesIn(drop).isEmpty(); }, 180000))
      << FilesIn(drop).size() << " files left\n"
      << Output().right(4000).toStdString();
  const qint64 elapsed = timer.elapsed();
  QStringList expected;
  for (int i = 0; i < kSoakFiles; ++i)
    expected << QStringLiteral("soak-%1.pdf").arg(i, 4, 10, QLatin1Char('0'));
  EXPECT_EQ(FilesIn(out), expected);
  const QHash<QString, int> history = HistoryCounts();
  int printedOnce = 0;
  for (const QString& name : expected) printedOnce += history.value(out + name) == 1 ? 1 : 0;
  EXPECT_EQ(printedOnce, kSoakFiles);
  EXPECT_EQ(history.size(), kSoakFiles);
  // Attempts on a file its writer still held count as failed executions, and nothing else.
  EXPECT_EQ(EventCount() - ErrorCount(), kSoakFiles);
  // The backup goes right after the execution is counted.
  EXPECT_TRUE(WaitUntil([&] { return FilesIn(temp).isEmpty(); }, 5000))
      << "backup files were left behind" << FilesIn(temp).join(u' ').toStdString();
  std::cout << "[ soak     ] " << kSoakFiles << " files printed in " << elapsed << " ms, "
            << ErrorCount() << " attempts on held files\n";
  EXPECT_EQ(Stop(), 0);
}

// Killed in the middle: a file is printed once, or still in the folder (files present at the
// restart wait for a change), and never lost; none prints twice.
TEST_F(FileTriggerTest, SoakWithAKillAndRestartLosesNoFile) {
  WriteConfig();
  ASSERT_NO_FATAL_FAILURE(Start());
  {
    TSoakWriters writers(drop, out);
    ASSERT_TRUE(WaitUntil([&] { return FilesIn(out).size() >= kSoakFiles / 4; }, 120000))
        << Output().right(4000).toStdString();
    process.kill();
    ASSERT_TRUE(process.waitForFinished());
    writers.Join();
    ASSERT_EQ(writers.Failed(), 0);
  }
  ASSERT_NO_FATAL_FAILURE(Start());
  // Whatever it takes up after the restart settles.
  int last = -1;
  ASSERT_TRUE(WaitUntil(
      [&] {
        const int now = EventCount();
        const bool settled = now == last;
        last = now;
        QThread::msleep(1000);
        return settled;
      },
      60000));
  const QHash<QString, int> history = HistoryCounts();
  const QStringList remaining = FilesIn(drop);
  const QSet<QString> left(remaining.cbegin(), remaining.cend());
  int lost = 0;
  int twice = 0;
  int printed = 0;
  for (int i = 0; i < kSoakFiles; ++i) {
    const QString name = QStringLiteral("soak-%1").arg(i, 4, 10, QLatin1Char('0'));
    const int prints = history.value(out + name + QStringLiteral(".pdf"));
    const bool inFolder = left.contains(name + QStringLiteral(".json"));
    if (prints > 1) ++twice;
    if (prints == 1) ++printed;
    if (prints == 0 && !inFolder) {
      ++lost;
      ADD_FAILURE() << name.toStdString() << " was neither printed nor left in the folder";
    }
  }
  std::cout << "[ soak     ] killed and restarted: " << printed << " printed, " << left.size()
            << " left in the folder\n";
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(twice, 0);
  // The print the kill ended may have written its PDF but not its history row.
  EXPECT_GE(printed, kSoakFiles / 4 - 1);
  EXPECT_GT(left.size(), 0) << "the kill came after the last print";
  // Only request files stay: no writer's part file, since each was renamed in.
  for (const QString& name : left)
    EXPECT_TRUE(name.endsWith(QStringLiteral(".json"))) << name.toStdString();
  EXPECT_EQ(Stop(), 0);
}

}  // namespace kp::file_trigger_test
