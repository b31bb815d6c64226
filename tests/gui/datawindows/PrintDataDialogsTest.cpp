// The pick list and table options dialogs over a print-data grid, and the export writers: the
// spreadsheet's header, records and footer, and the JSON file's code page and byte-order mark.
#include "gui/datawindows/KestrelpadGrid.h"
#include "gui/datawindows/frmGridConfig.h"
#include "gui/datawindows/frmItemSelection.h"

#include "foundation/ByteOrderMark.h"
#include "foundation/CodePages.h"
#include "model/ModelContext.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/DataRecords.h"
#include "model/data/GridState.h"
#include "platform/spreadsheet/FunctionsLibrary.h"
#include "printdata/PrintDataExport.h"
#include "support/Screenshot.h"

#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace kp {
namespace {

// Builds a field whose name, template variable name and caption are all the same text, so a test
// can expect a column header or a cell value directly from the field's name.
std::unique_ptr<TFieldProps> Field(const QString& name, TFieldDataType type) {
  auto field = std::make_unique<TFieldProps>();
  field->FieldName = name;
  field->SetTemplateVarName(name);
  field->Caption = name;
  field->SetFieldDataType(type);
  field->FieldPurposeType = fptTemplateVar;
  return field;
}

class PrintDataDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The model context is shared by the whole program, so the fixture changes only the catalogue
    // in a copy and keeps the original for TearDown to put back. Without that, later tests would
    // be left with a pointer to a destroyed catalogue.
    saved_ = ModelContext();
    TModelContext context = saved_;
    context.AllFields = &catalogue_;
    InstallModelContext(context);
    for (const char* name : {"Name", "City", "Code", "Note", "Size"})
      own_.push_back(Field(QString::fromLatin1(name), ptString));
    own_.push_back(Field(QStringLiteral("Picture"), ptBLOB));
    // The catalogue's print mark goes first, ahead of the six own fields. The grid assertions
    // depend on this order.
    fields_ = {catalogue_.IsSelectedForPrint};
    for (const auto& field : own_) fields_.push_back(field.get());
    for (int i = 1; i <= 3; ++i) {
      auto record = std::make_unique<TDataRec>();
      // Only text fields get a value, made of caption and record number: the second record holds
      // "Name2", "City2" and so on. Picture stays without a value in every record.
      for (const auto& field : own_)
        if (field->FieldDataType() == ptString)
          record->SetValue(field.get(), QString(field->Caption + QString::number(i)));
      records_.Add(std::move(record));
    }
    grid_.resize(700, 240);
    grid_.CreatePrintDataTable(&records_, fields_, false, false);
  }
  void TearDown() override { InstallModelContext(saved_); }

  TModelContext saved_;
  TAllFieldsMain catalogue_;
  std::vector<std::unique_ptr<TFieldProps>> own_;
  std::vector<TFieldProps*> fields_;
  TDataRecords records_;
  // Declared last so that it is destroyed first: the grid was given pointers to the records and
  // fields above, which must outlive it.
  TKestrelpadGrid grid_;
};

TEST_F(PrintDataDialogsTest, TableOptionsOfferTheDataColumnsAndClampTheFrozenCount) {
  TGridState state;
  TfrmGridConfig window(&grid_, nullptr, &state, nullptr);
  window.show();
  // The print mark and the picture are not offered.
  ASSERT_EQ(window.gridColumns->rowCount(), 5);
  EXPECT_EQ(window.gridColumns->item(0, 0)->text(), QStringLiteral("Name"));
  // Row headers count from one, so row index 4 shows "5".
  EXPECT_EQ(window.gridColumns->verticalHeaderItem(4)->text(), QStringLiteral("5"));
  test::SaveScreenshot(window, QStringLiteral("TableOptions"));
  // Hide one, clear the search, freeze far more than there are.
  window.bedGridSearch->setText(QStringLiteral("cit"));
  // The search ignores case, so "cit" finds "City". Rows that do not match are hidden rather than
  // removed, which keeps the row indexes used below valid.
  EXPECT_TRUE(window.gridColumns->isRowHidden(0));
  EXPECT_FALSE(window.gridColumns->isRowHidden(1));
  window.bedGridSearch->clear();
  // In the dialog's table, column 1 holds the shown mark and column 2 the width.
  window.gridColumns->item(4, 1)->setCheckState(Qt::Unchecked);
  window.gridColumns->item(0, 2)->setData(Qt::EditRole, 150);
  window.sedFrozenCols->setValue(10);
  window.btnApplyClick();
  // A dialog row lies two columns further on in the grid: row 4 is grid column 6, and row 0, whose
  // width was edited, is grid column 2.
  EXPECT_TRUE(grid_.isColumnHidden(6));  // "Size"
  EXPECT_EQ(grid_.columnWidth(2), 150);
  // Visible data columns: the print mark, four fields and the picture: six, so four freeze.
  EXPECT_EQ(grid_.FrozenColumnCount(), 4);
  window.SetAllShown(true);
  EXPECT_EQ(window.gridColumns->item(4, 1)->checkState(), Qt::Checked);
}

