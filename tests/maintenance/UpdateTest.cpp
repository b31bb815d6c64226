/*
 * Runs an update object through its check and download against a local HTTP server whose replies
 * each test sets by path. A check asks /updates.php and turns the answer into fields; a download
 * fetches the package and its signature from the address in UpdateDownloadURL. Both work in the
 * background, so a test starts one, polls until the state is usChecked or usDownloaded, and only
 * then reads the results. These states are reached after a failure too, so Err is what separates
 * success from failure.
 */
#include "maintenance/Update.h"

#include "foundation/Crypto.h"
#include "support/HttpKit.h"
#include "support/UpdateSigning.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

namespace kp {
namespace {

using test::TestSigner;

// Polls every 10 ms for at most 20 seconds, then reads the state once more for the result. A state
// that lasts less than one poll can be missed, so wait only for states in which the update comes
// to rest.
bool WaitFor(const TUpdate& update, TUpdateState state) {
  QElapsedTimer timer;
  timer.start();
  while (update.UpdateState() != state && timer.elapsed() < 20000) QThread::msleep(10);
  return update.UpdateState() == state;
}

class UpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    update_.ProgramSite = QString::fromStdString(server_.Url());
    update_.QueryKey = QStringLiteral("k3y!");
    update_.ProgType = 26;
    update_.RunningVersion = 2605;
    update_.PublicKey = signer_.PublicKey();
    // The folder is given with its closing slash, separate from the file name.
    update_.UpdateFilePath = folder_.path() + u'/';
    update_.UpdateFileName = UpdatePackageName(QStringLiteral("2026"));
    // The packages in these tests are plain text with the version as their first line, such as
    // 2607, so the version is read by a test function and not from a real package.
    update_.FileVersion = test::FirstLineVersion;
  }

  // Looks the reply up by path alone: for "/updates.php?arr=..." the question mark is at 12, which
  // leaves "/updates.php". Without a query, find() gives npos and substr() keeps the whole target.
  // A path with no reply set gets a 404.
  test::HttpReply Serve(const test::HttpRequest& request) {
    std::lock_guard lock(lock_);
    const auto found = replies_.find(request.target.substr(0, request.target.find('?')));
    return found == replies_.end() ? test::HttpReply::Text("not here", 404, "Not Found")
                                   : test::HttpReply::Text(found->second);
  }
  void Reply(const std::string& path, const std::string& body) {
    std::lock_guard lock(lock_);
    replies_[path] = body;
  }
  // A failed ASSERT here leaves only this helper, and the calling test still goes on to its own
  // expectations.
  void Check() {
    update_.CheckUpdate();
    ASSERT_TRUE(WaitFor(update_, usChecked));
  }

  std::mutex lock_;
  std::map<std::string, std::string> replies_;
  // The handler uses lock_ and replies_, so the server is declared after them and destroyed before
  // them. update_ comes last and is therefore destroyed first, while the server and the folder
  // still exist.
  test::LocalHttpServer server_{[this](const test::HttpRequest& r) { return Serve(r); }};
  TestSigner signer_;
  QTemporaryDir folder_;
  TUpdate update_;
};

