// Safe writing: a file is replaced only by a complete new content, and a write that fails (a full
// disk, a size limit, a writer that fails) leaves the old content and says why in a sentence;
// folders and devices are refused as targets. The options set the permission bits, replace a
// link instead of following it, and take only a free name.
#include "foundation/SafeFile.h"

#include "support/FullDisk.h"
#include "support/LocalAccount.h"
#include "support/RequiredInCi.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <functional>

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

mode_t ModeBits(const QString& file) {
  struct stat st {};
  return ::lstat(QFile::encodeName(file).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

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

TEST_F(SafeFileTest, TheModeIsGivenOrTakenFromTheReplacedFile) {
  const QString file = dir.path() + QStringLiteral("/secret.txt");
  Write(file, "old");
  ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0640), 0);
  EXPECT_EQ(WriteFileSafely(file, "kept bits"), QString());
  EXPECT_EQ(ModeBits(file), 0640u);

  TSafeFileOptions options;
  options.mode = 0600;
  EXPECT_EQ(WriteFileSafely(file, "private", options), QString());
  EXPECT_EQ(ModeBits(file), 0600u);
  EXPECT_EQ(ReadAll(file), "private");
}

TEST_F(SafeFileTest, NoFollowReplacesALinkAndLeavesWhatItPointsTo) {
  const QString pointed = dir.path() + QStringLiteral("/pointed.txt");
  const QString link = dir.path() + QStringLiteral("/link.txt");
  Write(pointed, "pointed");
  ASSERT_TRUE(QFile::link(pointed, link));

  // Without the option the link stays and leads to the new content.
  EXPECT_EQ(WriteFileSafely(link, "through the link"), QString());
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_EQ(ReadAll(pointed), "through the link");

  TSafeFileOptions options;
  options.noFollow = true;
  EXPECT_EQ(WriteFileSafely(link, "in its place", options), QString());
  EXPECT_FALSE(QFileInfo(link).isSymLink());
  EXPECT_EQ(ReadAll(link), "in its place");
  EXPECT_EQ(ReadAll(pointed), "through the link");
  EXPECT_EQ(Files(dir.path()), (QStringList{QStringLiteral("link.txt"), "pointed.txt"}));
}

// Links of another user (a second local account): in a world-writable sticky folder such as
// /tmp one is not followed at all (its target in a root-only folder keeps its content); in
// another folder the new file takes the link's place and its target stays as it is. The
// caller's own link is followed (above).
TEST_F(SafeFileTest, AnotherUsersLinkIsNotFollowed) {
  test::TLocalAccount other;
  KP_REQUIRE_IN_CI(other.IsMade(), other.Reason().toStdString());
  const QString hidden = dir.path() + QStringLiteral("/rootonly/");
  ASSERT_TRUE(QDir().mkpath(hidden));
  ASSERT_EQ(::chmod(qPrintable(hidden), 0700), 0);
  const QString target = hidden + QStringLiteral("target.txt");
  Write(target, "root's own");
  const QString shared = dir.path() + QStringLiteral("/shared/");
  const QString plain = dir.path() + QStringLiteral("/plain/");
  ASSERT_TRUE(QDir().mkpath(shared));
  ASSERT_TRUE(QDir().mkpath(plain));
  ASSERT_EQ(::chmod(qPrintable(shared), 01777), 0);
  for (const QString& folder : {shared, plain}) {
    const QString link = folder + QStringLiteral("out.pdf");
    ASSERT_TRUE(QFile::link(target, link));
    ASSERT_EQ(::lchown(qPrintable(link), other.Uid(), other.Gid()), 0);
  }

  const QString sharedLink = shared + QStringLiteral("out.pdf");
  TSafeFile refused(sharedLink);
  EXPECT_EQ(refused.Open(),
            QStringLiteral("The file \"%1\" cannot be written: it is another user's symbolic "
                           "link in a shared folder.")
                .arg(sharedLink));
  EXPECT_EQ(refused.SystemError(), EACCES);
  EXPECT_TRUE(QFileInfo(sharedLink).isSymLink());

  const QString plainLink = plain + QStringLiteral("out.pdf");
  EXPECT_EQ(WriteFileSafely(plainLink, "printed"), QString());
  EXPECT_FALSE(QFileInfo(plainLink).isSymLink());
  EXPECT_EQ(ReadAll(plainLink), "printed");
  EXPECT_EQ(ReadAll(target), "root's own");
  EXPECT_EQ(Files(hidden), QStringList{QStringLiteral("target.txt")});
  EXPECT_EQ(Files(shared), QStringList{QStringLiteral("out.pdf")});
}