TEST_F(PrintDataDialogsTest, PickListIsWiderThanItsEditAndReportsTheFullListIndex) {
  int chosen = -1;
  int calls = 0;
  auto* list = TfrmItemSelection::Execute(
      {QStringLiteral("A4"), QStringLiteral("Letter"), QStringLiteral("A5")}, 0,
      [&](TfrmItemSelection*, int index) {
        chosen = index;
        ++calls;
      },
      QRect(100, 100, 200, 24));
  // The expected width is given for 96 dpi and scaled to the screen: at 120 dpi, 220 becomes 275.
  const double scale = list->logicalDpiY() / 96.0;
  EXPECT_EQ(list->width(), static_cast<int>(std::lround(220 * scale)));
  EXPECT_LT(list->height(), 300);
  test::SaveScreenshot(*list, QStringLiteral("PickList"));
  // The list frees itself after closing, so only a guarded pointer may be tested afterwards.
  // QTRY_VERIFY keeps events running until the pointer turns null.
  QPointer<TfrmItemSelection> alive(list);
  // The search hides the preselected row; Enter picks the first match by its full index.
  list->bedGridSearch->setText(QStringLiteral("A5"));
  QTest::keyClick(list->bedGridSearch, Qt::Key_Return);
  // A5 is the only row left visible, yet the callback must get 2, its place in the unfiltered
  // list, because the caller knows nothing of the search.
  EXPECT_EQ(chosen, 2);
  QTRY_VERIFY(alive.isNull());
  // Escape closes without a choice.
  auto* second = TfrmItemSelection::Execute(
      {QStringLiteral("x")}, 0, [&](TfrmItemSelection*, int) { ++calls; }, QRect(0, 0, 100, 20));
  QPointer<TfrmItemSelection> other(second);
  QTest::keyClick(second->bedGridSearch, Qt::Key_Escape);
  QTRY_VERIFY(other.isNull());
  // Still the one call from the first list, so Escape did not run the second callback.
  EXPECT_EQ(calls, 1);
}

TEST_F(PrintDataDialogsTest, SpreadsheetHasHeaderRecordsAndFooter) {
  QTemporaryDir dir;
  // Mixes both kinds of line break: each must come back as one "|||", with CR LF counted once and
  // not as two breaks.
  records_.Items[1]->SetValue(own_[3].get(), QStringLiteral("one\r\ntwo\nthree"));
  // Records whose values differ follow the first record's columns.
  records_.Items[2]->DeleteValue(own_[1].get());
  const QString file = dir.path() + QStringLiteral("/out.xlsx");
  // The export returns an error text, and an empty one means success.
  ASSERT_EQ(ExportToSpreadsheet(records_, file, {}), QString());
  TFunctionsLibrary book;
  QString text = file;
  ASSERT_TRUE(book.OpenFile(text, TFunctionsLibrary::kKindWorkbook, {}, {}, {}))
      << text.toStdString();
  int rows = 0;
  int columns = 0;
  book.GetRowCount(rows, text);
  book.GetColCount(columns, text);
  // One header row, three records and one footer row. The five columns are the text fields;
  // Picture has no column.
  EXPECT_EQ(rows, 5);
  EXPECT_EQ(columns, 5);
  const auto cell = [&book](int row, int column) {
    QString value;
    book.GetCell(row, column, value);
    return value;
  };
  EXPECT_EQ(cell(0, 0), QStringLiteral("Name"));
  EXPECT_EQ(cell(2, 3), QStringLiteral("one|||two|||three"));
  // The third record lost its City, so that cell stays empty and Code3 keeps its place in column 2
  // instead of moving left.
  EXPECT_EQ(cell(3, 1), QString());
  EXPECT_EQ(cell(3, 2), QStringLiteral("Code3"));
  EXPECT_TRUE(cell(4, 0).startsWith(QStringLiteral("Export from Kestrelpad ")))
      << cell(4, 0).toStdString();
  // Another extension is refused instead of reported as done with no file.
  EXPECT_FALSE(
      ExportToSpreadsheet(records_, dir.path() + QStringLiteral("/out.txt"), {}).isEmpty());
  EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/out.txt")));
}

TEST_F(PrintDataDialogsTest, JsonFollowsTheCodePageAndItsByteOrderMark) {
  QTemporaryDir dir;
  // The accented letter shows a wrong encoding: it is one byte in 1252, but two in UTF-8 and in
  // UTF-16.
  records_.Items[0]->SetValue(own_[0].get(), QStringLiteral("Caf\u00e9"));
  struct Case {
    int codePage;
    QByteArray start;
  };
  // The lengths are explicit because the UTF-16 start contains a zero byte, at which a plain C
  // string would end. Code page 1252 has no mark, so its file begins with the bracket itself.
  const Case cases[] = {{65001, QByteArray("\xEF\xBB\xBF[", 4)},
                        {1200, QByteArray("\xFF\xFE[\0", 4)},
                        {1252, QByteArray("[")}};
  for (const Case& c : cases) {
    const QString file = dir.path() + QStringLiteral("/out%1.json").arg(c.codePage);
    ASSERT_EQ(ExportToJSON(records_, file, c.codePage), QString());
    QFile read(file);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    const QByteArray bytes = read.readAll();
    EXPECT_TRUE(bytes.startsWith(c.start)) << c.codePage;
    // The closing CR LF takes four bytes in little-endian UTF-16 and two in the other code pages.
    EXPECT_TRUE(
        bytes.endsWith(c.codePage == 1200 ? QByteArray("\r\0\n\0", 4) : QByteArray("\r\n")));
    // The mark is cut off before decoding: three bytes for 65001, two for 1200 and none for 1252.
    const QString text =
        CodePageToUnicode(bytes.mid(ByteOrderMarkFor(c.codePage).size()), c.codePage);
    EXPECT_TRUE(text.contains(QStringLiteral("Caf\u00e9"))) << c.codePage;
    // The only line feed is the closing one, so the whole JSON text stands on a single line.
    EXPECT_EQ(text.count(u'\n'), 1);
  }
}

}  // namespace
}  // namespace kp
