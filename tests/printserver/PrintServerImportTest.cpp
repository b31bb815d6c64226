// The print server's loaders: where the designer would open a dialog they take a fixed choice or
// fail with the print server's text, whatever the caller passes as enableUI, and they show no
// progress window.
#include "printdata/PrintDataTestSupport.h"

#include "foundation/SqliteDatabase.h"
#include "printdata/ImportData.h"

#include <xlsxwriter.h>

namespace kp {
namespace {

// The print server's seam, which answers every question with its first choice and a file for
// the open dialog, and counts what it was asked: the print server must reach none of it.
class TCountingUserInteraction : public THeadlessUserInteraction {
 public:
  bool MayAsk() const override { return false; }
  int ExecuteQuestion(std::unique_ptr<TQRecord>& record) override {
    ++questions;
    record->SelectResult = 0;
    return mrOk;
  }
  TProgressHandle ProgressExecute(const QString&, const QString&, bool, int, bool, int,
                                  TWindowHandle) override {
    ++progressWindows;
    return 0;
  }
  bool SelectFileToOpen(const QString&, const QString&, const QString&, TWindowHandle,
                        QString& chosen) override {
    ++questions;
    chosen = chosenFile;
    return true;
  }
  int questions = 0;
  int progressWindows = 0;
  QString chosenFile;
};

// Three sheets, each with a header "Sheet" and one row naming the sheet.
bool WriteThreeSheets(const QString& path) {
  lxw_workbook* book = workbook_new(path.toUtf8().constData());
  if (!book) return false;
  for (const char* name : {"First", "Second", "Third"}) {
    lxw_worksheet* sheet = workbook_add_worksheet(book, name);
    worksheet_write_string(sheet, 0, 0, "Sheet", nullptr);
    worksheet_write_string(sheet, 1, 0, name, nullptr);
  }
  return workbook_close(book) == LXW_NO_ERROR;
}

class PrintServerImportTest : public PrintDataTest {
 protected:
  void SetUp() override {
    PrintDataTest::SetUp();
    auto ui = std::make_unique<TCountingUserInteraction>();
    this->ui = ui.get();
    objects.UserInteraction(std::move(ui));
  }
  // As the designer's print operation calls it for a person at the screen.
  QString Import() { return ImportData(context, 0, true); }
  void Restart() {
    context.ImportSettings->Items.clear();
    context.ImportSettings->MultiSourceMode = ldfsmlLoadAll;
  }

  TCountingUserInteraction* ui = nullptr;
};

TEST_F(PrintServerImportTest, ChoicesThatNeedAPersonGetThePrintServersAnswer) {
  const QString csv = WriteFile(QStringLiteral("data.csv"), "Name\r\nAda\r\n");
  ui->chosenFile = csv;
  const QString database = TempPath(QStringLiteral("tables.db"));
  {
    TSqliteDatabase db;
    ASSERT_EQ(db.Open(database), "");
    // Listed in the order they were made: B before A.
    ASSERT_EQ(
        db.Exec(QStringLiteral("CREATE TABLE B (Name TEXT); INSERT INTO B VALUES ('from B');"
                               "CREATE TABLE A (Name TEXT); INSERT INTO A VALUES ('from A');")),
        "");
  }
  const QString emptyDatabase = TempPath(QStringLiteral("empty.db"));
  {
    TSqliteDatabase db;
    ASSERT_EQ(db.Open(emptyDatabase), "");
    ASSERT_EQ(db.Exec(QStringLiteral("PRAGMA user_version = 1;")), "");
  }

  struct Case {
    const char* what;
    std::function<void()> configure;
    const char* error;
    const char* names;  // the Name column read
  };
  const auto csvSource = [&](const QString& path) {
    TImportDataSource& source = AddSource(kinds->edtCSV, path);
    source.HeadersRow = 1;
    source.DataFirstRow = 2;
  };
  const Case cases[] = {
      {"two sources chosen by the user, one chosen already",
       [&] {
         AddInlineCSV(QStringLiteral("Name\r\none"));
         AddInlineCSV(QStringLiteral("Name\r\ntwo"));
         context.ImportSettings->MultiSourceMode = ldfsmSelectByUser;
         context.ImportSettings->ImportSettingsIndexSelectedByUser = 1;
       },
       "SelectByUser method of choosing a data source is not supported in Print Server.", ""},
      {"a file source without its file", [&] { csvSource(QString()); },
       "Data source file selection is not supported in Print Server.", ""},
      {"a file source with its file", [&] { csvSource(csv); }, "", "Ada"},
      {"a database source without SQL reads the first table listed",
       [&] { AddSource(kinds->edtSQLite, database); }, "", "from B"},
      {"a database without tables", [&] { AddSource(kinds->edtSQLite, emptyDatabase); },
       "The database holds no table.", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    c.configure();
    EXPECT_EQ(Import(), QString::fromUtf8(c.error));
    EXPECT_EQ(Column(QStringLiteral("Name")), QString::fromUtf8(c.names));
  }
  EXPECT_EQ(ui->questions, 0);
  EXPECT_EQ(ui->progressWindows, 0);
}

// A workbook of several sheets that names none: the normal reader stops as cancelled, the
// cell-by-cell reader reads nothing and reports nothing; a sheet number is read by both.
TEST_F(PrintServerImportTest, AWorkbookWhoseSheetIsNotNamed) {
  const QString book = TempPath(QStringLiteral("three.xlsx"));
  ASSERT_TRUE(WriteThreeSheets(book));
  struct Case {
    int sheetNumber;
    bool cellByCell;
    const char* error;
    const char* names;
  };
  const Case cases[] = {
      {0, false, "OperationCanceledByUser", ""},
      {0, true, "", ""},
      {2, false, "", "Second"},
      {2, true, "", "Second"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "sheet " << c.sheetNumber << " cell by cell " << c.cellByCell);
    Restart();
    TImportDataSource& source = AddSource(kinds->edtOffice, book);
    source.HeadersRow = 1;
    source.DataFirstRow = 2;
    source.SheetNumber = c.sheetNumber;
    source.DoNotUseExcelFormatting = c.cellByCell;
    EXPECT_EQ(Import(), QString::fromUtf8(c.error));
    EXPECT_EQ(Column(QStringLiteral("Sheet")), QString::fromUtf8(c.names));
  }
  EXPECT_EQ(ui->questions, 0);
}

}  // namespace
}  // namespace kp
