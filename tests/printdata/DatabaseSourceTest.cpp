#include "PrintDataTestSupport.h"

#include "foundation/SqliteDatabase.h"
#include "model/settings/JsonFile.h"
#include "model/settings/MachineDataProtection.h"
#include "printdata/DatabaseConnection.h"
#include "printdata/ImportData.h"
#include "support/RequiredInCi.h"

#include <QDateTime>

namespace kp {
namespace {

// Answers the table list with the named table (cancels when it is not listed) and keeps the
// list it was shown.
class TablePickingUserInteraction : public THeadlessUserInteraction {
 public:
  int ExecuteQuestion(std::unique_ptr<TQRecord>& record) override {
    question = record->Quest;
    shown = record->SelectList;
    // A name that is not in the list gives -1, which is answered as a cancel; otherwise the
    // position goes back with OK.
    record->SelectResult = static_cast<int>(shown.indexOf(pick));
    return record->SelectResult >= 0 ? mrOk : mrCancel;
  }
  QString pick;
  QString question;
  QStringList shown;
};

// Stored as text in the second order line. The import is expected to give the decoded bytes
// without the data URI's prefix.
const char* const kOrderLinesPicture = "data:image/png;base64,iVBORw0KGgo=";

class DatabaseSourceTest : public PrintDataTest {
 protected:
  void SetUp() override {
    PrintDataTest::SetUp();
    databasePath = TempPath(QStringLiteral("shop.db"));
    TSqliteDatabase db;
    // The file does not exist yet, so opening it here creates it.
    ASSERT_EQ(db.Open(databasePath), "");
    QString script = QStringLiteral(
        "BEGIN;"
        "CREATE TABLE Products (Id INTEGER PRIMARY KEY, Name VARCHAR(50), Price REAL);"
        "CREATE TABLE \"Order Lines\" (\"line no\" INTEGER, \"unit price\" REAL,"
        "  Note VARCHAR(1000), Picture BLOB);"
        "INSERT INTO \"Order Lines\" VALUES (1, 2.5, 'hello', NULL);"
        "INSERT INTO \"Order Lines\" VALUES (2, 4.0, '%1', x'0102FF');"
        // A table whose name would end the statement and drop another if it were not quoted.
        "CREATE TABLE \"Evil\"\"; DROP TABLE Kept; --\" (v TEXT);"
        "INSERT INTO \"Evil\"\"; DROP TABLE Kept; --\" VALUES ('safe row');"
        "CREATE TABLE Kept (v TEXT); INSERT INTO Kept VALUES ('still here');");
    script = script.arg(QLatin1String(kOrderLinesPicture));
    // Both places marked %1 take the same number and the price is 1.5 times the Id, so row 3 is
    // Item 3 at 4.5. The expected prices below follow from this.
    for (int i = 1; i <= 10; ++i)
      script +=
          QStringLiteral("INSERT INTO Products VALUES (%1, 'Item %1', %2);").arg(i).arg(i * 1.5);
    // Ends the BEGIN at the top of the script, so tables and rows are written in one transaction.
    ASSERT_EQ(db.Exec(script + QStringLiteral("COMMIT;")), "");
  }

  // A blank text makes the import ask for a table instead of running a query.
  TImportDataSource& AddSQLite(const QString& sql) {
    TImportDataSource& source = AddSource(kinds->edtSQLite, databasePath);
    source.SQLStr = sql;
    return source;
  }
  // The user interface is off unless a test asks for it; picking a table or a file needs it on.
  QString Import(bool enableUI = false) { return ImportData(context, 0, enableUI); }
  TablePickingUserInteraction& PickTable(const QString& name) {
    auto ui = std::make_unique<TablePickingUserInteraction>();
    ui->pick = name;
    TablePickingUserInteraction& ref = *ui;
    objects.UserInteraction(std::move(ui));
    return ref;
  }
  static QStringList Names(const std::vector<TFieldProps*>& list) {
    QStringList names;
    for (const TFieldProps* field : list) names.append(field->TemplateVarName());
    return names;
  }
  // Null means that the record holds no value for the field. A database NULL is different: the
  // entry is there, but its Value is invalid.
  const TFieldValue* ValueOf(int record, const QString& name) const {
    const TFieldProps* field = Field(name);
    for (const auto& value : context.PrintData->Items.at(static_cast<size_t>(record))->FieldsValues)
      if (value.Field == field) return &value;
    return nullptr;
  }
  // The rows of Kept, which no source may change.
  int KeptRows() const {
    TSqliteDatabase db;
    EXPECT_EQ(db.Open(databasePath), "");
    TSqliteStatement statement;
    // A dropped table makes the statement fail, and the -1 cannot be mistaken for the one row
    // expected.
    if (!statement.Prepare(db, QStringLiteral("SELECT count(*) FROM Kept")).isEmpty()) return -1;
    bool hasRow = false;
    statement.Step(&hasRow);
    return hasRow ? statement.ColumnText(0).toInt() : -1;
  }

