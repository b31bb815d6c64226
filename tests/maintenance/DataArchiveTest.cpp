#include "maintenance/DataArchive.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <zip.h>

#include <map>

namespace kp {
namespace {

void Write(const QString& file, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(file).absolutePath());
  QFile out(file);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(bytes);
}

// Every file under the folder by its relative path, with its bytes; folders named in `skip`
// (relative, first component) are left out.
std::map<QString, QByteArray> Snapshot(const QString& folder, const QStringList& skip = {}) {
  std::map<QString, QByteArray> files;
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    const QString relative = QDir(folder).relativeFilePath(file);
    bool skipped = false;
    for (const QString& s : skip) skipped |= relative.startsWith(s);
    if (skipped) continue;
    QFile in(file);
    in.open(QIODevice::ReadOnly);
    files[relative] = in.readAll();
  }
  return files;
}

// Entry name -> bytes of a zip.
std::map<QString, QByteArray> ZipEntries(const QString& file) {
  std::map<QString, QByteArray> entries;
  zip_t* archive = zip_open(QFile::encodeName(file).constData(), ZIP_RDONLY, nullptr);
  if (!archive) return entries;
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    zip_stat_t stat;
    zip_stat_index(archive, i, 0, &stat);
    QByteArray bytes(static_cast<qsizetype>(stat.size), '\0');
    zip_file_t* entry = zip_fopen_index(archive, i, 0);
    zip_fread(entry, bytes.data(), stat.size);
    zip_fclose(entry);
    entries[QString::fromUtf8(stat.name)] = bytes;
  }
  zip_close(archive);
  return entries;
}

// A zip with the given entries; a value starting with "link:" makes a symbolic link entry.
void MakeZip(const QString& file, const std::vector<std::pair<QString, QByteArray>>& entries) {
  zip_t* archive =
      zip_open(QFile::encodeName(file).constData(), ZIP_CREATE | ZIP_TRUNCATE, nullptr);
  ASSERT_NE(archive, nullptr);
  for (const auto& [name, bytes] : entries) {
    const bool link = bytes.startsWith("link:");
    const QByteArray content = link ? bytes.mid(5) : bytes;
    char* copy = static_cast<char*>(std::malloc(static_cast<size_t>(content.size()) + 1));
    std::memcpy(copy, content.constData(), static_cast<size_t>(content.size()));
    zip_source_t* source = zip_source_buffer(archive, copy, content.size(), 1);
    const zip_int64_t index = zip_file_add(archive, name.toUtf8().constData(), source, 0);
    ASSERT_GE(index, 0);
    if (link) zip_file_set_external_attributes(archive, index, 0, ZIP_OPSYS_UNIX, (0120777u) << 16);
  }
  ASSERT_EQ(zip_close(archive), 0);
}

class DataArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root_.isValid());
    data_ = root_.path() + QStringLiteral("/data/");
    folders_.Data = data_;
    folders_.Log = data_ + QStringLiteral("Log");
    folders_.LocalUserSettings = data_ + QStringLiteral("LocalUserSettings");
    folders_.UserSettings = data_ + QStringLiteral("UserSettings");
    folders_.Users = data_ + QStringLiteral("Users");
    folders_.PrintSettings = data_ + QStringLiteral("PrintSettings");
    folders_.Labels = data_ + QStringLiteral("Labels");
    folders_.SharedImportSettings = data_ + QStringLiteral("SharedImportSettings");
    folders_.Tasks = data_ + QStringLiteral("Tasks");
    folders_.History = data_ + QStringLiteral("History");
    folders_.PrintData = data_ + QStringLiteral("PrintData");
    folders_.PrintHistory = data_ + QStringLiteral("PrintHistory");
    folders_.Counters = data_ + QStringLiteral("Counters");
    folders_.Application = root_.path() + QStringLiteral("/program/");

    Write(data_ + "config.json",
          R"({"Proxy": {"Host": "proxy.local", "Password": "ProxyPa55"},
              "Database": {"ConnectionString": "Driver=PG;Server=db;Uid=sa;Pwd=DbSecret9;"},
              "WebService": {"ApiKey": "KEY-7788-XYZ", "Address": "https://svc.example"}})");
    Write(data_ + "app.ini", "[net]\nhost=db\npassword=IniSecret3\n");
    Write(data_ + "Labels/shelf/box label.json", R"({"Name":"box","Width":50})");
    Write(data_ + "Users/users.json",
          R"({"Users":[{"Name":"anna","PasswordHash":"HashSecret4"}]})");
    Write(data_ + "Tasks/nightly.json", R"({"Url":"ftp://bob:FtpSecret5@files.local/in"})");
    Write(data_ + "History/h.db", QByteArray("SQLite\0\x01\x02", 9));
    Write(data_ + "PrintData/d.csv", "a;b\n1;2\n");
    Write(data_ + "Counters/c.json", R"({"n":41})");
    Write(data_ + "Log/Kestrelpad.log", "started\n");
    Write(data_ + "Log/Kestrelpad.log_20240101", "old run\n");
    Write(folders_.Application + "installLog.txt", "installed\n");
  }

  QString Collect(bool forSupport, const QString& archive) {
    return CollectAllData(folders_, forSupport, archive, QStringLiteral("Computer info: test"));
  }

  QTemporaryDir root_;
  QString data_;
  TArchiveFolders folders_;
};

TEST_F(DataArchiveTest, BackupThenRestoreGivesTheSameDataFolderBack) {
  const QString archive = root_.path() + "/backup.zip";
  ASSERT_EQ(Collect(false, archive), QString());
  const auto before = Snapshot(data_, {"Log/"});
  // Neither auxiliary file stays in the data folder.
  EXPECT_FALSE(QFile::exists(data_ + kArchiveLogName));
  EXPECT_FALSE(QFile::exists(data_ + kArchiveListName));

  const auto entries = ZipEntries(archive);
  EXPECT_TRUE(entries.count("Labels/shelf/box label.json"));
  EXPECT_TRUE(entries.count("History/h.db"));
  EXPECT_TRUE(entries.count(kArchiveLogName));
  EXPECT_TRUE(entries.at(kArchiveListName).contains("PrintData/d.csv\t["));
  EXPECT_FALSE(entries.count("Log/Kestrelpad.log"));
  EXPECT_FALSE(entries.count("installLog.txt"));

  Write(data_ + "config.json", "changed");
  Write(data_ + "Labels/new.json", "{}");
  QFile::remove(data_ + "Counters/c.json");

  QString kept;
  ASSERT_EQ(RestoreAllData(data_, archive, {}, &kept), QString());
  EXPECT_EQ(Snapshot(data_, {"Log/", kPreRestorationFolder}), before);
  // The data before the restore is kept aside, the newest in its own folder.
  EXPECT_TRUE(kept.startsWith(data_ + kPreRestorationFolder));
  EXPECT_EQ(Snapshot(kept).at("config.json"), QByteArray("changed"));

  // A second restore leaves the first kept folder where it is.
  QString second;
  ASSERT_EQ(RestoreAllData(data_, archive, {}, &second), QString());
  EXPECT_TRUE(QFileInfo(kept).isDir());
  EXPECT_NE(second, kept);
  EXPECT_FALSE(QFileInfo::exists(second + QDir(kept).dirName()));
  EXPECT_EQ(Snapshot(kept).at("config.json"), QByteArray("changed"));
}

