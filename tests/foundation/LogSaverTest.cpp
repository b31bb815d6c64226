/*
 * Runs TLogSaver against real files in a temporary folder and compares the text that reaches the
 * disk. A test logs through SaveLog, ends the saver by Stop or by leaving its scope so that
 * waiting lines are written, then reads the file back through ReadLogFile and Texts. Where repeats
 * or due times matter, a FakeClock replaces the time source and moves only when the test advances
 * it; tests of the writer thread use short real waits instead. The last test goes through the
 * global AddToLog.
 */
#include "foundation/Crypto.h"
#include "foundation/LogSaver.h"
#include "support/TestCoreObjects.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace kp {
namespace {

const QByteArray kBom("\xEF\xBB\xBF");

// The function from Source keeps a pointer to this object, so the clock has to be declared before
// the saver and outlive it. The value is atomic because it can be read on another thread while a
// test advances it.
struct FakeClock {
  std::atomic<quint32> now{1000};
  std::function<quint32()> Source() {
    return [this] { return now.load(); };
  }
};

// A missing file and an empty one both give an empty array; Texts then reports a failure, as it
// finds no line end.
QByteArray ReadLogFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Lines of a log file without the byte-order mark and the time stamps.
QStringList Texts(const QByteArray& content) {
  QString text = QString::fromUtf8(content.startsWith(kBom) ? content.mid(3) : content);
  // EXPECT and not ASSERT: ASSERT returns without a value, which does not compile in a function
  // that returns a list.
  EXPECT_TRUE(text.endsWith("\r\n"));
  // SkipEmptyParts drops the empty piece after the last line end, which would otherwise fail the
  // stamp check below.
  QStringList lines = text.split("\r\n", Qt::SkipEmptyParts);
  static const QRegularExpression stamp(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} )");
  for (QString& line : lines) {
    EXPECT_TRUE(stamp.match(line).hasMatch()) << line.toStdString();
    line.remove(stamp);
  }
  return lines;
}

class LogSaverTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString path() const { return dir.filePath("log.log"); }
  // In milliseconds: the writer's wait between blocks, the interval of the size check and the
  // window for counting repeats. The size check is set to ten minutes so that it stays out of the
  // way of these tests.
  TLogSaver::Timing fast{20, 600000, 60000};
};

TEST_F(LogSaverTest, RepeatsAreCountedAndLevelsTagged) {
  FakeClock clock;
  {
    TLogSaver log(fast, clock.Source());
    log.SetLogFileName(path());
    for (int i = 0; i < 3; ++i) log.SaveLog("text", lmtInfo);
    log.SaveLog("text", lmtError);  // another level is another line
    log.SaveLog("other", lmtWarn);
    log.SaveLog("untagged", 5);
  }
  const QByteArray content = ReadLogFile(path());
  ASSERT_TRUE(content.startsWith(kBom));
  EXPECT_EQ(Texts(content), QStringList({"INFO  text", "INFO  text (2 duplicates)", "ERROR  text",
                                         "WARN  other", "untagged"}));
}

// Four calls with "a" give one full line and two summaries: the second call is the 1 duplicate
// reported when the window ends, and the third and fourth are the 2 reported when "b" arrives.
TEST_F(LogSaverTest, RepeatWindowOfSixtySeconds) {
  FakeClock clock;
  {
    TLogSaver log(fast, clock.Source());
    log.SetLogFileName(path());
    log.SaveLog("a", lmtInfo);
    log.SaveLog("a", lmtInfo);
    clock.now += 60000;  // same text after the window: only the summary is written
    log.SaveLog("a", lmtInfo);
    log.SaveLog("a", lmtInfo);
    log.SaveLog("b", lmtInfo);
    clock.now += 60000;
    log.SaveLog("b", lmtInfo);  // a single occurrence again after the window: nothing
  }
  EXPECT_EQ(Texts(ReadLogFile(path())), QStringList({"INFO  a", "INFO  a (1 duplicates)",
                                                     "INFO  a (2 duplicates)", "INFO  b"}));
}

TEST_F(LogSaverTest, LinesWaitForTheFileNameAndFilterByDetails) {
  TLogSaver log(fast);
  log.SaveLog("early", lmtInfo);
  std::this_thread::sleep_for(std::chrono::milliseconds(60));  // a few empty writer passes
  log.SetLogFileName(path());
  log.SetLogDetails(ldImportant);
  // The level filter suppresses the line in the file, yet the call succeeds and returns the tagged
  // text. "early" was accepted before the filter was set, so it is still written.
  const TResult r = log.SaveLog("hidden", lmtWarn);
  EXPECT_TRUE(r.IsOk());
  EXPECT_EQ(r.Val.toString(), "WARN  hidden");
  log.SaveLog("shown", lmtError);
  log.Stop();
  EXPECT_EQ(Texts(ReadLogFile(path())), QStringList({"INFO  early", "ERROR  shown"}));
  EXPECT_EQ(log.SaveLog("late", lmtInfo).ErrS, "Save to log thread is ended.");
}

TEST_F(LogSaverTest, AppendsWithoutSecondByteOrderMark) {
  // Each pass destroys its saver, so the second one opens a file that already has content and must
  // not repeat the mark.
  for (const char* text : {"first", "second"}) {
    TLogSaver log(fast);
    log.SetLogFileName(path());
    log.SaveLog(text, lmtInfo);
  }
  const QByteArray content = ReadLogFile(path());
  EXPECT_EQ(content.count(kBom), 1);
  EXPECT_EQ(Texts(content), QStringList({"INFO  first", "INFO  second"}));
}

