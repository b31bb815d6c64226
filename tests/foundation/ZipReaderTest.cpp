// The zip reader refuses what is no archive, an entry that inflates past the limit and a
// damaged entry, each with its text; names are matched as the reader was made to match them.
#include "foundation/ZipReader.h"

#include <zip.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace kp {
namespace {

using TEntries = std::vector<std::pair<const char*, QByteArray>>;

// Each test gets its own temporary folder, removed with the fixture; SetUp stops a test whose
// folder could not be made.
class ZipReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }

  // An archive of the entries, deflated unless `stored`.
  QString MakeZip(const char* name, const TEntries& entries, bool stored = false) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    int code = 0;
    zip_t* archive =
        zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    EXPECT_NE(archive, nullptr);
    // EXPECT does not stop the function, and ASSERT cannot be used where a value is returned, so a
    // null archive needs this exit before the calls below.
    if (!archive) return path;
    for (const auto& [entry, data] : entries) {
      // libzip does not copy the bytes and reads them only in zip_close, so entries must live
      // until then. The final 0 leaves freeing them to the caller.
      zip_source_t* source = zip_source_buffer(archive, data.constData(), data.size(), 0);
      const zip_int64_t index = zip_file_add(archive, entry, source, ZIP_FL_ENC_UTF_8);
      EXPECT_GE(index, 0) << entry;
      zip_set_file_compression(archive, index, stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    }
    // Compressing and writing happen here, so many errors show up only in this result.
    EXPECT_EQ(zip_close(archive), 0);
    return path;
  }
  QString MakeFile(const char* name, const QByteArray& bytes) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }
  static QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  QTemporaryDir dir;
};

TEST_F(ZipReaderTest, InputThatIsNoArchiveIsRefused) {
  const QString text = MakeFile("text.zip", "not a zip at all");
  const QString empty = MakeFile("empty.zip", "");
  struct Case {
    QString path;
    bool notAZip;
    QString error;
  };
  // NotAZip tells a wrong format from a file that could not be opened: a missing file is an error
  // too, but leaves it false.
  const Case cases[] = {
      {text, true, QStringLiteral("Cannot open \"%1\": Not a zip archive").arg(text)},
      // libzip would open an empty file as an empty archive.
      {empty, true, QStringLiteral("Cannot open \"%1\": Not a zip archive").arg(empty)},
      {dir.filePath("missing.zip"), false,
       QStringLiteral("Cannot open \"%1\": No such file").arg(dir.filePath("missing.zip"))},
  };
  for (const Case& c : cases) {
    TZipReader zip;
    EXPECT_EQ(zip.Open(c.path).ErrS, c.error);
    EXPECT_EQ(zip.NotAZip(), c.notAZip) << c.path.toStdString();
    QByteArray data;
    // After a failed Open the reader stays closed, and reading gives its own error.
    EXPECT_EQ(zip.ReadAll(QStringLiteral("a"), data).ErrS, QStringLiteral("No package is open."));
  }
  // The second input begins with the signature of a zip entry but has no directory at its end, so
  // a matching start is not enough.
  for (const QByteArray& bytes : {QByteArray(), QByteArray("PK\x03\x04 and then nothing")}) {
    TZipReader zip;
    EXPECT_FALSE(zip.OpenData(bytes).IsOk());
    EXPECT_TRUE(zip.NotAZip()) << bytes.constData();
  }
}

TEST_F(ZipReaderTest, EntryThatInflatesPastTheLimitIsRefused) {
  // 4 MiB of zeros deflate to a few KiB: the size is only known by inflating.
  const QByteArray zeros(4 * 1024 * 1024, '\0');
  const QString path = MakeZip("bomb.zip", {{"zeros.bin", zeros}});
  // The archive is far below the 1 MiB limit used next, so a refusal can come only from the
  // inflated size.
  ASSERT_LT(QFile(path).size(), 64 * 1024);
  TZipReader zip;
  ASSERT_TRUE(zip.Open(path).IsOk());
  QByteArray data;
  EXPECT_EQ(zip.ReadAll(QStringLiteral("zeros.bin"), data, 1024 * 1024).ErrS,
            QStringLiteral("The package part \"zeros.bin\" is too large."));
  EXPECT_TRUE(data.isEmpty());
  // A limit equal to the entry's size is accepted, and the refusal before it has not made the
  // reader unusable.
  EXPECT_TRUE(zip.ReadAll(QStringLiteral("zeros.bin"), data, zeros.size()).IsOk());
  EXPECT_EQ(data, zeros);
}

TEST_F(ZipReaderTest, DamagedEntryGivesAnErrorAndNoData) {
  const QByteArray content("the content of the entry, stored as it is");
  // Stored without compression, the content appears unchanged in the archive and can be found
  // there. In a deflated entry a changed byte could fail in inflating before the checksum is
  // compared.
  QByteArray bytes = ReadFile(MakeZip("stored.zip", {{"entry.txt", content}}, true));
  const qsizetype at = bytes.indexOf(content);
  ASSERT_GE(at, 0);
  // Replacing a byte keeps every offset valid, so the archive still opens and the damage shows
  // only on reading.
  bytes[at] = 'T';  // the checksum no longer fits
  TZipReader zip;
  ASSERT_TRUE(zip.OpenData(bytes).IsOk());
  QByteArray data;
  EXPECT_EQ(zip.ReadAll(QStringLiteral("entry.txt"), data).ErrS,
            QStringLiteral("Cannot read the package part \"entry.txt\": CRC error"));
  EXPECT_TRUE(data.isEmpty());
}

TEST_F(ZipReaderTest, NamesMatchExactlyOrWithoutLetterCase) {
  const QString path = MakeZip("names.zip", {{"Objects.txt", "{}"}});
  TZipReader exact;
  // Exact matching is the default; ignoring letter case has to be asked for.
  TZipReader anyCase(TZipReader::TNames::IgnoreCase);
  ASSERT_TRUE(exact.Open(path).IsOk());
  ASSERT_TRUE(anyCase.Open(path).IsOk());
  QByteArray data;
  EXPECT_TRUE(exact.Contains(QStringLiteral("Objects.txt")));
  EXPECT_FALSE(exact.Contains(QStringLiteral("objects.TXT")));
  // The error names the part as it was requested, and agrees with Contains.
  EXPECT_EQ(exact.ReadAll(QStringLiteral("objects.TXT"), data).ErrS,
            QStringLiteral("The package has no readable part \"objects.TXT\"."));
  EXPECT_TRUE(anyCase.Contains(QStringLiteral("objects.TXT")));
  EXPECT_TRUE(anyCase.ReadAll(QStringLiteral("objects.TXT"), data).IsOk());
  EXPECT_EQ(data, "{}");
}

}  // namespace
}  // namespace kp