TEST_F(DataArchiveTest, AHostileOrForeignArchiveIsRefusedAndChangesNothing) {
  const auto before = Snapshot(data_);
  const struct {
    const char* name;
    std::vector<std::pair<QString, QByteArray>> entries;
    const char* reason;
  } cases[] = {
      {"parent", {{kArchiveLogName, "log"}, {"../x", "escaped"}}, "leaves the folder"},
      {"nested parent",
       {{kArchiveLogName, "log"}, {"Labels/../../x", "escaped"}},
       "leaves the folder"},
      {"absolute", {{kArchiveLogName, "log"}, {"/etc/x", "escaped"}}, "absolute path"},
      {"link", {{kArchiveLogName, "log"}, {"Labels/out", "link:/etc"}}, "is a link"},
      {"no log entry", {{"config.json", "{}"}}, "does not include the file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString archive = root_.path() + "/hostile.zip";
    MakeZip(archive, c.entries);
    const QString error = RestoreAllData(data_, archive);
    EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
    EXPECT_EQ(Snapshot(data_), before);
    EXPECT_FALSE(QFileInfo::exists(root_.path() + "/x"));
    // No temporary folder is left beside the data folder.
    EXPECT_EQ(QDir(root_.path()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"data", "program"}));
  }
}

TEST_F(DataArchiveTest, ADamagedBackupChangesNothing) {
  const QString archive = root_.path() + "/backup.zip";
  ASSERT_EQ(Collect(false, archive), QString());
  // Damage the stored data in the middle while the directory at the end stays readable: some
  // entries extract, a later one fails its check.
  QFile file(archive);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  const qint64 size = file.size();
  for (qint64 at = size / 3; at < size / 2; at += 7) {
    file.seek(at);
    file.write("\xff\x00\xff", 3);
  }
  file.close();
  const auto before = Snapshot(data_);
  EXPECT_NE(RestoreAllData(data_, archive), QString());
  EXPECT_EQ(Snapshot(data_), before);
}

TEST_F(DataArchiveTest, TheSupportArchiveHoldsLogsAndNoSecret) {
  const QString archive = root_.path() + "/support.zip";
  ASSERT_EQ(Collect(true, archive), QString());
  QByteArray all;
  QStringList names;
  for (const auto& [name, bytes] : ZipEntries(archive)) {
    names << name;
    all += bytes;
  }
  for (const char* secret :
       {"ProxyPa55", "DbSecret9", "KEY-7788-XYZ", "IniSecret3", "HashSecret4", "FtpSecret5"})
    EXPECT_FALSE(all.contains(secret)) << secret;
  // What is not secret stays.
  EXPECT_TRUE(all.contains("proxy.local"));
  EXPECT_TRUE(all.contains("Server=db;Uid=sa"));
  const QString data = QDir::cleanPath(data_).mid(1) + u'/';
  EXPECT_TRUE(names.contains(data + "Log/Kestrelpad.log"));
  EXPECT_TRUE(names.contains(data + "Log/Kestrelpad.log_20240101"));
  EXPECT_TRUE(names.contains(QDir::cleanPath(folders_.Application).mid(1) + "/installLog.txt"));
  EXPECT_FALSE(names.contains(data + "History/h.db"));
  EXPECT_FALSE(names.contains(data + "Counters/c.json"));
  EXPECT_TRUE(names.contains(kArchiveLogName));
}

TEST_F(DataArchiveTest, AFileOutsideTheDataFolderIsStoredUnderItsBareName) {
  const QString outside = root_.path() + "/elsewhere/";
  Write(outside + "shared/import.json", "{}");
  folders_.SharedImportSettings = outside;
  const QString archive = root_.path() + "/backup.zip";
  ASSERT_EQ(Collect(false, archive), QString());
  EXPECT_TRUE(ZipEntries(archive).count("import.json"));
}

TEST_F(DataArchiveTest, AnArchiveThatCannotBeWrittenLeavesNothingBehind) {
  // The archive's folder is a file: nothing can be written there, whoever runs the test.
  Write(root_.path() + "/notafolder", "x");
  EXPECT_NE(Collect(false, root_.path() + "/notafolder/backup.zip"), QString());
  EXPECT_FALSE(QFile::exists(data_ + kArchiveLogName));
  EXPECT_FALSE(QFile::exists(data_ + kArchiveListName));
}

}  // namespace
}  // namespace kp
