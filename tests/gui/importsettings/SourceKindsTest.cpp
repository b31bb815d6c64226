// Each of the thirteen source kinds set up on the connection page as a user does, with a
// fixture of its own: which controls show, what the test import brings, and what OK stores.
// Then the inputs that do not read: the error of the reader shows on the test import page and
// the window stays open with the settings kept.
#include "ImportSettingsWindowFixture.h"

#include "foundation/SqliteDatabase.h"
#include "platform/spreadsheet/WorkbookWriter.h"
#include "printdata/DataSourceLoaders.h"
#include "printdata/GoogleSheetSourceLoader.h"
#include "support/HttpKit.h"

#include <QPlainTextEdit>
#include <QSpinBox>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace kp {
namespace {

using test::HttpReply;
using test::HttpRequest;
using test::LocalHttpServer;

// Adds to the window fixture a small shop database and a Google Sheet loader with short waits. The
// loader is registered by name outside the fixture object, so TearDown has to undo what SetUp
// registers.
class SourceKindsTest : public ImportSettingsWindowTest {
 protected:
  void SetUp() override {
    ImportSettingsWindowTest::SetUp();
    // A web source that keeps silent times out after 300 ms, and is tried again after 10 ms.
    RegisterDataSourceLoader(QStringLiteral("googleSheet"),
                             std::make_shared<TGoogleSheetSourceLoader>(10, 300));
    database = dir.path() + QStringLiteral("/shop.db");
    TSqliteDatabase db;
    ASSERT_EQ(db.Open(database), "");
    // Three products make the 3 records that the SQLite and ODBC rows below expect, as both read
    // this same file. An error text fails the assertion, and the test body then does not run.
    ASSERT_EQ(db.Exec(QStringLiteral(
                  "CREATE TABLE Products (Id INTEGER, Name VARCHAR(50));"
                  "INSERT INTO Products VALUES (1, 'Apple'); INSERT INTO Products VALUES (2, 'Pear');"
                  "INSERT INTO Products VALUES (3, 'Plum');"
                  "CREATE TABLE \"Order Lines\" (id INTEGER, \"unit price\" REAL);")),
              "");
  }
  void TearDown() override {
    // The null loader takes the place of the short-timed one, which would otherwise stay
    // registered for later tests in the same process.
    RegisterDataSourceLoader(QStringLiteral("googleSheet"), nullptr);
    ImportSettingsWindowTest::TearDown();
  }
  void SetMemo(QPlainTextEdit* memo, const QString& text) const { memo->setPlainText(text); }
  // setText does not emit textEdited, which Qt keeps for real typing, so the signal is emitted by
  // hand to reach the code that listens for the user.
  void TypeUserName(const QString& text) const {
    Connection().edUserName->setText(text);
    Connection().edUserName->textEdited(text);
  }
  // The panels of the connection page that show, by object name.
  QStringList ShownPanels() const {
    QStringList shown;
    // The order of this list is the order of the names returned, so the expected lists below must
    // follow it. isVisibleTo asks about visibility relative to the window and does not need the
    // window itself to be on screen. mid(3) cuts the prefix: panFile gives File.
    for (QWidget* panel : {Connection().panIsInline, Connection().panFile, Connection().panODBC,
                           Connection().panLogin, Connection().panPassword, Connection().panSQL,
                           Connection().panJSON, Connection().panSheetNumber})
      if (panel->isVisibleTo(window.get())) shown << panel->objectName().mid(3);
    return shown;
  }

