/*
 * Checks how connection strings for an Access or Excel file are built and how they are tried in
 * turn until one opens. `AddADOCandidateStrings` is compared directly with the expected strings.
 * `OpenADOConnectionForFile` runs against `TFakeConnection`, which needs no database: it logs
 * closing and opening in `calls`, so the order of attempts can be read from there. The fixture
 * supplies a file that exists and a list of installed providers.
 */
#include "foundation/DbFileConnection.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <functional>

namespace kp {
namespace {

// Records what the search does; a candidate opens when `opens` says so.
class TFakeConnection : public TDbFileConnection {
 public:
  QStringList providers;
  bool providersFail = false;
  // By default nothing opens, so a search runs through its whole list of candidates unless a test
  // replaces this.
  std::function<bool(const QString&)> opens = [](const QString&) { return false; };
  // Closing and opening in the order they happened. Setting the string is not logged by itself,
  // since the entry for `Open` contains it.
  QStringList calls;

  // The returned text is the error and an empty one means success. On failure `names` is left as
  // it was.
  QString GetProviderNames(QStringList& names) override {
    if (providersFail) return "no OLE DB enumerator";
    names = providers;
    return {};
  }
  void Close() override { calls << "close"; }
  void SetConnectionString(const QString& connectionString) override {
    current_ = connectionString;
  }
  // Uses the string set last, so `SetConnectionString` has to come first. Refusals are numbered,
  // which lets a test see that the report holds the message of each attempt and in which order.
  QString Open(const QString& userID, const QString& password) override {
    calls << "open " + userID + "/" + password + " " + current_;
    return opens(current_) ? QString() : "cannot open #" + QString::number(++failures_);
  }

