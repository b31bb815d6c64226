/*
 * Checks the file helpers against a real Linux file system: path splitting, name cleaning, mask
 * search, time stamps, sizes, special folders, version numbers and volume data. The string helpers
 * run through tables of cases, while tests that need files build them in a QTemporaryDir, which is
 * deleted at the end of the test. WriteFile fills these folders, and TScopedEnv changes an
 * environment variable for one scope so that the change does not reach later tests.
 */
#include "foundation/FileUtils.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <optional>

namespace kp {
namespace {

// A failed ASSERT here leaves only this helper, so the calling test goes on. The data is flushed
// when the local QFile closes on return, so callers can read the file back at once.
void WriteFile(const QString& path, const QByteArray& data) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write(data);
}

// Sets an environment variable for one test and puts the old value back.
class TScopedEnv {
 public:
  // Only the pointer to the name is kept, so it must outlive the object, as a string literal does.
  // old_ stays empty for an unset variable, which is different from one set to an empty value.
  TScopedEnv(const char* name, const QByteArray& value) : name_(name) {
    if (qEnvironmentVariableIsSet(name)) old_ = qgetenv(name);
    qputenv(name, value);
  }
  // Two objects for the same variable unwind in reverse order: the inner one restores the outer
  // one's value, then the outer one restores the original.
  ~TScopedEnv() {
    if (old_)
      qputenv(name_, *old_);
    else
      qunsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<QByteArray> old_;
};

TEST(FileUtilsTest, FileNameParts) {
  struct Case {
    const char* path;
    const char* nameOnly;
    const char* withoutExt;
  };
  // Only the last dot of the last path part starts the extension, so "box.label.ktpl" loses
  // ".ktpl" and keeps ".label". A leading dot counts too: ".hidden" is all extension and leaves an
  // empty name.
  const Case cases[] = {
      {"/data/labels/box.label.ktpl", "box.label", "/data/labels/box.label"},
      {"box", "box", "box"},
      {"/data/v1.2/box", "box", "/data/v1.2/box"},  // a dot in a folder is no extension
      {"/data/.hidden", "", "/data/"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExtractFileNameOnly(c.path), c.nameOnly) << c.path;
    EXPECT_EQ(RemoveFileExt(c.path), c.withoutExt) << c.path;
  }
}

TEST(FileUtilsTest, SanitizeFileName) {
  struct Case {
    const char* name;
    const char* slashReplacement;
    bool nameOnly;
    const char* expected;
  };
  // With nameOnly set, both kinds of slash belong to the name and become slashReplacement. Without
  // it, a rooted folder such as "C:\Data\" is kept and only the part after it is cleaned. Blanks
  // and line ends around the name go in either case.
  const Case cases[] = {
      {"C:\\Data\\a*b?.txt", "-", false, "C:\\Data\\ab.txt"},
      {"a/b:c", "-", false, "a-bc"},  // folder part "a/b:" is not rooted
      {"Q1/Q2: plan", "_", true, "Q1_Q2 plan"},
      {"/home/user/labels/a*b|c.ktpl", "_", false, "/home/user/labels/abc.ktpl"},
      {"/home/user/labels/a/b", "_", true, "_home_user_labels_a_b"},
      {"  <x>\"y\".pdf \r\n", "", true, "xy.pdf"},
      {"a\\b/c", "", true, "abc"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SanitizeFileName(c.name, c.slashReplacement, c.nameOnly), c.expected) << c.name;

  // Path cleaning keeps the colon and both slashes, since they are legal in a path, and drops the
  // other reserved characters and line ends.
  EXPECT_EQ(RemoveInvalidPathChars("C:\\a/b*?\"<>|\r\n.txt"), "C:\\a/b.txt");
}

TEST(FileUtilsTest, HasInvalidFileNameChars) {
  struct Case {
    const char* name;
    bool expected;
  };
  // The folder of "/tmp/report.pdf" is rooted and so is not judged as part of the name.
  // "labels/a.pdf" has no root, so its slash counts as a bad character. Blanks around a name are
  // accepted.
  const Case cases[] = {
      {"report 2024.pdf", false}, {"  report.pdf  ", false}, {"/tmp/report.pdf", false},
      {"a?.pdf", true},           {"ab:c.pdf", true},        {"labels/a.pdf", true},
  };
  for (const auto& c : cases) EXPECT_EQ(HasInvalidFileNameChars(c.name), c.expected) << c.name;
}

TEST(FileUtilsTest, FindFilesRecursive) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString root = dir.path();
  ASSERT_TRUE(QDir(root).mkpath("sub/deeper"));
  for (const char* name : {"a.txt", "B.TXT", "c.log", "noext", "sub/d.txt", "sub/deeper/e.txt"})
    WriteFile(root + "/" + name, "x");
  // A link back to the top must not make the search list the tree again.
  ASSERT_TRUE(QFile::link(root, root + "/sub/loop"));

  // The folder arrives with its trailing slash, so folder + name is already a full path. Paths are
  // made relative to keep the random temporary folder out of the expected values.
  const auto find = [&](const QString& mask, bool recursive) {
    QStringList found;
    FindFilesRecursive(root, mask, recursive, [&](const QString& folder, const QString& name) {
      EXPECT_TRUE(folder.endsWith('/')) << folder.toStdString();
      found << QDir(root).relativeFilePath(folder + name);
    });
    return found;
  };

  QStringList recursive = find("*.txt", true);
  // Four matches need a mask that ignores case, for "B.TXT", and a search that does not follow the
  // link.
  ASSERT_EQ(recursive.size(), 4) << recursive.join(", ").toStdString();
  // A folder's own files come before those of its subfolders.
  EXPECT_TRUE(QStringList(recursive.mid(0, 2)).contains("a.txt"));
  EXPECT_TRUE(QStringList(recursive.mid(0, 2)).contains("B.TXT"));
  // The two deeper files have a fixed order, parent folder first, while the order inside one
  // folder is left open by the checks above.
  EXPECT_EQ(recursive.mid(2), QStringList({"sub/d.txt", "sub/deeper/e.txt"}));

  QStringList flat = find("*.txt", false);
  // The sort makes the comparison independent of directory order; capitals sort before small
  // letters.
  flat.sort();
  EXPECT_EQ(flat, QStringList({"B.TXT", "a.txt"}));

  // "*.*" has its DOS meaning of every file, so "noext" matches without a dot.
  QStringList all = find("*.*", false);
  all.sort();
  EXPECT_EQ(all, QStringList({"B.TXT", "a.txt", "c.log", "noext"}));
  EXPECT_EQ(find("?.log", true), QStringList({"c.log"}));
  // Six is the number of files written: neither the folders nor the link are reported.
  EXPECT_TRUE(find("*", true).size() == 6);
}

TEST(FileUtilsTest, FileDateTimeAndSize) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath("a.bin");
  WriteFile(file, "12345");
  const QDateTime written(QDate(2021, 3, 4), QTime(5, 6, 7));
  {
    // setFileTime needs an open file. ReadWrite is used because WriteOnly would truncate it and
    // spoil the size check below.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(written, QFileDevice::FileModificationTime));
    // The access time is one day later, so a mix-up of the two stamps shows.
    ASSERT_TRUE(f.setFileTime(written.addDays(1), QFileDevice::FileAccessTime));
  }
  EXPECT_DOUBLE_EQ(GetFileDateTime(file, 1), QDateTimeToDateTime(written));
  EXPECT_DOUBLE_EQ(GetFileDateTime(file, 2), QDateTimeToDateTime(written.addDays(1)));
  // The test does not set the time behind selector 0, so it can only expect a positive value. An
  // unknown selector and a missing file both give 0.
  EXPECT_GT(GetFileDateTime(file, 0), 0);
  EXPECT_EQ(GetFileDateTime(file, 3), 0);
  EXPECT_EQ(GetFileDateTime(dir.filePath("missing"), 1), 0);