  QString database;
};

// A web server that keeps silent until it goes (at most 10 s).
class TSilentServer {
 public:
  TSilentServer()
      : server_([this](const HttpRequest&) {
          // 1000 waits of 10 ms make the 10 s limit. The flag is looked at before each wait, so
          // the handler ends about 10 ms after the destructor sets it.
          for (int i = 0; i < 1000 && !ending_; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
          return HttpReply::Text("late");
        }) {}
  // The body runs before the members are destroyed, so the handler is told to stop before server_
  // goes.
  ~TSilentServer() { ending_ = true; }
  std::string Url(const std::string& path) const { return server_.Url(path); }

 private:
  // Must stay declared before server_: the handler reads it, so it has to be initialised before
  // the server starts and destroyed after the server has gone.
  std::atomic<bool> ending_{false};  // set before the server waits for its thread
  LocalHttpServer server_;
};

// Answers the shop's product list: two products.
HttpReply ShopAnswer(const HttpRequest& r) {
  if (r.target == "/api/v4/product/Stats") return HttpReply::Text(R"({"TotalProducts":2})");
  // rfind from position 0 is a prefix test, so the same two products come back whatever page
  // number and further parameters follow.
  if (r.target.rfind("/api/v4/product?page=", 0) == 0)
    return HttpReply::Text(R"([{"Id":1,"Name":"P 1"},{"Id":2,"Name":"P 2"}])");
  return HttpReply::Text("", 404, "Not Found");
}

TEST_F(SourceKindsTest, EachKindIsSetUpTriedAndStored) {
  LocalHttpServer shop(ShopAnswer);
  // The address ends in /api/v4 because ShopAnswer compares whole targets such as
  // /api/v4/product/Stats; with another base path it would answer 404.
  objects.Settings().EposNowAddress = QString::fromStdString(shop.Url("/api/v4"));
  TSilentServer silent;
  const QString csv = WriteFile(QStringLiteral("people.csv"), "Name,City\r\nAda,London\r\nAlan,Wilmslow\r\n");
  const QString json = WriteFile(QStringLiteral("items.json"), R"([{"Name":"a"},{"Name":"b"}])");
  const QString notAPdf = WriteFile(QStringLiteral("scan.pdf"), "plain text");
  const QString book = dir.path() + QStringLiteral("/book.xlsx");
  {
    // Row 0 holds the column names and rows 1 and 2 the data, hence 2 records for the spreadsheet
    // kind. The block ends the writer before the import reads the file.
    TWorkbookWriter writer;
    ASSERT_TRUE(writer.AddRow(0, {TWriteCell::Text("Code"), TWriteCell::Text("Qty")}).IsOk());
    ASSERT_TRUE(writer.AddRow(1, {TWriteCell::Text("K-1"), TWriteCell::Integer(3)}).IsOk());
    ASSERT_TRUE(writer.AddRow(2, {TWriteCell::Text("K-2"), TWriteCell::Integer(5)}).IsOk());
    ASSERT_TRUE(writer.SaveToFile(book, TSpreadsheetFormat::sfXlsx).IsOk());
  }
  const QString odbc = QStringLiteral("Driver=SQLite3;Database=") + database + u';';
  // The clipboard kind has nothing to fill in: its two records come from this text.
  ui->Clipboard = QStringLiteral(
      R"({"printData": {"source": "ready", "data": [{"Name": "A"}, {"Name": "B"}]}})");

  struct Row {
    const TImportSettingsType* kind;
    std::function<void()> fill;
    QStringList panels;
    int records;           // -1: the reader's error shows
    const char* connStr;   // stored; "<path>" for the fixture's path, "*" for any
    QString path;
  };
  // The fill functions capture by reference and run later in the loop, so the paths and servers
  // they use must live as long as this table.
  const Row rows[] = {
      {kinds->edtOffice, [&] { TypePath(book); }, {"File", "SheetNumber"}, 2, "<path>", book},
      {kinds->edtGoogleSheet,
       [&] { TypeUserName(QString::fromStdString(silent.Url("/spreadsheets/d/1AbC/edit"))); },
       {"Login", "SheetNumber"}, -1, "", {}},
      {kinds->edtCSV, [&] { TypePath(csv); }, {"IsInline", "File"}, 2, "<path>", csv},
      {kinds->edtSQLite,
       [&] {
         TypePath(database);
         SetMemo(Connection().memoSQLStr, QStringLiteral("SELECT Name FROM Products"));
       },
       {"File", "SQL"}, 3, "<path>", database},
      {kinds->edtAccess,
       [&] {
         TypePath(Fixture("products.mdb"));
         SetMemo(Connection().memoSQLStr, QStringLiteral("SELECT Name FROM Products"));
       },
       {"File", "Login", "Password", "SQL"}, 3, "<path>", Fixture("products.mdb")},
      {kinds->edtODBC,
       [&] {
         SetMemo(Connection().memoConnStr, odbc);
         SetMemo(Connection().memoSQLStr, QStringLiteral("SELECT Name FROM Products"));
       },
       {"ODBC", "Login", "Password", "SQL"}, 3, "*", odbc},
      {kinds->edtClipboard, [] {}, {}, 2, "", {}},
      {kinds->edtEposNow, [&] { TypeUserName(QStringLiteral("c2VjcmV0")); }, {"Login"}, 2, "", {}},
      {kinds->edtJSON, [&] { TypePath(json); }, {"IsInline", "File"}, 2, "<path>", json},
      {kinds->edtXML,
       [&] {
         // The array name is set straight on the current source, not through a control, so this
         // can only run after AddSource has made the source.
         TypePath(Fixture("items.xml"));
         window->State().GetCurrentDataSource()->PrintDataArrayName = QStringLiteral("Items");
       },
       {"IsInline", "File"}, 2, "<path>", Fixture("items.xml")},
      {kinds->edtLoftwareXML, [&] { TypePath(Fixture("loftware.xml")); }, {"IsInline", "File"}, 2,
       "<path>", Fixture("loftware.xml")},
      // A file without barcodes gives no record.
      {kinds->edtPDF, [&] { TypePath(notAPdf); }, {"File"}, 0, "<path>", notAPdf},
      {kinds->edtScript,
       [&] { SetMemo(Connection().memoConnStr, QStringLiteral("items")); },
       {"File", "ODBC", "Login", "Password"}, -1, "items", {}},
  };
  // A kind added without a row here, or a row too many, fails before the first row is tried.
  ASSERT_EQ(std::size(rows), kinds->Items.size());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.kind->Caption.toStdString());
    // Each row starts from empty settings, so its source is the one at index 0 of the stored list.
    working = std::make_unique<TImportSettings>(label.get());
    // Cleared so that the last text checked below can only come from this row.
    ui->Texts.clear();
    Open();
    AddSource(row.kind);
    row.fill();
    // The panels are compared before the test import, while the connection page is still the one
    // in use.
    EXPECT_EQ(ShownPanels(), row.panels);
    Shot(QStringLiteral("Connection-") + row.kind->JSONName);
    const int records = RunTestImport();
    EXPECT_EQ(records, row.records) << ShownError().toStdString();
    if (row.records < 0) {
      EXPECT_FALSE(ShownError().isEmpty());
      EXPECT_EQ(ui->Texts.last(), ShownError());
      EXPECT_TRUE(window->isVisible());
    }
    const Json obj = SettingsJson();
    const Json& source = obj["dataSources"][0];
    EXPECT_EQ(Text(source["source"]), row.kind->JSONName);
    const QString stored = Text(source["connectionString"]);
    // A path is compared with the row's own path, a star skips the check, and other text is taken
    // literally. The Google Sheet row expects an empty string, as its link was typed as the user
    // name.
    if (QLatin1String(row.connStr) == QLatin1String("<path>")) {
      EXPECT_EQ(stored, row.path);
    } else if (QLatin1String(row.connStr) != QLatin1String("*")) {
      EXPECT_EQ(stored, QLatin1String(row.connStr));
    }
    // The window goes before the next row replaces the settings it was opened on.
    window.reset();
  }
}