TEST_F(UpdateTest, ACheckFindsAnUpdateAndSendsItsQueryEnciphered) {
  // The leading 1 marks an answer with content. Bracketed lines fill fields, the address follows
  // [FileForUpdate] on a line of its own, and the plain line becomes the description together with
  // its line break.
  Reply(
      "/updates.php",
      "1\r\n[version=2607]\r\n[versionDate=2026-11-02]\r\nBetter barcodes\r\n[FileForUpdate]\r\n" +
          server_.Url("/pkg.deb") + "\r\n[id=12]\r\n[EULA=https://example.invalid/eula]\r\n");
  Check();
  EXPECT_EQ(update_.Err, QString());
  EXPECT_EQ(update_.UpdateVersion, 2607);
  EXPECT_EQ(update_.UpdateDownloadURL, QString::fromStdString(server_.Url("/pkg.deb")));
  EXPECT_EQ(update_.UpdateDescription, QStringLiteral("Better barcodes\r\n"));
  EXPECT_EQ(update_.UpdateID, 12);
  EXPECT_EQ(update_.UpdateEULA, QStringLiteral("https://example.invalid/eula"));
  EXPECT_NE(update_.UpdateVersionDate, 0);
  const std::string target = server_.Requests().back().target;
  // Takes everything after "arr=" up to the end of the target, so arr has to stay the last
  // parameter of the query.
  const QString query = QString::fromStdString(target.substr(target.find("arr=") + 4));
  // Deciphering with the same key gives fields joined by "@#$^!": the program type 26, the running
  // version 2605, an empty field and 0.
  EXPECT_EQ(RC4EncryptText(QStringLiteral("k3y!"), query, true, true, 16),
            QStringLiteral("26@#$^!2605@#$^!@#$^!0"));
}

TEST_F(UpdateTest, AnswersAreReadAsTheServiceMeansThem) {
  // An answer of 0 reports the running version, 2605, and passes the other lines on as
  // description. Of a repeated version or infotype the first counts: 2607 and not 2609, 0 and not
  // 5. A version that is no number puts its own line into the description and swallows the line
  // after it. An infoType of -1 means that none was given.
  const struct {
    const char* name;
    const char* body;
    int version;
    const char* description;
    int infoType;
    const char* error;
  } cases[] = {
      {"no newer version", "0\r\na\r\nb\r\nc\r\n", 2605, "a\r\nb\r\nc\r\n", -1, ""},
      {"site message", "1\r\n[infotype=0]\r\n[infotype=5]\r\nMaintenance tonight\r\n", 0,
       "Maintenance tonight\r\n", 0, ""},
      {"first version counts", "1\r\n[version=2607]\r\n[version=2609]\r\n", 2607, "", -1, ""},
      {"bad number loses the next line", "1\r\n[version=soon]\r\nlost\r\nkept\r\n", 0,
       "[version=soon]\r\nkept\r\n", -1, ""},
      {"service error", "-1\r\nLicence blocked\r\n", 0, "", -1,
       "Error checking update.Licence blocked"},
      {"empty answer", "", 0, "", -1, "Error checking update. Empty answer."},
      {"unknown answer", "<html>", 0, "", -1, "Error checking update."},
  };
  // One update object goes through all the cases, so the expected values also show that a check
  // clears old results: the version 2605 of the first case is 0 in the second.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reply("/updates.php", c.body);
    Check();
    EXPECT_EQ(update_.UpdateVersion, c.version);
    EXPECT_EQ(update_.UpdateDescription, QString::fromUtf8(c.description));
    EXPECT_EQ(update_.UpdateInfoType, c.infoType);
    EXPECT_EQ(update_.Err, QString::fromUtf8(c.error));
    // Leaves usChecked behind, so that the next wait cannot be satisfied by the state of this
    // round.
    update_.SetUpdateState(usWait);
  }
}

TEST_F(UpdateTest, TheLargestMessageIdCountsAcrossChecks) {
  // 30 stays the result although 7 follows it in the same answer and 9 comes with the next check:
  // a smaller number never replaces a larger one.
  Reply("/updates.php", "1\r\n[id=30]\r\n[id=7]\r\n");
  Check();
  Reply("/updates.php", "1\r\n[id=9]\r\n");
  Check();
  EXPECT_EQ(update_.UpdateID, 30);
}

TEST_F(UpdateTest, AServiceThatDoesNotAnswerEndsWithTheError) {
  // Nothing is expected to listen on port 9 of the loopback address, so the request fails. Only
  // the start of the message is compared, since the rest depends on the network error.
  update_.ProgramSite = QStringLiteral("http://127.0.0.1:9");
  Check();
  EXPECT_TRUE(update_.Err.startsWith(QStringLiteral("Error checking update. ")))
      << update_.Err.toStdString();
}

