/*
 * Runs the language download against a local HTTP server and checks what reaches the "langs"
 * folder under the data folder. StartService supplies the list and the files and points net at the
 * server; the list's first line is a status and the lines after it are file names, each fetched
 * with a request of its own. The tests then compare the returned TResult, the stored files and the
 * number of requests. The last test checks the rule for acceptable file names without a server.
 */
#include "NetTestSupport.h"

#include "foundation/LangConst.h"
#include "foundation/LanguageDownload.h"

#include <QDir>
#include <QFileInfo>

#include <map>
#include <string>

namespace kp {
namespace {

using test::HttpReply;
using test::HttpRequest;

const char kGerman[] =
    "[Language]\r\nid=1031\r\nname=Deutsch\r\n[Texts]\r\ncMsg007=Sind Sie sicher?\r\n";
const char kFrench[] = "[Language]\r\nid=1036\r\n[Texts]\r\ncMsg007=Vous en êtes sûr ?\r\n";

class LanguageDownloadTest : public NetTest {
 protected:
  // A web service with the list `list` and the files of `files` under /files/other/langs/.
  void StartService(std::string list, std::map<std::string, std::string> files = {}) {
    // The list and the files are captured by value, because the handler goes on answering after
    // StartService has returned.
    server = Serve([list, files](const HttpRequest& request) {
      if (request.target == "/getLangsList.php") return HttpReply::Text(list);
      const std::string prefix = "/files/other/langs/";
      // Searching backwards from position 0 can match only at the start, so this asks whether the
      // target begins with the prefix.
      if (request.target.rfind(prefix, 0) == 0) {
        const auto it = files.find(request.target.substr(prefix.size()));
        if (it != files.end()) return HttpReply::Text(it->second);
      }
      return HttpReply::Text({}, 404, "Not Found");
    });
    // Each start brings a new server with its own address, so net has to be pointed at it again.
    net.WebServiceAddress = Url(*server);
  }
  QString DataFolder() const { return Path("data"); }
  QString LangsFile(const QString& name) const { return Path("data/langs/") + name; }
  // A file that cannot be opened reads as empty, so a missing file fails the comparison with
  // expected contents.
  static QByteArray Read(const QString& fileName) {
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  TNetParams net;
  std::unique_ptr<test::LocalHttpServer> server;
};

TEST_F(LanguageDownloadTest, StoresTheListedFilesInTheDataFolder) {
  StartService("OK\r\n de.lng \r\nfr.lng\r\n", {{"de.lng", kGerman}, {"fr.lng", kFrench}});
  const TResult result = DownloadLanguageFiles(DataFolder(), net, nullptr);
  ASSERT_TRUE(result.IsOk()) << result.ErrS.toStdString();
  // Val carries the number of files stored.
  EXPECT_EQ(result.Val.toInt(), 2);
  EXPECT_EQ(Read(LangsFile("de.lng")), kGerman);  // the name was trimmed
  EXPECT_EQ(Read(LangsFile("fr.lng")), kFrench);

  TLanguageTexts german;
  ASSERT_TRUE(ReadLanguageFile(LangsFile("de.lng"), german).IsOk());
  EXPECT_EQ(german.info.id, 1031);
}

TEST_F(LanguageDownloadTest, OnlyBareLanguageFileNamesAreStored) {
  // The server would deliver the refused names too, in percent-encoded form, so their absence
  // afterwards comes from the refusal and not from a 404.
  const std::map<std::string, std::string> files = {{"..%2Fevil.lng", kGerman},
                                                    {"sub%2Fx.lng", kGerman},
                                                    {"readme.txt", kGerman},
                                                    {"broken.lng", "<html>maintenance</html>"},
                                                    {"it.lng", kGerman}};
  StartService(
      "OK\r\n../evil.lng\r\nsub/x.lng\r\n..\\up.lng\r\nreadme.txt\r\n.lng\r\n"
      "broken.lng\r\nmissing.lng\r\nit.lng",
      files);
  // A file that fails to download keeps what it held.
  ASSERT_TRUE(QDir().mkpath(Path("data/langs")));
  QFile kept(LangsFile("missing.lng"));
  ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
  kept.write(kFrench);
  kept.close();

  const TResult result = DownloadLanguageFiles(DataFolder(), net, nullptr);
  ASSERT_TRUE(result.IsOk()) << result.ErrS.toStdString();
  // Of the eight names listed five are refused, broken.lng arrives but is not a language file, and
  // missing.lng gives 404. Only it.lng counts, and the result as a whole is still a success.
  EXPECT_EQ(result.Val.toInt(), 1);
  const QStringList stored = QDir(Path("data/langs")).entryList(QDir::Files, QDir::Name);
  EXPECT_EQ(stored, QStringList({"it.lng", "missing.lng"}));
  EXPECT_EQ(Read(LangsFile("missing.lng")), kFrench);
  EXPECT_FALSE(QFileInfo::exists(Path("data/evil.lng")));

  // Only the list and the three acceptable names were requested.
  EXPECT_EQ(server->Requests().size(), 4u);
  EXPECT_TRUE(LogText().contains("Language download::refused file name=\"../evil.lng\""));
}

TEST_F(LanguageDownloadTest, ShortOrRefusedListsDownloadNothing) {
  struct Case {
    std::string list;
    QString error;
  };
  // A list without names is no error. After "ERROR" the second line, trimmed, becomes the error
  // text, and the name on the third line must not be fetched.
  const Case cases[] = {
      {"OK", ""},
      {"", ""},
      {"ERROR\r\n  Service closed for maintenance \r\nde.lng", "Service closed for maintenance"},
  };
  for (const Case& c : cases) {
    StartService(c.list, {{"de.lng", kGerman}});
    const TResult result = DownloadLanguageFiles(DataFolder(), net, nullptr);
    EXPECT_EQ(result.ErrS, c.error) << c.list;
    // One request, for the list itself; the count starts afresh because each pass starts a new
    // server.
    EXPECT_EQ(server->Requests().size(), 1u) << c.list;
  }
  // The folder is not created when there is nothing to store.
  EXPECT_FALSE(QFileInfo::exists(Path("data/langs")));
}

TEST_F(LanguageDownloadTest, FailuresEndTheDownloadWithTheirText) {
  StartService("OK\r\nde.lng", {{"de.lng", kGerman}});

  // The langs folder cannot be created where a file stands.
  QFile blocker(Path("blocked"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  EXPECT_EQ(DownloadLanguageFiles(Path("blocked"), net, nullptr).ErrS,
            "Unsuccessful attempt to create " + QDir(Path("blocked")).filePath("langs"));

  // The extra path makes the request for the list itself miss, and the status line of the answer
  // becomes the error text.
  net.WebServiceAddress = Url(*server, "/nothing-here");
  EXPECT_EQ(DownloadLanguageFiles(DataFolder(), net, nullptr).ErrS, "HTTP/1.1 404 Not Found");
  net.WebServiceAddress.clear();
  EXPECT_EQ(DownloadLanguageFiles(DataFolder(), net, nullptr).ErrS,
            "The address of the web service is not set.");
}

TEST(LanguageFileNameTest, OnlyBareLngNames) {
  struct Case {
    const char* name;
    bool accepted;
  };
  // The extension may be in any letter case but must come last, and something must precede it. A
  // leading dot, a path separator, a drive prefix or a line break rules the name out; blanks and
  // hyphens inside it do not.
  const Case cases[] = {{"de.lng", true},        {"Deutsch.LNG", true},  {"pt-BR 2.lng", true},
                        {".lng", false},         {".hidden.lng", false}, {"../de.lng", false},
                        {"langs/de.lng", false}, {"c:\\de.lng", false},  {"de.lng.exe", false},
                        {"de\n.lng", false}};
  for (const Case& c : cases) EXPECT_EQ(IsLanguageFileName(c.name), c.accepted) << c.name;
}

}  // namespace
}  // namespace kp