TEST_F(SourceKindsTest, InputThatDoesNotReadShowsTheReadersErrorAndKeepsTheSettings) {
  TSilentServer silent;
  // This file is never written, so the reader fails on opening it.
  const QString missing = dir.path() + QStringLiteral("/gone.csv");
  struct Row {
    const char* name;
    const TImportSettingsType* kind;
    std::function<void()> fill;
    // Only a part is compared, because the rest of the message comes from the driver, the database
    // or the path.
    const char* errorPart;  // found in the reader's text
  };
  const Row rows[] = {
      {"a file that does not read", kinds->edtCSV, [&] { TypePath(missing); }, "gone.csv"},
      {"a database that does not answer", kinds->edtODBC,
       [&] {
         SetMemo(Connection().memoConnStr, QStringLiteral("DSN=NoSuchDataSource;"));
         SetMemo(Connection().memoSQLStr, QStringLiteral("SELECT 1"));
       },
       "Data source name not found"},
      {"a query with an error", kinds->edtSQLite,
       [&] {
         TypePath(database);
         // The database opens and the table exists, so the failure comes from the query: SQLite
         // names the unknown column in its message.
         SetMemo(Connection().memoSQLStr, QStringLiteral("SELECT Nope FROM Products"));
       },
       "Nope"},
      {"a web source that times out", kinds->edtGoogleSheet,
       [&] { TypeUserName(QString::fromStdString(silent.Url("/spreadsheets/d/1AbC/edit"))); },
       "Status code: 0"},  // no answer within the time
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    working = std::make_unique<TImportSettings>(label.get());
    Open();
    AddSource(row.kind);
    row.fill();
    // Copied before the import, so that a change made by the failed import would show in the
    // comparison below. It has to be a copy, since the object it is taken from is a temporary.
    const Json before = SettingsJson(false)["dataSources"][0];
    EXPECT_EQ(RunTestImport(), -1);
    EXPECT_TRUE(ShownError().contains(QLatin1String(row.errorPart))) << ShownError().toStdString();
    EXPECT_TRUE(window->isVisible());
    Shot(QStringLiteral("TestImportError-") + row.kind->JSONName);
    // What the user set up is still there: OK stores it.
    Json after = SettingsJson()["dataSources"][0];
    // Together these three fields cover what the rows fill in: the path or DSN, the query, and the
    // sheet link kept as the user name.
    EXPECT_EQ(after["connectionString"], before["connectionString"]);
    EXPECT_EQ(after["sqlString"], before["sqlString"]);
    EXPECT_EQ(after["userName"], before["userName"]);
    window.reset();
  }
}

}  // namespace
}  // namespace kp