 private:
  QString current_;
  int failures_ = 0;
};

TEST(DbFileConnectionTest, AddADOCandidateStrings) {
  const QString ace = "Microsoft.ACE.OLEDB.12.0";
  // `kind` is 0 for Access and 1 for Excel. `result` is 0 when the provider and kind are known and
  // 1 when no string is added.
  struct Case {
    const char* name;
    QString provider;
    int kind;
    int excelVersion;
    QString user;
    QString password;
    int result;
    QStringList expected;
  };
  // For Excel the version picks the extended properties: 0 gives "Excel 8.0", 11 gives "Excel 12.0
  // Xml", and 5 leaves them out. ODBC gives two strings, because the data source is looked for
  // under its English and its Russian name.
  const Case cases[] = {
      {"access",
       ace,
       0,
       0,
       "",
       "",
       0,
       {"Provider=Microsoft.ACE.OLEDB.12.0;Data Source=/data/db.mdb;Persist Security Info=False;"}},
      {"access with log-in, provider in lower case",
       "microsoft.jet.oledb.4.0",
       0,
       0,
       "admin",
       "secret",
       0,
       {"Provider=microsoft.jet.oledb.4.0;Data Source=/data/db.mdb;Persist Security Info=False;"
        "Jet OLEDB:Database User ID=admin;Jet OLEDB:Database Password=secret;"}},
      {"access password only",
       ace,
       0,
       0,
       "",
       "secret",
       0,
       {"Provider=Microsoft.ACE.OLEDB.12.0;Data Source=/data/db.mdb;Persist Security Info=False;"
        "Jet OLEDB:Database Password=secret;"}},
      {"excel 8",
       ace,
       1,
       0,
       "",
       "",
       0,
       {"Provider=Microsoft.ACE.OLEDB.12.0;Data Source=/data/db.mdb;"
        "Extended Properties=\"Excel 8.0;HDR=NO;IMEX=1\""}},
      {"excel 12",
       ace,
       1,
       11,
       "",
       "",
       0,
       {"Provider=Microsoft.ACE.OLEDB.12.0;Data Source=/data/db.mdb;"
        "Extended Properties=\"Excel 12.0 Xml;HDR=NO;IMEX=1\""}},
      {"excel other version",
       ace,
       1,
       5,
       "",
       "",
       0,
       {"Provider=Microsoft.ACE.OLEDB.12.0;Data Source=/data/db.mdb;"}},
      {"odbc access",
       "MSDASQL",
       0,
       0,
       "admin",
       "secret",
       0,
       {"Provider=MSDASQL.1;Persist Security Info=False;Extended Properties=\"DSN=MS Access "
        "Database;DBQ=/data/db.mdb;DefaultDir=/data;DriverId=25;FIL=MS Access;"
        "MaxBufferSize=2048;PageTimeout=5;UID=admin;\"",
        u"Provider=MSDASQL.1;Persist Security Info=False;Extended Properties=\"DSN=База данных "
        u"MS Access;DBQ=/data/db.mdb;DefaultDir=/data;DriverId=25;FIL=MS Access;"
        u"MaxBufferSize=2048;PageTimeout=5;UID=admin;\""_qs}},
      {"odbc excel",
       "MSDASQL",
       1,
       0,
       "",
       "",
       0,
       {"Provider=MSDASQL.1;Persist Security Info=False;Extended Properties=\"DSN=Excel Files;"
        "DBQ=/data/db.mdb;DefaultDir=/data;DriverId=1046;MaxBufferSize=2048;PageTimeout=5;\"",
        u"Provider=MSDASQL.1;Persist Security Info=False;Extended Properties=\"DSN=Файлы Excel;"
        u"DBQ=/data/db.mdb;DefaultDir=/data;DriverId=1046;MaxBufferSize=2048;PageTimeout=5;\""_qs}},
      {"other provider", "SQLOLEDB", 0, 0, "", "", 1, {}},
      {"ace, other kind", ace, 2, 0, "", "", 1, {}},
      {"odbc, other kind", "MSDASQL", 2, 0, "", "", 1, {}},
      // Values that would add attributes are quoted.
      {"password with ';'",
       ace,
       0,
       0,
       "",
       "x;Mode=Share Exclusive",
       0,
       {"Provider=Microsoft.ACE.OLEDB.12.0;Data Source=/data/db.mdb;Persist Security Info=False;"
        "Jet OLEDB:Database Password=\"x;Mode=Share Exclusive\";"}},
  };
  for (const auto& c : cases) {
    // The entry already in the list shows that strings are appended and earlier ones stay, also
    // when nothing is added.
    QStringList list{"kept"};
    EXPECT_EQ(AddADOCandidateStrings(list, "/data/db.mdb", c.provider, c.kind, c.excelVersion,
                                     c.user, c.password),
              c.result)
        << c.name;
    EXPECT_EQ(list, QStringList{"kept"} + c.expected) << c.name;
  }

  QStringList odbc;
  // The semicolon would end the value, so the file and its folder are put in braces. The quotation
  // mark is doubled because the value stands inside the quoted extended properties.
  AddADOCandidateStrings(odbc, "/my;data/a\"b.mdb", "MSDASQL", 1, 0, "", "");
  ASSERT_EQ(odbc.size(), 2);
  EXPECT_TRUE(odbc[0].contains("DBQ={/my;data/a\"\"b.mdb};DefaultDir={/my;data};"))
      << odbc[0].toStdString();
}

// Sets up a search that can get past its early checks: an existing file, here an empty one, and a
// provider list.
class OpenADOConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    file_ = dir_.filePath("db.mdb");
    QFile f(file_);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // JET stands before ACE on purpose: a search that simply followed this list would try them in
    // the wrong order.
    connection_.providers = {"SQLOLEDB", "Microsoft.Jet.OLEDB.4.0", "MSDASQL",
                             "Microsoft.ACE.OLEDB.16.0"};
  }
  // The string expected for an Access file without a log-in; with a user or password it would have
  // more attributes.
  QString Candidate(const QString& provider) const {
    return "Provider=" + provider + ";Data Source=" + file_ + ";Persist Security Info=False;";
  }

  QTemporaryDir dir_;
  QString file_;
  TFakeConnection connection_;
};