TEST_F(LogSaverTest, EncryptedBlockIsOneLine) {
  {
    // Both lines wait for the file name, so the final block holds them together.
    TLogSaver log(TLogSaver::Timing{60000, 600000, 60000});
    log.SetEncryptKey("secret");
    log.SaveLog("one", lmtInfo);
    log.SaveLog("two", lmtInfo);
    log.SetLogFileName(path());
  }
  QByteArray content = ReadLogFile(path());
  ASSERT_TRUE(content.startsWith(kBom));
  content = content.mid(3);
  ASSERT_TRUE(content.endsWith("\r\n"));
  content.chop(2);
  EXPECT_FALSE(content.contains("\r\n"));
  // The mark and the final line end lie outside the encrypted text, so both are cut off before
  // decrypting. The split keeps empty parts, so a size of 2 also shows that the plain block has no
  // line end after its last line.
  const QString plain = AESCryptText(QString::fromUtf8(content), "secret", true, 64, true, false);
  const QStringList lines = plain.split("\r\n");
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[0].endsWith("INFO  one"));
  EXPECT_TRUE(lines[1].endsWith("INFO  two"));
}

TEST_F(LogSaverTest, LargeFileIsMovedToDatedName) {
  {
    QFile big(path());
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write(QByteArray(6 * 1024 * 1024, 'x'));
  }
  // The size check runs after the 61st wait: 61 x 5 ms here.
  TLogSaver log(TLogSaver::Timing{5, 300, 60000});
  log.SetLogFileName(path());
  QStringList moved;
  // Polls for up to 400 x 10 ms, about four seconds, and leaves as soon as the moved file appears,
  // since the writer thread's exact timing is not known.
  for (int i = 0; i < 400 && moved.isEmpty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    moved = QDir(dir.path()).entryList({"log.log_*.log"}, QDir::Files);
  }
  ASSERT_EQ(moved.size(), 1);
  EXPECT_TRUE(QRegularExpression(R"(^log\.log_\d{14}\.log$)").match(moved[0]).hasMatch());
  log.SaveLog("fresh", lmtInfo);
  log.Stop();
  const QByteArray content = ReadLogFile(path());
  EXPECT_TRUE(content.startsWith(kBom));
  EXPECT_EQ(Texts(content), QStringList({"INFO  fresh"}));
}

// Without the thread, a block goes out with the first line logged once it is due, the size check
// with the first line after its interval, and the rest at the stop, all from the callers.
TEST_F(LogSaverTest, WithoutThreadTheCallersWriteTheDueBlocksAndStopTheLast) {
  {
    QFile big(path());
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write(QByteArray(6 * 1024 * 1024, 'x'));
  }
  FakeClock clock;
  TLogSaver::Timing timing{1000, 5000, 60000};
  timing.writerThread = false;
  TLogSaver log(timing, clock.Source());
  log.SetLogFileName(path());
  log.SaveLog("first", lmtInfo);
  // The clock starts at 1000 and a block is due 1000 ms later: at 1999 nothing is written, at 2000
  // the three lines go out together.
  clock.now += 999;
  log.SaveLog("second", lmtInfo);
  EXPECT_EQ(ReadLogFile(path()).size(), 6 * 1024 * 1024) << "no block is due yet";
  clock.now += 1;
  log.SaveLog("third", lmtInfo);  // due: the block holds the line that found it due
  EXPECT_EQ(Texts(ReadLogFile(path()).mid(6 * 1024 * 1024)),
            QStringList({"INFO  first", "INFO  second", "INFO  third"}));
  EXPECT_TRUE(QDir(dir.path()).entryList({"log.log_*.log"}, QDir::Files).isEmpty());
  // Now 5001 ms have passed since the start, just over the 5000 ms interval of the size check.
  clock.now += 4001;
  log.SaveLog("fourth", lmtInfo);  // the block goes to the large file, which is then moved
  ASSERT_EQ(QDir(dir.path()).entryList({"log.log_*.log"}, QDir::Files).size(), 1);
  EXPECT_FALSE(QFile::exists(path()));
  // The clock stands still from here on, so no new block falls due and the file stays absent until
  // Stop writes the rest.
  log.SaveLog("fifth", lmtWarn);
  log.SaveLog("fifth", lmtWarn);
  log.SaveLog("sixth", lmtError);
  EXPECT_FALSE(QFile::exists(path()));
  log.Stop();
  EXPECT_EQ(Texts(ReadLogFile(path())),
            QStringList({"WARN  fifth", "WARN  fifth (1 duplicates)", "ERROR  sixth"}));
  EXPECT_EQ(log.SaveLog("late", lmtInfo).ErrS, "Save to log thread is ended.");
}

TEST(GlobalLog, AddToLogWithoutWriterDoesNothing) {
  EXPECT_FALSE(AddToLog("nowhere", lmtError));
  QTemporaryDir dir;
  {
    test::TTestCoreObjects objects;
    objects.Log(dir.filePath("g.log"), {20, 600000, 60000});
    // The result is false even for a line that is written, so it cannot tell whether logging
    // worked; the file content below does.
    EXPECT_FALSE(AddToLog("somewhere", lmtInfo));
  }
  EXPECT_FALSE(AddToLog("after", lmtInfo));
  EXPECT_EQ(Texts(ReadLogFile(dir.filePath("g.log"))), QStringList({"INFO  somewhere"}));
}

}  // namespace
}  // namespace kp
