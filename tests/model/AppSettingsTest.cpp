/*
 * Tests the main configuration: taking over an ini file, reading and writing config.json, and
 * answers worked out from the settings, such as allowed printers, the server port and the site
 * address. A successful read or save becomes the base that IsModified compares with;
 * SaveToFile(false) writes only when something differs from it, while true forces a save. To prove
 * that a value was really stored, some tests read the file into a second TAppSettings that shares
 * only the data folder.
 */
#include "SettingsTestSupport.h"

#include "foundation/Crypto.h"
#include "model/settings/MachineDataProtection.h"
#include "model/settings/PrinterNames.h"

#include <QFileInfo>

#include <sys/stat.h>

namespace kp {
namespace {

// Makes the written config.json comparable byte for byte with a stored fixture by fixing the parts
// that differ between runs: folder texts, the time of writing and the protected password.
class AppSettingsTest : public SettingsTest {
 protected:
  // Fixed folder texts, so the written file does not depend on the temporary folder.
  void UseFixedFolders() {
    TFolderLocations& f = settings->Locations.Folders;
    f.UserSettings = "/srv/kp/User settings";
    f.Labels = "/srv/kp/Labels";
    f.PrintData = "/srv/kp/Print data";
    f.PrintSettings = "/srv/kp/Print settings";
    f.PrintHistory = "/srv/kp/Print history";
    f.Counters = "/srv/kp/Counters";
    f.Users = "/srv/kp/Users";
    f.Catalogs = "/srv/kp/Catalogs";
  }
  QString ConfigPath() const { return DataPath("config.json"); }
  // The written file with its time of writing and its protected password (random nonce) in a
  // fixed form; the password must be in the protected form.
  QByteArray NormalizedConfig() {
    QByteArray bytes = WithFixedDate(ReadBytes(ConfigPath()), "2026-01-01T00:00:00.000Z");
    static const QRegularExpression password(R"re("password": "([^"]*)")re");
    // The first three bytes are the UTF-8 byte order mark. They are cut off before decoding and
    // put back at the end, so the fixture file must start with the mark too.
    QString text = QString::fromUtf8(bytes.mid(3));
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const auto match = password.match(text);
    EXPECT_TRUE(match.hasMatch());
    // An empty password stays empty, so the comparison still tells a file without a password from
    // one with a protected password.
    if (!match.captured(1).isEmpty()) {
      EXPECT_TRUE(TMachineDataProtection::IsProtectedForm(match.captured(1)));
      text.replace(match.capturedStart(1), match.capturedLength(1), QStringLiteral("PROTECTED"));
    }
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
  }
};

TEST_F(AppSettingsTest, MigratedIniIsSavedInTheFileForm) {
  CopyFixture("config.ini", DataPath("config.ini"));
  ASSERT_TRUE(settings->LegacyConfigExists());
  settings->MigrateFromIni();
  EXPECT_EQ(settings->LangID, 1031);
  EXPECT_EQ(settings->ProxyParams.Server, "proxy.example.test");
  EXPECT_EQ(settings->ProxyParams.Password, "s3cret");
  EXPECT_EQ(settings->ProxyParams.Port, 3128u);
  EXPECT_TRUE(settings->ProxyParams.UseProxy);
  EXPECT_TRUE(settings->ProxyParams.BasicAuthentication);
  EXPECT_EQ(settings->NetParams.UserAgent,
            "Kestrelpad/15 (Windows NT 10.0; Win64; x64; KHTML, like Gecko)");
  EXPECT_EQ(settings->Theme, 3);  // the [OTHER] section is not read
  EXPECT_TRUE(settings->UseClipboardInsteadOfHttpForDataExchange);
  EXPECT_TRUE(settings->RejectRequestsWithEmptyOrInvalidApiKey);
  EXPECT_TRUE(settings->LogRequests);
  EXPECT_FALSE(settings->PortNumberDependsOnTheSessionNumberIfItIsRdp);

  UseFixedFolders();
  ASSERT_EQ(settings->SaveToFile(true), "");
  EXPECT_EQ(NormalizedConfig(), FixtureBytes("config_migrated.json"));
  // NormalizedConfig has already replaced the password, so the raw bytes are searched for the
  // plain text separately.
  EXPECT_FALSE(ReadBytes(ConfigPath()).contains("s3cret"));

  // Migrated once: the older file is moved aside.
  EXPECT_TRUE(settings->RetireLegacyConfig());
  EXPECT_FALSE(settings->LegacyConfigExists());
  EXPECT_TRUE(QFileInfo::exists(DataPath("config.ini_old")));

  // The protected password reads back on the same machine key.
  TAppSettings reread;
  // The data folder is all the second object needs to find both config.json and the key that opens
  // the password.
  reread.Locations.Folders.Data = settings->Locations.Folders.Data;
  ASSERT_EQ(reread.LoadFromFile(), "");
  EXPECT_EQ(reread.ProxyParams.Password, "s3cret");
  EXPECT_FALSE(reread.IsModified());
}

TEST_F(AppSettingsTest, OlderConfigMovesFoldersOfTheOldMajorVersionAndProtectsThePassword) {
  CopyFixture("config_v2512.json", ConfigPath());
  ASSERT_EQ(settings->LoadFromFile(), "");
  const TFolderLocations& f = settings->Locations.Folders;
  // StoredVersion keeps the version found in the file until a save sets it to the program's own,
  // 2634 below.
  EXPECT_EQ(settings->StoredVersion, 2512);
  EXPECT_EQ(f.UserSettings, "/srv/Kestrelpad26/User settings");  // trimmed, then rewritten
  EXPECT_EQ(f.Labels, "/srv/Kestrelpad26/Labels");
  EXPECT_EQ(f.Catalogs, "/srv/kestrelpad15/Catalogs");  // the rewrite is case-sensitive
  EXPECT_EQ(settings->ProxyParams.Password, "plain-from-25");
  EXPECT_EQ(settings->ProxyParams.Port, 8080u);
  // The trailing space is kept: unlike the folder texts, the user agent is not trimmed.
  EXPECT_EQ(settings->NetParams.UserAgent, "Agent/1.0 ");
  EXPECT_EQ(settings->LogDbTypes, 6);
  // The time of day is held as a fraction of a day, so 3.5 / 24 means half past three.
  EXPECT_DOUBLE_EQ(settings->ClearLogDbEntriesDailyAt, 3.5 / 24);
  // Neither the rewritten folders nor the plain password count as a change. The new form reaches
  // the disk only with a forced save, as below, or together with some other change.
  EXPECT_FALSE(settings->IsModified());

  ASSERT_EQ(settings->SaveToFile(true), "");
  EXPECT_EQ(settings->StoredVersion, 2634);
  EXPECT_EQ(NormalizedConfig(), FixtureBytes("config_v2512_resaved.json"));
}

TEST_F(AppSettingsTest, ConfigWithoutVersionIsTreatedAsVersion25) {
  settings->IsPortable = true;
  // In portable mode the folder part 15 turns into Current. StoredVersion is -1 when the data
  // names no version, and the save then writes 2634.
  ASSERT_EQ(settings->FromJSONText(R"({"locations":{"labels":"/opt/kp/15/Labels"}})"), "");
  EXPECT_EQ(settings->Locations.Folders.Labels, "/opt/kp/Current/Labels");
  EXPECT_EQ(settings->StoredVersion, -1);
  ASSERT_EQ(settings->SaveToFile(true), "");
  EXPECT_TRUE(ReadBytes(ConfigPath()).contains("\"version\": 2634"));
}

TEST_F(AppSettingsTest, ReadingStopsAtAConversionErrorAndKeepsTheRest) {
  settings->Theme = 5;
  // Set to false so that a read which went on past the bad port would show up as true.
  settings->IAgreeToTheEULA = false;
  const QString error = settings->FromJSONText(
      R"({"version":2634,"interface":{"theme":"abc"},
          "network":{"proxy":{"server":"p","port":"abc","basicAuthentication":true},
                     "userAgent":"A"},
          "iAgreeToTheEULA":true})");
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(settings->ProxyParams.Server, "p");             // read before the failure
  EXPECT_FALSE(settings->ProxyParams.BasicAuthentication);  // after it: unchanged
  EXPECT_NE(settings->NetParams.UserAgent, "A");
  EXPECT_FALSE(settings->IAgreeToTheEULA);
  // After a failed read there is no snapshot to compare with, so the object counts as modified.
  EXPECT_TRUE(settings->Snapshot.isEmpty());

  // The same text that stops the read as a port is no error as a theme: it gives 2, not the 5 set
  // above.
  ASSERT_EQ(settings->FromJSONText(R"({"version":2634,"interface":{"theme":"abc"}})"), "");
  EXPECT_EQ(settings->Theme, 2);
  EXPECT_EQ(settings->FromJSONText("not json"), "Error reading main config: Error parsing JSON");
  EXPECT_TRUE(settings->FromJSONText("[1]").startsWith("Error reading main config: "));
}

TEST_F(AppSettingsTest, UnreadableConfigIsKeptAsideBeforeItIsWrittenOver) {
  // The text breaks off in the middle of an object, as after an interrupted write.
  WriteBytes(ConfigPath(), "{\"version\": 2634, \"langId\": ");
  EXPECT_FALSE(settings->LoadFromFile().isEmpty());
  const QStringList copies = QDir(dir.path()).entryList({"config_unreadable_*.json"});
  ASSERT_EQ(copies.size(), 1);
  EXPECT_EQ(ReadBytes(DataPath(copies[0])), "{\"version\": 2634, \"langId\": ");
  ASSERT_EQ(settings->SaveToFile(false), "");  // never read: counts as modified
  // Checked again after the save, which must replace config.json alone and leave the copy as it
  // was.
  EXPECT_EQ(ReadBytes(DataPath(copies[0])), "{\"version\": 2634, \"langId\": ");
}

TEST_F(AppSettingsTest, SavesOnlyChangesAndNeverOverANewerVersion) {
  // This save is not forced but must still write, because the new object has neither been read nor
  // saved; without a file the removal below would fail. It then becomes the base, so the second
  // save finds no change.
  ASSERT_EQ(settings->SaveToFile(false), "");
  ASSERT_TRUE(QFile::remove(ConfigPath()));
  ASSERT_EQ(settings->SaveToFile(false), "");
  EXPECT_FALSE(QFileInfo::exists(ConfigPath()));  // nothing changed, nothing written

  settings->Locations.Folders.Labels = settings->Locations.Folders.Labels.toUpper();
  EXPECT_TRUE(settings->IsModified());  // letter case alone is a change
  ASSERT_EQ(settings->SaveToFile(false), "");
  EXPECT_TRUE(QFileInfo::exists(ConfigPath()));

  // 2700 is above the program's 2634. Even a forced save then writes nothing and still returns an
  // empty text, so an empty result is no proof that a file was written.
  ASSERT_EQ(settings->FromJSONText(R"({"version":2700})"), "");
  ASSERT_TRUE(QFile::remove(ConfigPath()));
  settings->LangID = 1049;
  EXPECT_EQ(settings->SaveToFile(true), "");
  EXPECT_FALSE(QFileInfo::exists(ConfigPath()));
}

// The GS1 barcode-input flag is kept under "interface", written only when set; setting it is a
// change to save.
TEST_F(AppSettingsTest, FlagsOffTheirDefaultAreWrittenOnlyThen) {
  ASSERT_EQ(settings->SaveToFile(true), "");
  EXPECT_FALSE(ReadBytes(ConfigPath()).contains("gs1BarcodeInput"));
  EXPECT_FALSE(ReadBytes(ConfigPath()).contains("isServer"));
  settings->GS1BarcodeInput = true;
  EXPECT_TRUE(settings->IsModified());
  ASSERT_EQ(settings->SaveToFile(false), "");
  // IsServer is true by default, so here false is the value that has to be written.
  settings->IsServer = false;
  EXPECT_TRUE(settings->IsModified());
  ASSERT_EQ(settings->SaveToFile(false), "");
  EXPECT_TRUE(ReadBytes(ConfigPath()).contains("\"gs1BarcodeInput\": true"));
  EXPECT_TRUE(ReadBytes(ConfigPath()).contains("\"isServer\": false"));
  TAppSettings reread;
  reread.Locations.Folders.Data = settings->Locations.Folders.Data;
  ASSERT_EQ(reread.LoadFromFile(), "");
  EXPECT_TRUE(reread.GS1BarcodeInput);
  EXPECT_FALSE(reread.IsServer);
  EXPECT_EQ(reread.Theme, settings->Theme);
  // Both flags come as text and are turned back, which shows that a key holding the default value
  // still overrides what the object had.
  ASSERT_EQ(reread.FromJSONText(
                R"({"version":2634,"isServer":"true","interface":{"gs1BarcodeInput":"false"}})"),
            "");
  EXPECT_FALSE(reread.GS1BarcodeInput);
  EXPECT_TRUE(reread.IsServer);
}

TEST_F(AppSettingsTest, LoggedSnapshotsShowNoPasswordOrDigest) {
  ScopedLog log(DataPath("log.log"));
  settings->ProxyParams.Password = "Very$ecret1";
  ASSERT_EQ(settings->SaveToFile(true), "");
  // The first save is forced, the second runs because of this change. Each writes its own log
  // line, and both lines are checked below.
  settings->ProxyParams.Password = "Other$ecret2";
  EXPECT_TRUE(settings->IsModified());
  ASSERT_EQ(settings->SaveToFile(false), "");
  const QString text = log.Text();
  EXPECT_TRUE(text.contains("Main config save was forced."));
  EXPECT_TRUE(text.contains("Main config modified since the previous save."));
  EXPECT_TRUE(text.contains("Main config current snapshot: {\"langId\""));
  EXPECT_TRUE(text.contains("\"password\":\"(hidden)\""));
  for (const char* secret : {"Very$ecret1", "Other$ecret2"}) {
    EXPECT_FALSE(text.contains(secret));
    // Hex digits can be written in either case, so the digest is searched for without regard to
    // case.
    EXPECT_FALSE(text.contains(MD5Hex(QString::fromLatin1(secret) + "wzmp7"), Qt::CaseInsensitive));
  }
  EXPECT_FALSE(settings->ToJSONText(true).contains("Other$ecret2"));
}

TEST_F(AppSettingsTest, MachineKeyIsPrivateAndAPasswordItCannotReadIsKept) {
  settings->ProxyParams.Password = "pw";
  ASSERT_EQ(settings->SaveToFile(true), "");
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(settings->GetMachineKeyFileName()).constData(), &st), 0);
  // The mask keeps the permission bits and drops the file type that st_mode also holds. 0600 lets
  // only the owner read and write.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const QByteArray written = ReadBytes(ConfigPath());