TEST_F(OpenADOConnectionTest, TriesCandidatesInOrderAndReportsEachFailure) {
  const QString error =
      OpenADOConnectionForFile(connection_, file_, false, 0, "Custom.ACE.OLEDB.1", 0, "", "");
  // Given provider first, then ACE, then JET; ODBC only for workbooks.
  EXPECT_EQ(connection_.calls,
            QStringList({"close", "open / " + Candidate("Custom.ACE.OLEDB.1"), "close",
                         "open / " + Candidate("Microsoft.ACE.OLEDB.16.0"), "close",
                         "open / " + Candidate("Microsoft.Jet.OLEDB.4.0")}));
  // The report pairs each message with the string that caused it and ends with the installed
  // providers in the order they were listed, including those not tried.
  EXPECT_EQ(error, "Open DB. " + file_ + "\r\ncannot open #1\r\n" +
                       Candidate("Custom.ACE.OLEDB.1") + "\r\ncannot open #2\r\n" +
                       Candidate("Microsoft.ACE.OLEDB.16.0") + "\r\ncannot open #3\r\n" +
                       Candidate("Microsoft.Jet.OLEDB.4.0") +
                       "\r\nProviders List:\r\nSQLOLEDB\r\nMicrosoft.Jet.OLEDB.4.0\r\nMSDASQL\r\n"
                       "Microsoft.ACE.OLEDB.16.0");
}

TEST_F(OpenADOConnectionTest, StopsAtTheFirstThatOpens) {
  // ACE is refused and JET opens, so there are two attempts of one close and one open each, 4
  // calls. The ODBC strings that a workbook also has are not reached, and success returns an empty
  // text.
  connection_.opens = [](const QString& s) { return s.contains("Jet"); };
  EXPECT_EQ(OpenADOConnectionForFile(connection_, file_, true, 1, "", 0, "", ""), "");
  ASSERT_EQ(connection_.calls.size(), 4);
  EXPECT_TRUE(connection_.calls.last().contains("Jet")) << connection_.calls.last().toStdString();
}

TEST_F(OpenADOConnectionTest, WorkbooksAlsoTryOdbc) {
  OpenADOConnectionForFile(connection_, file_, false, 1, "", 0, "", "");
  // Four candidates, each with a close and an open.
  EXPECT_EQ(connection_.calls.size(), 2 * 4);  // ACE, JET and the two ODBC data source names
  EXPECT_TRUE(connection_.calls.last().contains("Provider=MSDASQL.1;"));
}

TEST_F(OpenADOConnectionTest, LogInOnlyWithUserAndPassword) {
  OpenADOConnectionForFile(connection_, file_, false, 0, "", 0, "admin", "secret");
  // Entry 0 is the close before the first attempt, so the first open is entry 1.
  EXPECT_TRUE(connection_.calls[1].startsWith("open admin/secret "))
      << connection_.calls[1].toStdString();
  // Emptied so that entry 1 below belongs to the second search.
  connection_.calls.clear();
  // A user without a password is not handed to `Open`; both arrive there empty.
  OpenADOConnectionForFile(connection_, file_, false, 0, "", 0, "admin", "");
  EXPECT_TRUE(connection_.calls[1].startsWith("open / ")) << connection_.calls[1].toStdString();
}

TEST_F(OpenADOConnectionTest, EarlyFailures) {
  const QString missing = dir_.filePath("missing.mdb");
  EXPECT_EQ(OpenADOConnectionForFile(connection_, missing, false, 0, "", 0, "", ""),
            "DB not exists. " + missing);
  // A folder exists but is no file, so it is refused like a missing one.
  EXPECT_EQ(OpenADOConnectionForFile(connection_, dir_.path(), false, 0, "", 0, "", ""),
            "DB not exists. " + dir_.path());
  // The file is checked before the connection is touched: there has been no close, so a connection
  // already open would stay open.
  EXPECT_TRUE(connection_.calls.isEmpty());

  connection_.providersFail = true;
  // The fixed text is returned in place of the enumerator's own message, and this too happens
  // before the first close.
  EXPECT_EQ(OpenADOConnectionForFile(connection_, file_, false, 0, "", 0, "", ""),
            "Get Providers Names.");
  EXPECT_TRUE(connection_.calls.isEmpty());
}

}  // namespace
}  // namespace kp