  QString databasePath;
};

TEST_F(DatabaseSourceTest, FirstAndLastRowsLimitTheRowsRead) {
  struct Case {
    int first, last;
    const char* names;
  };
  // Rows count from 1, both ends are included, and 0 means no limit on that side: 3 to 4 gives two
  // rows, 9 to 0 runs to the end.
  const Case cases[] = {
      {3, 4, "Item 3|Item 4"},
      {0, 2, "Item 1|Item 2"},
      {9, 0, "Item 9|Item 10"},
      {4, 3, ""},  // a last row before the first reads nothing
      {0, 0, "Item 1|Item 2|Item 3|Item 4|Item 5|Item 6|Item 7|Item 8|Item 9|Item 10"},
  };
  for (const Case& c : cases) {
    context.ImportSettings->Items.clear();
    // The blanks around the SQL text are there on purpose and must do no harm.
    TImportDataSource& source = AddSQLite(QStringLiteral("  SELECT * FROM Products ORDER BY Id "));
    source.DataFirstRow = c.first;
    source.DataLastRow = c.last;
    EXPECT_EQ(Import(), "") << c.first << '-' << c.last;
    EXPECT_EQ(Column(QStringLiteral("Name")), QString::fromLatin1(c.names))
        << c.first << '-' << c.last;
  }
}

TEST_F(DatabaseSourceTest, ConfiguredFieldsLeaveOtherColumnsOut) {
  TImportDataSource& source = AddSQLite(QStringLiteral("SELECT Id, Name, Price FROM Products"));
  // Only two of the three selected columns are configured; Id is left without a field setting.
  for (const char* name : {"Name", "Price"}) {
    auto field = std::make_unique<TFieldProps>();
    field->SetTemplateVarName(QString::fromLatin1(name));
    source.DataFields.push_back(std::move(field));
  }
  ASSERT_EQ(Import(), "");
  // The catalogue's own field ID stands for the column Id.
  EXPECT_EQ(Names(source.DataFieldsLoadedFromSource).join(u',').toLower(), "id,name,price");
  // Id is still listed among the loaded fields, but its position, 0, is marked to be skipped, so
  // the records get no value for it.
  EXPECT_EQ(source.FieldIndexesToSkip, std::vector<int>{0});
  ASSERT_EQ(Count(), 10);
  EXPECT_EQ(Text(0, QStringLiteral("Id")), "<none>");
  EXPECT_EQ(Column(QStringLiteral("Name")).section(u'|', 0, 1), "Item 1|Item 2");
  // The value is the number the database gives, whatever type the field has.
  const TFieldValue* price = ValueOf(1, QStringLiteral("Price"));
  ASSERT_NE(price, nullptr);
  EXPECT_EQ(price->Value.typeId(), QMetaType::Double);
  EXPECT_DOUBLE_EQ(price->Value.toDouble(), 3.0);
}

TEST_F(DatabaseSourceTest, NewFieldsTakeTheTypeOfTheirColumn) {
  // Joins two tables without a condition, just to have columns of both in one result; the number
  // of rows does not matter here.
  AddSQLite(
      QStringLiteral("SELECT Name, Price, \"line no\", Price > 2 AS Dear FROM Products, "
                     "\"Order Lines\""));
  ASSERT_EQ(Import(), "");
  struct Case {
    const char* field;
    TFieldDataType type;
  };
  // VARCHAR, REAL and INTEGER columns give text, float and integer. Dear has no declared type, and
  // SQLite gives a comparison as 0 or 1, hence an integer.
  const Case cases[] = {{"Name", ptString},
                        {"Price", ptFloat},
                        {"line no", ptInteger},
                        {"Dear", ptInteger}};  // an expression: by its first value
  for (const Case& c : cases) {
    ASSERT_NE(Field(QString::fromLatin1(c.field)), nullptr) << c.field;
    EXPECT_EQ(Field(QString::fromLatin1(c.field))->FieldDataType(), c.type) << c.field;
  }
}

TEST_F(DatabaseSourceTest, FieldsOnlyModeGivesTheColumnsAndNoRecord) {
  TImportDataSource& source = AddSQLite(QStringLiteral("SELECT Name, Price FROM Products"));
  // With this flag the import stops at the columns: the field list is filled in the order of the
  // query and no record is made.
  source.IsRetriveingDataFieldsFromSourceMode = true;
  ASSERT_EQ(Import(), "");
  EXPECT_EQ(Names(source.DataFieldsLoadedFromSource), QStringList({"Name", "Price"}));
  EXPECT_EQ(Count(), 0);
}

// Without SQL text the user picks a table; its name is quoted, so blanks and quotes in it are
// part of the name and nothing else runs.
TEST_F(DatabaseSourceTest, APickedTableIsReadByItsQuotedName) {
  TablePickingUserInteraction& ui = PickTable(QStringLiteral("Order Lines"));
  AddSQLite(QString());
  ASSERT_EQ(Import(true), "");
  EXPECT_EQ(ui.question, "Select table:");
  // In the order of creation, with the names as they really are: the quote that is doubled in the
  // script appears once.
  EXPECT_EQ(ui.shown,
            QStringList({"Products", "Order Lines", "Evil\"; DROP TABLE Kept; --", "Kept"}));
  EXPECT_EQ(Column(QStringLiteral("unit price")), "2.5|4");
  EXPECT_EQ(Column(QStringLiteral("line no")), "1|2");

  context.ImportSettings->Items.clear();
  ui.pick = QStringLiteral("Evil\"; DROP TABLE Kept; --");
  AddSQLite(QString());
  ASSERT_EQ(Import(true), "");
  EXPECT_EQ(Column(QStringLiteral("v")), "safe row");
  EXPECT_EQ(KeptRows(), 1);
}

TEST_F(DatabaseSourceTest, TheDatabaseIsOpenedReadOnly) {
  struct Case {
    const char* sql;
    const char* error;
  };
  // The database's own message comes through without a prefix. In the second case the import
  // succeeds with the rows of the SELECT, and the DROP after it is not run.
  const Case cases[] = {
      {"DELETE FROM Kept", "attempt to write a readonly database"},
      // Only the first statement of a text runs.
      {"SELECT * FROM Kept; DROP TABLE Kept", ""},
  };
  for (const Case& c : cases) {
    context.ImportSettings->Items.clear();
    AddSQLite(QString::fromLatin1(c.sql));
    EXPECT_EQ(Import(), QString::fromLatin1(c.error)) << c.sql;
    // Counted after each case through a new connection; a dropped table would give -1.
    EXPECT_EQ(KeptRows(), 1) << c.sql;
  }
}

// A large text column holding hexadecimal or Base64 text gives binary content; a BLOB column
// always does.
TEST_F(DatabaseSourceTest, BinaryContentOfBlobAndLargeTextColumns) {
  AddSQLite(QStringLiteral("SELECT Note, Picture FROM \"Order Lines\" ORDER BY \"line no\""));
  ASSERT_EQ(Import(), "");
  ASSERT_EQ(Count(), 2);
  const TFieldValue* hello = ValueOf(0, QStringLiteral("Note"));
  ASSERT_NE(hello, nullptr);
  EXPECT_EQ(hello->Value.toString(), "hello");
  // Plain text goes into Value and leaves Binary empty.
  EXPECT_TRUE(hello->Binary().isEmpty());
  EXPECT_FALSE(ValueOf(0, QStringLiteral("Picture"))->Value.isValid());  // NULL

  const TFieldValue* picture = ValueOf(1, QStringLiteral("Note"));
  EXPECT_EQ(picture->Binary(), QByteArray::fromBase64("iVBORw0KGgo="));
  // Decoded content goes into Binary and leaves Value unset, so code that reads only Value sees
  // such a field as empty.
  EXPECT_FALSE(picture->Value.isValid());
  EXPECT_EQ(ValueOf(1, QStringLiteral("Picture"))->Binary(), QByteArray("\x01\x02\xff", 3));
  EXPECT_EQ(Field(QStringLiteral("Picture"))->FieldDataType(), ptBLOB);
}

// Words that happen to be hexadecimal or Base64 text stay text in a large text column; only a
// file's content (here a PNG signature in hexadecimal) or a data URI becomes binary.
TEST_F(DatabaseSourceTest, WordsInLargeTextColumnsStayText) {
  {
    // The block ends this writing connection before the import opens the same file.
    TSqliteDatabase db;
    ASSERT_EQ(db.Open(databasePath), "");
    ASSERT_EQ(db.Exec(QStringLiteral(
                  "CREATE TABLE Words (n INTEGER, w VARCHAR(1000));"
                  "INSERT INTO Words VALUES (1, 'Name'); INSERT INTO Words VALUES (2, 'cafe');"
                  "INSERT INTO Words VALUES (3, '1234');"
                  "INSERT INTO Words VALUES (4, '0x89504E470D0A1A0A');")),
              "");
  }
  AddSQLite(QStringLiteral("SELECT w FROM Words ORDER BY n"));
  ASSERT_EQ(Import(), "");
  ASSERT_EQ(Count(), 4);
  // These three could all be decoded: Name has the form of Base64 text, and cafe and 1234 are
  // valid hexadecimal as well. Being decodable must therefore not be enough.
  for (int row = 0; row < 3; ++row) {
    const TFieldValue* word = ValueOf(row, QStringLiteral("w"));
    ASSERT_NE(word, nullptr);
    EXPECT_TRUE(word->Binary().isEmpty()) << row;
  }
  EXPECT_EQ(ValueOf(0, QStringLiteral("w"))->Value.toString(), "Name");
  EXPECT_EQ(ValueOf(1, QStringLiteral("w"))->Value.toString(), "cafe");
  EXPECT_EQ(ValueOf(2, QStringLiteral("w"))->Value.toString(), "1234");
  // The 0x in front is not part of the content: the sixteen digits after it give eight bytes.
  EXPECT_EQ(ValueOf(3, QStringLiteral("w"))->Binary(), QByteArray("\x89PNG\r\n\x1A\n", 8));
}

TEST_F(DatabaseSourceTest, ErrorTexts) {
  struct Case {
    const char* label;
    std::function<void()> arrange;
    bool enableUI;
    QString error;  // the beginning of the error
  };
  // The arrange functions capture the fixture and run inside the loop, not while this table is
  // built. Failures to connect share one prefix, followed by the reason; an error of the query
  // itself comes without it.
  const Case cases[] = {
      {"missing file",
       [&] { AddSource(kinds->edtSQLite, TempPath("none.db")).SQLStr = "SELECT 1"; }, false,
       "Unable to create connection. The database file \"" + TempPath("none.db") +
           "\" does not exist."},
      {"not a database",
       [&] {
         AddSource(kinds->edtSQLite, WriteFile("text.db", "no database here, just text")).SQLStr =
             "SELECT 1";
       },
       false, "Unable to create connection. file is not a database"},
      {"missing table", [&] { AddSQLite("SELECT * FROM Missing"); }, false,
       "no such table: Missing"},
      {"blank ODBC connection string", [&] { AddSource(kinds->edtODBC, "  ").SQLStr = "SELECT 1"; },
       false, "Unable to create connection. Connection string is empty."},
      {"table list without a window", [&] { AddSQLite(""); }, false,
       "Data source table selection is not supported when enableUI is not TRUE."},
      {"table list cancelled",
       [&] {
         PickTable("Not there");
         AddSQLite("");
       },
       true, kOperationCanceledByUser},
  };
  for (const Case& c : cases) {
    context.ImportSettings->Items.clear();
    // Runs after the sources are cleared, so the import sees only the source of this case.
    c.arrange();
    const QString error = Import(c.enableUI);
    // Only the beginning is compared, which leaves room for details that follow it.
    EXPECT_TRUE(error.startsWith(c.error)) << c.label << ": " << error.toStdString();
  }
}

TEST_F(DatabaseSourceTest, ABlankPathNamesTheDatabasePath) {
  for (const TImportSettingsType* kind : {kinds->edtSQLite, kinds->edtAccess}) {
    TImportDataSource source;
    source.SetImportSettingsType(kind);
    QString error;
    // Called directly to see the error itself. An import of an Access source with the user
    // interface on takes a chosen file when the path is blank, as the last test shows.
    EXPECT_EQ(GetConnection(source, QStringLiteral(" "), error), nullptr);
    EXPECT_EQ(error, "Database path is empty.");
  }
}

TEST(DatabaseConnectionTest, PasswordsAreMaskedInConnectionStrings) {
  struct Case {
    const char* text;
    const char* masked;
  };
  // The key is found in either case and with blanks around it. In a braced value a doubled closing
  // brace stands for one brace, so {a;b}}c} is a single value despite its semicolon and is masked
  // whole. An empty password is left as it is.
  const Case cases[] = {
      {"Driver=X;UID=clerk;PWD=s3cret;", "Driver=X;UID=clerk;PWD=***;"},
      {"Driver=X; password = {a;b}}c} ;Database=/d.db", "Driver=X; password =***;Database=/d.db"},
      {"pwd=;Driver=X", "pwd=;Driver=X"},
      {"Driver=X;Database=/d.db", "Driver=X;Database=/d.db"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MaskConnectionStringPassword(QString::fromLatin1(c.text)),
              QString::fromLatin1(c.masked))
        << c.text;
}

class OdbcSourceTest : public DatabaseSourceTest {
 protected:
  void SetUp() override {
    DatabaseSourceTest::SetUp();
    // A failed ASSERT in the base fixture only returns from its own SetUp, so this one has to look
    // before going on.
    if (HasFatalFailure()) return;
    QFile drivers(QStringLiteral("/etc/odbcinst.ini"));
    // The section name in the driver list must be the one that AddODBC uses in its connection
    // string.
    const bool installed =
        drivers.open(QIODevice::ReadOnly) &&
        QString::fromUtf8(drivers.readAll()).contains(QLatin1String("[SQLite3]"));
    // A skip or a fatal failure in SetUp keeps the test body from running, so the tests below can
    // count on the driver.
    KP_REQUIRE_IN_CI(installed,
                     "the SQLite ODBC driver is not installed (Debian package libsqliteodbc)");
  }
  TImportDataSource& AddODBC(const QString& sql) {
    TImportDataSource& source =
        AddSource(kinds->edtODBC, QStringLiteral("Driver=SQLite3;Database=") + databasePath + u';');
    source.SQLStr = sql;
    return source;
  }
};

TEST_F(OdbcSourceTest, GivesTheRecordsOfTheSameTables) {
  TImportDataSource& source = AddODBC(QStringLiteral("SELECT * FROM Products ORDER BY Id"));
  source.DataFirstRow = 3;
  source.DataLastRow = 4;
  ASSERT_EQ(Import(), "");
  EXPECT_EQ(Column(QStringLiteral("Name")), "Item 3|Item 4");
  // Rows 3 and 4 at 1.5 times their Id; the whole number is shown without decimals.
  EXPECT_EQ(Column(QStringLiteral("Price")), "4.5|6");

  context.ImportSettings->Items.clear();
  TablePickingUserInteraction& ui = PickTable(QStringLiteral("Order Lines"));
  AddODBC(QString());
  ASSERT_EQ(Import(true), "");
  // Checks only that the name is offered, not the whole list and its order as the direct SQLite
  // test does.
  EXPECT_TRUE(ui.shown.contains(QStringLiteral("Evil\"; DROP TABLE Kept; --")));
  EXPECT_EQ(Column(QStringLiteral("unit price")), "2.5|4");
  EXPECT_EQ(Column(QStringLiteral("line no")), "1|2");
  EXPECT_EQ(ValueOf(1, QStringLiteral("Picture"))->Binary(), QByteArray("\x01\x02\xff", 3));

  context.ImportSettings->Items.clear();
  ui.pick = QStringLiteral("Evil\"; DROP TABLE Kept; --");
  AddODBC(QString());
  ASSERT_EQ(Import(true), "");
  EXPECT_EQ(Column(QStringLiteral("v")), "safe row");
  EXPECT_EQ(KeptRows(), 1);
}

// The password of a source is kept protected in its settings, handed to the driver, and never
// shown in an error.
TEST_F(OdbcSourceTest, ThePasswordStaysProtectedAndOutOfErrors) {
  // The driver does not exist, so connecting must fail and give an error text. One password stands
  // in the connection string and another in the source's Password, and neither may turn up in that
  // text.
  TImportDataSource& source = AddSource(
      kinds->edtODBC, QStringLiteral("Driver=No Such Driver;Database=/d.db;PWD=inline-secret"));
  source.SQLStr = QStringLiteral("SELECT 1");
  source.Password = QStringLiteral("kept-secret");
  Json written = Json::object();
  ASSERT_EQ(context.ImportSettings->ToJSON(written), "");
  const QString text = JSONCompactText(written);
  EXPECT_FALSE(text.contains(QLatin1String("kept-secret")));
  // Shows that the password was written in protected form and not simply left out.
  EXPECT_TRUE(text.contains(TMachineDataProtection::kProtectedPrefix));

  const QString error = Import();
  EXPECT_TRUE(error.startsWith("Unable to create connection. ")) << error.toStdString();
  EXPECT_FALSE(error.contains(QLatin1String("kept-secret"))) << error.toStdString();
  EXPECT_FALSE(error.contains(QLatin1String("inline-secret"))) << error.toStdString();

  // The SQLite driver takes no log-in: the added UID and PWD do not stop it.
  context.ImportSettings->Items.clear();
  TImportDataSource& withLogin = AddODBC(QStringLiteral("SELECT Name FROM Products WHERE Id = 1"));
  withLogin.UserName = QStringLiteral("clerk");
  // The semicolon and the closing brace have a meaning in connection strings; added as it is, the
  // value would end at the semicolon.
  withLogin.Password = QStringLiteral("p;w}d");
  ASSERT_EQ(Import(), "");
  EXPECT_EQ(Column(QStringLiteral("Name")), "Item 1");
}

// products.mdb is made by data/make_access_fixture.py.
class AccessSourceTest : public DatabaseSourceTest {
 protected:
  // Reads a prepared file instead of the database the base fixture writes; only the helpers are
  // shared.
  TImportDataSource& AddAccess(const QString& sql) {
    TImportDataSource& source = AddSource(kinds->edtAccess, Fixture("products.mdb"));
    source.SQLStr = sql;
    return source;
  }
};

TEST_F(AccessSourceTest, ReadsAPickedTableWithTypedValues) {
  TablePickingUserInteraction& ui = PickTable(QStringLiteral("Products"));
  AddAccess(QString());
  ASSERT_EQ(Import(true), "");
  EXPECT_EQ(ui.shown, QStringList({"Products", "Order Lines"}));  // no system table
  EXPECT_EQ(Column(QStringLiteral("Name")), "Apple|Pear|Plum");
  EXPECT_EQ(Column(QStringLiteral("Id")), "1|2|3");
  EXPECT_EQ(Field(QStringLiteral("Price"))->FieldDataType(), ptFloat);
  EXPECT_DOUBLE_EQ(ValueOf(2, QStringLiteral("Price"))->Value.toDouble(), 3.75);
  // A yes/no column gives true and false.
  EXPECT_EQ(ValueOf(0, QStringLiteral("InStock"))->Value, QVariant(true));
  EXPECT_EQ(ValueOf(1, QStringLiteral("InStock"))->Value, QVariant(false));
  // A memo column is large text: Base64 content becomes binary, a word stays text.
  EXPECT_EQ(ValueOf(0, QStringLiteral("Notes"))->Value.toString(), "hello");
  EXPECT_EQ(ValueOf(1, QStringLiteral("Notes"))->Binary(), QByteArray::fromBase64("iVBORw0KGgo="));
  EXPECT_FALSE(ValueOf(2, QStringLiteral("Notes"))->Value.isValid());
  // The time of day is kept along with the date.
  EXPECT_EQ(ValueOf(0, QStringLiteral("Added"))->Value,
            QVariant(QDateTime(QDate(2023, 3, 15), QTime(12, 0))));
  EXPECT_FALSE(ValueOf(1, QStringLiteral("Added"))->Value.isValid());  // NULL

  context.ImportSettings->Items.clear();
  ui.pick = QStringLiteral("Order Lines");
  AddAccess(QString());
  ASSERT_EQ(Import(true), "");
  EXPECT_EQ(Column(QStringLiteral("Item")), "Apple|Plum");
  EXPECT_EQ(Column(QStringLiteral("unit price")), "1.25|3.75");
}

TEST_F(AccessSourceTest, RunsAnSqlText) {
  TImportDataSource& source = AddAccess(QStringLiteral("SELECT Name, Price FROM Products"));
  // Skips Apple; without a last row the reading goes on to the end.
  source.DataFirstRow = 2;
  ASSERT_EQ(Import(), "");
  EXPECT_EQ(Column(QStringLiteral("Name")), "Pear|Plum");
  EXPECT_EQ(Column(QStringLiteral("Price")), "2.5|3.75");

  context.ImportSettings->Items.clear();
  AddAccess(QStringLiteral("SELECT * FROM Missing"));
  // Only the presence of an error is checked, not its wording.
  EXPECT_FALSE(Import().isEmpty());
}

// products-password.mdb is the same database guarded by the password "Kestrel 7".
TEST_F(AccessSourceTest, AGuardedDatabaseOpensOnlyWithItsPassword) {
  struct Case {
    const char* file;
    const char* password;
    const char* error;  // empty: read
  };
  // The password is compared with regard to case, and an empty one is refused just like a wrong
  // one.
  const Case cases[] = {
      {"products-password.mdb", "Kestrel 7", ""},
      {"products-password.mdb", "kestrel 7", "Unable to create connection. Not a valid password."},
      {"products-password.mdb", "", "Unable to create connection. Not a valid password."},
      {"products.mdb", "anything", ""},  // no password: any opens it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " / " + c.password);
    context.ImportSettings->Items.clear();
    // Records of the case before must go, because a refused database is expected to leave the
    // column empty.
    context.PrintData->Clear();
    TImportDataSource& source = AddSource(kinds->edtAccess, Fixture(c.file));
    source.SQLStr = QStringLiteral("SELECT Name FROM Products");
    source.Password = QString::fromLatin1(c.password);
    EXPECT_EQ(Import(), QString::fromLatin1(c.error));
    EXPECT_EQ(Column(QStringLiteral("Name")), *c.error ? "" : "Apple|Pear|Plum");
  }
}

// With the user interface on, a blank path is replaced by the file the user chooses. The SQL text
// is given, so no question about a table follows.
TEST_F(AccessSourceTest, AChosenFileIsUsedWhenThePathIsBlank) {
  auto ui = std::make_unique<FakeImportUserInteraction>();
  ui->chosenFile = Fixture("products.mdb");
  objects.UserInteraction(std::move(ui));
  AddSource(kinds->edtAccess).SQLStr = QStringLiteral("SELECT Name FROM Products");
  ASSERT_EQ(Import(true), "");
  EXPECT_EQ(Column(QStringLiteral("Name")), "Apple|Pear|Plum");
}

}  // namespace
}  // namespace kp