  EXPECT_EQ(GetFileSizeByName(file), 5);
  // -1 marks a missing file or a folder, so that 0 remains a valid size.
  EXPECT_EQ(GetFileSizeByName(dir.filePath("missing")), -1);
  EXPECT_EQ(GetFileSizeByName(dir.path()), -1);
  // A named pipe without a writer gives its size at once instead of blocking.
  const QString fifo = dir.filePath("pipe");
  ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  EXPECT_EQ(GetFileSizeByName(fifo), 0);
}

TEST(FileUtilsTest, GetSpecialFolderPath) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString config = dir.filePath("config");
  TScopedEnv env("XDG_CONFIG_HOME", QFile::encodeName(config));

  EXPECT_EQ(GetSpecialFolderPath(26), config);
  EXPECT_TRUE(QDir(config).exists());                    // created when missing
  // 0x8000 | 26 is 0x801A; with the flag bit removed the folder number is 26 again.
  EXPECT_EQ(GetSpecialFolderPath(0x8000 | 26), config);  // CSIDL_FLAG_CREATE is ignored
  EXPECT_EQ(GetSpecialFolderPath(40), QDir::homePath());
  EXPECT_EQ(GetSpecialFolderPath(35), "/var/lib");
  EXPECT_EQ(GetSpecialFolderPath(0x77), config);  // unknown: the per-user app data folder