TEST_F(UpdateTest, ASignedPackageIsDownloadedWithProgress) {
  // The version line adds 5 bytes to the 300000, so length and position must both end at 300005.
  const std::string package = "2607\n" + std::string(300000, 'p');
  Reply("/pkg.deb", package);
  // The signature is a separate file, fetched from the package address with ".sig" added.
  Reply("/pkg.deb.sig", signer_.Sign(package));
  update_.UpdateDownloadURL = QString::fromStdString(server_.Url("/pkg.deb"));
  update_.UpdateVersion = 2607;
  update_.DownloadUpdate();
  update_.CheckUpdate();  // does nothing while the download runs
  ASSERT_TRUE(WaitFor(update_, usDownloaded));
  EXPECT_EQ(update_.Err, QString());
  EXPECT_EQ(update_.FileLength.load(), static_cast<qint64>(package.size()));
  EXPECT_EQ(update_.FilePos.load(), static_cast<qint64>(package.size()));
  EXPECT_TRUE(update_.IsUpdateFileAlreadyExists());
  EXPECT_FALSE(QFile::exists(update_.UpdateFile() + ".downloading"));
  // Proves that the CheckUpdate() call during the download sent nothing, since a check would have
  // asked for /updates.php.
  for (const auto& request : server_.Requests())
    EXPECT_EQ(request.target.find("/updates.php"), std::string::npos);
}

TEST_F(UpdateTest, APackageWhoseSignatureDoesNotVerifyIsRefusedAndDeleted) {
  const std::string package = "2607\nreal";
  // The first case serves other bytes than those signed, the second a valid signature from a fresh
  // key that does not match update_.PublicKey. "abc" cannot be read as a signature at all and so
  // gets a different message.
  const struct {
    const char* name;
    std::string body;
    std::string signature;
    const char* error;
  } cases[] = {
      {"changed on the way", package + "evil", signer_.Sign(package), "does not verify"},
      {"another key", package, TestSigner().Sign(package), "does not verify"},
      {"damaged signature", package, "abc", "missing or damaged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reply("/pkg.deb", c.body);
    Reply("/pkg.deb.sig", c.signature);
    update_.UpdateDownloadURL = QString::fromStdString(server_.Url("/pkg.deb"));
    update_.UpdateVersion = 2607;
    update_.DownloadUpdate();
    ASSERT_TRUE(WaitFor(update_, usDownloaded));
    EXPECT_TRUE(update_.Err.contains(QLatin1String(c.error))) << update_.Err.toStdString();
    // After a refusal neither the finished file nor its ".downloading" form may remain, otherwise
    // a rejected package could later pass for a downloaded one.
    EXPECT_FALSE(QFile::exists(update_.UpdateFile()));
    EXPECT_FALSE(QFile::exists(update_.UpdateFile() + ".downloading"));
    EXPECT_FALSE(update_.IsUpdateFileAlreadyExists());
  }
}

TEST_F(UpdateTest, APackageNoNewerThanTheProgramIsNoUpdate) {
  // The signature is valid here, so the refusal comes from the version alone. An equal version is
  // refused as well, and 2605 is written as 26.5 in the message.
  const std::string package = "2605\nsame";
  Reply("/pkg.deb", package);
  Reply("/pkg.deb.sig", signer_.Sign(package));
  update_.UpdateDownloadURL = QString::fromStdString(server_.Url("/pkg.deb"));
  update_.UpdateVersion = 2605;
  update_.DownloadUpdate();
  ASSERT_TRUE(WaitFor(update_, usDownloaded));
  EXPECT_EQ(update_.Err,
            QStringLiteral("Downloaded update file version 26.5 is equal or less than current "
                           "program version."));
  // With CheckUpdateAll the package of the running version counts as downloaded.
  update_.CheckUpdateAll = true;
  EXPECT_TRUE(update_.IsUpdateFileAlreadyExists());
}

}  // namespace
}  // namespace kp