  // Another account's key: the password cannot be read, and a save writes it back unchanged.
  TAppSettings other;
  other.ProgramVersion = 2634;
  other.Locations.Folders.Data = settings->Locations.Folders.Data;
  other.MachineKeyFileName = DataPath("other.key");
  QString unused;
  // The protected text is not used. The call is there so that other.key holds a key of its own
  // before the load.
  ASSERT_EQ(TMachineDataProtection(other.MachineKeyFileName).Protect("x", unused), "");
  ASSERT_EQ(other.LoadFromFile(), "");
  // A password that cannot be opened is no load error: the field is simply empty. Code that sees
  // an empty password here cannot conclude that none is stored.
  EXPECT_EQ(other.ProxyParams.Password, "");
  // Any change will do; without one the unforced save would write nothing and the comparison below
  // would prove nothing.
  other.LangID = 1031;
  ASSERT_EQ(other.SaveToFile(false), "");
  const auto passwordOf = [](const QByteArray& bytes) {
    static const QRegularExpression password(R"re("password": "([^"]*)")re");
    return password.match(QString::fromUtf8(bytes)).captured(1);
  };
  EXPECT_EQ(passwordOf(ReadBytes(ConfigPath())), passwordOf(written));

  QString plain;
  // Swaps the last four characters for a well-formed Base64 group, so the length stays the same.
  // Unprotect has to notice changed content, not just malformed text.
  const QString tampered = passwordOf(written).chopped(4) + "AAA=";
  EXPECT_FALSE(TMachineDataProtection(settings->GetMachineKeyFileName())
                   .Unprotect(tampered, plain)
                   .isEmpty());
}

TEST_F(AppSettingsTest, AllowedPrinters) {
  struct Case {
    const char* entry;
    const char* printer;
    bool allowed;
  };
  // Entries come in three forms, all ignoring letter case. After "regex:" a match on part of the
  // name is enough; with * or ? the whole name must fit, so "Zebra*" refuses "My Zebra"; other
  // text must equal the whole name. A blank entry matches nothing, and a broken expression matches
  // nothing either, not even its own text.
  const Case cases[] = {
      {"regex:^HP", "hp LaserJet", true},
      {"  ", "hp LaserJet", false},
      {"Zebra*", "ZEBRA ZT410", true},
      {"Zebra*", "My Zebra", false},
      {"Z?bra", "zebra", true},
      {"Label Printer", "label printer", true},
      {"regex:[", "[", false},
      {"Label", "Label Printer", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PrinterNameMatches(c.printer, c.entry), c.allowed) << c.entry << " / " << c.printer;

  EXPECT_TRUE(settings->IsPrinterAllowed(""));  // not restricted
  // Once a list has an entry the restriction applies, and the empty name that was allowed before
  // is refused.
  settings->Users.CurrentUser->AllowedPrinters = {"Office*"};
  EXPECT_FALSE(settings->IsPrinterAllowed(""));
  EXPECT_TRUE(settings->IsPrinterAllowed("office 2"));
  EXPECT_FALSE(settings->IsPrinterAllowed("Zebra"));
  // The user's own list still holds only "Office*", so a printer need not match both lists to be
  // allowed.
  settings->UserSettings.AllowedPrinters = {"regex:zeb"};
  EXPECT_TRUE(settings->IsPrinterAllowed("Zebra"));

  // Display names of built-in printers are tested by their internal name too.
  class Names : public IPrinterNames {
    QString GetPrinterNameForShowFromName(const QString& n) const override { return n; }
    QString GetPrinterNameFromNameForShow(const QString& n) const override {
      return n == "PDF file" ? QStringLiteral("KestrelpadBuildInPrinter_PDF") : n;
    }
  };
  const Names names{};
  objects.PrinterNames(&names);
  // The list holds the internal name while the question uses the displayed one, so the answer
  // depends on the translation by the registered Names object.
  settings->Users.CurrentUser->AllowedPrinters = {"KestrelpadBuildInPrinter_PDF"};
  EXPECT_TRUE(settings->IsPrinterAllowed("PDF file"));
  // The registered pointer refers to a local object, so it must be taken back before names goes
  // out of scope.
  objects.PrinterNames(nullptr);
}

TEST_F(AppSettingsTest, ApiServerPort) {
  EXPECT_EQ(settings->GetAPIServerPort(), 42103u);
  settings->SystemUser.IsSystemSessionRemote = true;
  settings->SystemUser.SystemSessionID = 2;
  // Remote session 2 gets the port one above the base of 42103. Both the remote flag and the
  // setting switched off below are needed for this shift.
  EXPECT_EQ(settings->GetAPIServerPort(), 42104u);
  settings->PortNumberDependsOnTheSessionNumberIfItIsRdp = false;
  EXPECT_EQ(settings->GetAPIServerPort(), 42103u);
  // A port of 0 in the start parameters is taken as it is and not as "not given", so it wins over
  // the base port.
  settings->StartParams.APIServerPort = 0;
  EXPECT_EQ(settings->GetAPIServerPort(), 0u);
}

// Links go to a whole address: the configured site in a normal form, else the built-in one.
TEST_F(AppSettingsTest, TheSiteAddressIsAlwaysAWholeAddress) {
  struct Case {
    const char* configured;
    const char* site;
  };
  const Case cases[] = {{"", "https://www.kestrelpad.com"},
                        {"  ", "https://www.kestrelpad.com"},
                        {"https://labels.test/", "https://labels.test"},
                        {" http://127.0.0.1:8080// ", "http://127.0.0.1:8080"},
                        {"labels.test/kp", "https://labels.test/kp"}};
  for (const Case& c : cases) {
    settings->NetParams.SiteAddress = QString::fromLatin1(c.configured);
    EXPECT_EQ(settings->SiteAddress(), QString::fromLatin1(c.site)) << c.configured;
    EXPECT_EQ(settings->SitePage(QStringLiteral("/support")),
              QString::fromLatin1(c.site) + QStringLiteral("/support"))
        << c.configured;
  }
}

TEST_F(AppSettingsTest, DefaultLocationsLieInTheDataFolder) {
  TAppSettings fresh;
  fresh.Locations.Folders.Data = "/d/";
  // A folder that is already set is kept as written, even outside the data folder and with its
  // trailing slash; only folders still empty are filled in.
  fresh.Locations.Folders.Labels = "/elsewhere/Labels/";
  fresh.InitDefaultLocations();
  const TFolderLocations& f = fresh.Locations.Folders;
  EXPECT_EQ(f.Labels, "/elsewhere/Labels/");
  EXPECT_EQ(f.UserSettings, "/d/User settings");
  EXPECT_EQ(f.StockLayouts, "/d/Catalogs/Stock layouts");
  EXPECT_EQ(fresh.Locations.GetFolderList().size(), 12);
  EXPECT_EQ(fresh.Locations.GetFolderList().last(), "/d/Catalogs/Stock layouts");
}

}  // namespace
}  // namespace kp