  // Neither the folder nor the fallback can be created: empty.
  WriteFile(dir.filePath("file"), "x");
  // "file" is a regular file, so no folder can be made below it. This object is destroyed before
  // env, which then still restores the original value.
  TScopedEnv blocked("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("file/config")));
  EXPECT_EQ(GetSpecialFolderPath(0x77), "");
}

TEST(FileUtilsTest, FileVersion) {
  EXPECT_EQ(GetFileVersionNumber(), KP_VERSION_NUMBER);
  // On Linux this path links to the running program, so the test binary must report its own
  // number.
  EXPECT_EQ(GetFileVersionNumber("/proc/self/exe"), KP_VERSION_NUMBER);
  EXPECT_EQ(GetFileVersionNumber("/bin/sh"), 0);
  EXPECT_EQ(GetFileVersionNumber("/no/such/file"), 0);
  // The number is the major part times 100 plus the minor part, which is not padded: 503 would
  // read "5.3" with the flag and "5" without it.
  EXPECT_EQ(GetFileVersionText(true, ""), QString::number(KP_VERSION_NUMBER / 100) + "." +
                                              QString::number(KP_VERSION_NUMBER % 100));
  EXPECT_EQ(GetFileVersionText(false, ""), QString::number(KP_VERSION_NUMBER / 100));
}

TEST(FileUtilsTest, GetDriveInfo) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TDriveInfo info;
  ASSERT_EQ(GetDriveInfo(dir.path(), info), 0);
  struct stat st {};
  ASSERT_EQ(stat(QFile::encodeName(dir.path()).constData(), &st), 0);
  // The device number is cut to 32 bits before it is widened, so the serial number cannot be
  // negative.
  EXPECT_EQ(info.DriveSerialNum, static_cast<qint64>(static_cast<quint32>(st.st_dev)));
  EXPECT_EQ(GetDriveSerialNumber(dir.path()), info.DriveSerialNum);
  EXPECT_FALSE(info.FileSystemName.isEmpty());
  EXPECT_GT(info.MaxFileNameLength, 0u);
  EXPECT_GT(info.TotalNumberOfBytes, 0);
  EXPECT_GE(info.TotalNumberOfBytes, info.TotalNumberOfFreeBytes);
  // Blocks reserved for the superuser count as free but are not available to the caller, so the
  // two values may differ.
  EXPECT_GE(info.TotalNumberOfFreeBytes, info.FreeBytesAvailableToCaller);
  EXPECT_TRUE(info.FileSystemFlags.testFlag(FS_CaseIsPreserved));
  EXPECT_EQ(info.BytesPerSector, 0u);

  for (const char* path : {"", "/no/such/folder"}) {
    TDriveInfo missing;
    // The old value shows that a failing call clears the structure instead of leaving data from an
    // earlier drive.
    missing.DriveName = "stale";
    EXPECT_EQ(GetDriveInfo(path, missing), 1) << path;
    EXPECT_TRUE(missing.DriveName.isEmpty());
    EXPECT_EQ(missing.TotalNumberOfBytes, 0);
    EXPECT_EQ(GetDriveSerialNumber(path), 0) << path;
  }
}

}  // namespace
}  // namespace kp
