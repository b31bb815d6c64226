// Safe writing: a file is replaced only by a complete new content, and a write that fails (a full
// disk, a size limit) leaves the old content and says why in a sentence; folders and devices are
// refused as targets.
#include "foundation/SafeFile.h"

#include "support/FullDisk.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace kp {

namespace {

QByteArray ReadAll(const QString& file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Write(const QString& file, const QByteArray& bytes) {
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << file.toStdString();
  ASSERT_EQ(f.write(bytes), bytes.size());
}

class SafeFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }
  QStringList Files(const QString& folder) const {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
  }
  QTemporaryDir dir;
};

TEST_F(SafeFileTest, ANewContentReplacesTheOldOneWhole) {
  const QString file = dir.path() + QStringLiteral("/a.txt");
  Write(file, "old");
  EXPECT_EQ(WriteFileSafely(file, "new content"), QString());
  EXPECT_EQ(ReadAll(file), "new content");
  EXPECT_EQ(Files(dir.path()), QStringList{QStringLiteral("a.txt")});
}

TEST_F(SafeFileTest, AFullDiskKeepsTheOldContentAndSaysWhy) {
  test::TFullDisk disk(dir.path() + QStringLiteral("/disk"));
  if (!disk.IsMounted()) GTEST_SKIP() << disk.Reason().toStdString();
  const QString file = disk.Folder() + QStringLiteral("/settings.json");
  Write(file, "{\"kept\": true}");
  ASSERT_TRUE(disk.Fill());
  // Small contents wait in a buffer until the commit; large ones fail at once.
  for (const qsizetype size : {qsizetype(100), qsizetype(64 * 1024)}) {
    const QString error = WriteFileSafely(file, QByteArray(size, 'n'));
    EXPECT_EQ(error, QStringLiteral("The file \"%1\" could not be written: No space left on "
                                    "device.")
                         .arg(file))
        << size;
    EXPECT_EQ(ReadAll(file), "{\"kept\": true}") << size;
    // No temporary file is left behind.
    EXPECT_EQ(Files(disk.Folder()), (QStringList{QStringLiteral(".filler"), "settings.json"}))
        << size;
  }
  disk.Free();
  EXPECT_EQ(WriteFileSafely(file, "{}"), QString());
  EXPECT_EQ(ReadAll(file), "{}");
}

TEST_F(SafeFileTest, AFileSizeLimitFailsTheWriteToo) {
  // Works without the right to mount: the system refuses bytes beyond the limit.
  const QString file = dir.path() + QStringLiteral("/limited.txt");
  Write(file, "old");
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit = saved;
  limit.rlim_cur = 512;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  const QString error = WriteFileSafely(file, QByteArray(1000, 'n'));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_EQ(error,
            QStringLiteral("The file \"%1\" could not be written: File too large.").arg(file));
  EXPECT_EQ(ReadAll(file), "old");
  EXPECT_EQ(Files(dir.path()), QStringList{QStringLiteral("limited.txt")});
}

TEST_F(SafeFileTest, FoldersAndDevicesAreNoTargets) {
  const QString folder = dir.path() + QStringLiteral("/sub");
  ASSERT_TRUE(QDir().mkpath(folder));
  EXPECT_EQ(WriteFileSafely(folder, "x"),
            QStringLiteral("\"%1\" is a folder, not a file.").arg(folder));
  // A pipe of the test's own stands for the devices: a mistake replaces nothing of the system's.
  const QString pipe = dir.path() + QStringLiteral("/pipe");
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  EXPECT_EQ(WriteFileSafely(pipe, "x"),
            QStringLiteral("\"%1\" is a device or another special file, not a file.").arg(pipe));
  EXPECT_EQ(WriteFileSafely(QString(), "x"), QStringLiteral("No file name given."));
  EXPECT_TRUE(QDir(folder).isEmpty());
  EXPECT_FALSE(QFileInfo(pipe).isFile());
}

}  // namespace
}  // namespace kp