// A writer killed before its commit leaves its hidden temporary file; the next write of that
// name removes it. One whose writer still lives (it holds the file's lock) stays.
TEST_F(SafeFileTest, TheNextWriteRemovesWhatAKilledWriterLeft) {
  const QString file = dir.path() + QStringLiteral("/out.pdf");
  // A writer killed before its commit: one that handed out its path leaves its named file, one
  // that did not leaves nothing.
  for (const bool named : {false, true}) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      TSafeFile left(file);
      if (!left.Open().isEmpty()) ::_exit(1);
      if (named && left.TemporaryFileName().isEmpty()) ::_exit(1);
      ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(Files(dir.path()),
              named ? QStringList{QStringLiteral(".out.pdf.kptmp")} : QStringList());
  }

  TSafeFile living(file);
  ASSERT_EQ(living.Open(), QString());
  EXPECT_EQ(Files(dir.path()), QStringList());
  EXPECT_EQ(WriteFileSafely(file, "second"), QString());
  EXPECT_EQ(Files(dir.path()), QStringList{QStringLiteral("out.pdf")});
  // A name taken meanwhile is replaced, as by a rename.
  living.Device().write("first");
  EXPECT_EQ(living.Commit(), QString());
  EXPECT_EQ(ReadAll(file), "first");
  EXPECT_EQ(Files(dir.path()), QStringList{QStringLiteral("out.pdf")});

  // A writer that hands out its path keeps its name locked: a write beside it takes another.
  TSafeFile withPath(file);
  ASSERT_EQ(withPath.Open(), QString());
  ASSERT_EQ(withPath.TemporaryFileName(), dir.path() + QStringLiteral("/.out.pdf.kptmp"));
  EXPECT_EQ(WriteFileSafely(file, "beside"), QString());
  Write(withPath.TemporaryFileName(), "by path");
  EXPECT_EQ(withPath.Commit(), QString());
  EXPECT_EQ(ReadAll(file), "by path");
  EXPECT_EQ(Files(dir.path()), QStringList{QStringLiteral("out.pdf")});
}

TEST_F(SafeFileTest, CreateOnlyRefusesATakenNameEvenABrokenLink) {
  TSafeFileOptions options;
  options.createOnly = true;
  const QString file = dir.path() + QStringLiteral("/key");
  EXPECT_EQ(WriteFileSafely(file, "first", options), QString());

  const QString broken = dir.path() + QStringLiteral("/broken");
  ASSERT_TRUE(QFile::link(dir.path() + QStringLiteral("/nowhere"), broken));
  for (const QString& taken : {file, broken}) {
    TSafeFile second(taken, options);
    ASSERT_EQ(second.Open(), QString());
    second.Device().write("second");
    EXPECT_EQ(second.Commit(),
              QStringLiteral("The file \"%1\" could not be written: File exists.").arg(taken));
    EXPECT_EQ(second.SystemError(), EEXIST);
    EXPECT_EQ(second.Reason(), QStringLiteral("File exists"));
  }
  EXPECT_EQ(ReadAll(file), "first");
  EXPECT_TRUE(QFileInfo(broken).isSymLink());
  EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/nowhere")));
  // No temporary file is left behind (the broken link is no file to QDir).
  EXPECT_EQ(Files(dir.path()), QStringList{QStringLiteral("key")});
}

TEST_F(SafeFileTest, AWriterOfAPathPutsItsFileInPlaceOrLeavesTheTarget) {
  const QString file = dir.path() + QStringLiteral("/book.xlsx");
  Write(file, "old");
  TSafeFileOptions options;
  options.mode = 0600;

  struct Case {
    std::function<QString(const QString&)> writer;
    QString expected;
  };
  const Case failing[] = {
      {[](const QString& path) {
         Write(path, "half");
         return QStringLiteral("The library failed.");
       },
       QStringLiteral("The library failed.")},
      {[](const QString& path) { return QFile::remove(path) ? QString() : "not removed"; },
       QStringLiteral("The file \"%1\" could not be written: No such file or directory.")
           .arg(file)},
  };
  for (const Case& c : failing) {
    EXPECT_EQ(WriteFileSafely(file, c.writer, options), c.expected);
    EXPECT_EQ(ReadAll(file), "old");
    EXPECT_EQ(Files(dir.path()), QStringList{QStringLiteral("book.xlsx")});
  }

  // Libraries such as libzip write a file of their own and rename it over the path given; it
  // gets the bits asked for.
  const auto replacing = [](const QString& path) {
    const QString own = path + QStringLiteral(".own");
    Write(own, "new book");
    ::chmod(QFile::encodeName(own).constData(), 0644);
    return ::rename(QFile::encodeName(own).constData(), QFile::encodeName(path).constData()) == 0
               ? QString()
               : QStringLiteral("not renamed");
  };
  EXPECT_EQ(WriteFileSafely(file, replacing, options), QString());
  EXPECT_EQ(ReadAll(file), "new book");
  EXPECT_EQ(ModeBits(file), 0600u);
  EXPECT_EQ(Files(dir.path()), QStringList{QStringLiteral("book.xlsx")});
}

}  // namespace
}  // namespace kp
