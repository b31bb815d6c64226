// Page drawing: the cells skipped on the first page, the empty cells of a previewed fixed
// layout, and labels turned by half a turn within their cells.
#include "OutputTestSupport.h"

#include <QImage>
#include <QPainter>

namespace kp {

namespace {

// Each test saves a label with one red corner, lets MakeOutputJob build the pages and looks at
// single pixels of the page that DrawAt72 returns. As only one quarter is filled, a sample shows
// both which cell a label landed in and which way up it lies.
class DrawPageTest : public OutputTest {
 protected:
  // A 30 × 20 mm label whose top-left quarter (15 × 10 mm) is red, on a sheet of the layout.
  QString SaveQuarterLabel(const QString& name, const TSheet& sheet) {
    auto label = MakeSheetLabel(name, sheet);
    // The low byte of the colour value is red, so 0x0000FF is the red that IsRed looks for.
    AddFill(*label, 0x0000FF, 0, 0, 15, 10);
    return SaveLabel(*label, name);
  }
  // The page drawn at 72 dpi (one pixel a point) on white.
  static QImage DrawAt72(TPrintObject& job, int page, bool preview, int& drawn) {
    const TDrawParams& p = GetPrintSettingsForPrint(*job.PrintTemplates.front()).DrawParams;
    // The page size is in points, so at 72 dpi it is also the pixel size; a fraction of a point is
    // cut off.
    QImage image(static_cast<int>(p.PageWidth), static_cast<int>(p.PageHeight),
                 QImage::Format_ARGB32);
    // 72 dots an inch are 72 / 0.0254 = 2834.6 dots a metre, rounded to 2835.
    image.setDotsPerMeterX(2835);
    image.setDotsPerMeterY(2835);
    image.fill(Qt::white);
    QPainter painter(&image);
    job.DrawPage(painter, preview, page, drawn, 1, 0, 0, 0xFFFFFF, false, false, false);
    return image;
  }
  static bool IsRed(const QImage& image, double xMm, double yMm) {
    // Millimetres become pixels at 72 / 25.4 a millimetre, cut to whole ones: 5 mm is 14.17 and
    // reads pixel 14.
    const QColor c =
        image.pixelColor(static_cast<int>(xMm * 72 / 25.4), static_cast<int>(yMm * 72 / 25.4));
    return c.red() > 200 && c.green() < 60 && c.blue() < 60;
  }
};

TEST_F(DrawPageTest, FirstPageSkipsTheCellsBeforeTheStart) {
  struct Case {
    const char* name;
    TPrintDirection direction;
    int column, row;
    int skipped;
    int cellColumn, cellRow;  // where the label lands, from 1
  };
  // With 3 cells across and 4 down, starting at column 2 and row 2 skips one row of 3 and one
  // cell, 4 in all; filling downwards it skips one column of 4 and one cell, 5. A start of 9, 9 is
  // held to the last cell, column 3 and row 4, which leaves 3 * 3 + 2 = 11 cells before it.
  const Case cases[] = {
      {"left to right", pdLeftToRightAndTopToBottom, 2, 2, 4, 2, 2},
      {"top to bottom", pdTopToBottomAndLeftToRight, 2, 2, 5, 2, 2},
      {"past the last cell", pdLeftToRightAndTopToBottom, 9, 9, 11, 3, 4},
  };
  for (const Case& c : cases) {
    const QString location = SaveQuarterLabel(
        QStringLiteral("Skip"), TSheet{.across = 3, .down = 4, .direction = c.direction});
    TDataRecords records;
    NameRecords(records, location, {QStringLiteral("1")});
    auto job = MakeOutputJob(records, kBuiltInPrinterPDF, QStringLiteral("skip"),
                             [&](TAPIPrintOptions& o) {
                               o.LabelsLayout.StartPrintingWithColumn = c.column;
                               o.LabelsLayout.StartPrintingWithRow = c.row;
                             });
    // Even the 11 skipped cells leave room for the one label on a sheet of 12, so no second page
    // may appear.
    ASSERT_EQ(job->PrintPages.size(), 1u) << c.name;
    int drawn = 0;
    const QImage image = DrawAt72(*job, 0, false, drawn);
    // The skipped cells are counted with the label.
    EXPECT_EQ(drawn, c.skipped + 1) << c.name;
    // Cells are 30 × 20 mm and counted from 1, so column 2, row 2 begins at 30, 20 mm.
    const double left = (c.cellColumn - 1) * 30;
    const double top = (c.cellRow - 1) * 20;
    // 5, 5 mm into the cell lies in the red quarter, and 20, 15 mm lies outside it.
    EXPECT_TRUE(IsRed(image, left + 5, top + 5)) << c.name;
    EXPECT_FALSE(IsRed(image, left + 20, top + 15)) << c.name;
    // The label lands in the first cell in none of the cases, so that cell must stay without red.
    EXPECT_FALSE(IsRed(image, 5, 5)) << c.name;
  }
}

TEST_F(DrawPageTest, PreviewDrawsTheEmptyCellsOfAFixedLayout) {
  const QString location =
      SaveQuarterLabel(QStringLiteral("Fixed"), TSheet{.across = 2, .down = 3});
  TDataRecords records;
  NameRecords(records, location,
              {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
               QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8")});
  auto job = MakeOutputJob(records, kBuiltInPrinterPDF, QStringLiteral("fixed"));
  // Eight labels on sheets of 2 × 3 cells give a page of six and a page of two. The second page is
  // the one with empty cells to look at.
  ASSERT_EQ(job->PrintPages.size(), 2u);
  ASSERT_EQ(job->PrintPages[1]->LabelCount(), 2);
  int drawn = 0;
  const QImage image = DrawAt72(*job, 1, true, drawn);
  EXPECT_EQ(drawn, 0) << "a preview counts nothing";
  // Cells are numbered along the rows: cell 3 is column 1, row 1 from zero, so it begins at 30, 20
  // mm.
  for (int cell = 0; cell < 6; ++cell) {
    const double left = (cell % 2) * 30;
    const double top = (cell / 2) * 20;
    // The point 22, 15 mm into a cell is clear of the red quarter, so it shows the cell's ground
    // and not the fill.
    const QColor middle = image.pixelColor(static_cast<int>((left + 22) * 72 / 25.4),
                                           static_cast<int>((top + 15) * 72 / 25.4));
    // Empty cells are silver; the labels keep their own colours.
    EXPECT_EQ(middle == QColor(0xC0, 0xC0, 0xC0), cell >= 2) << cell;
    // Cells 0 and 1 hold labels 7 and 8; the other four must have no red corner.
    EXPECT_EQ(IsRed(image, left + 5, top + 5), cell < 2) << cell;
  }
}

TEST_F(DrawPageTest, HalfTurnedLabelsStayInTheirCells) {
  const QString location = SaveQuarterLabel(QStringLiteral("Turned"), TSheet{.across = 2});
  TDataRecords records;
  NameRecords(records, location, {QStringLiteral("1"), QStringLiteral("2")});
  // The unturned run is the control: it shows that the same two points tell the two positions
  // apart.
  for (const bool turned : {false, true}) {
    auto job = MakeOutputJob(records, kBuiltInPrinterPDF, QStringLiteral("turned"),
                             [&](TAPIPrintOptions& o) { o.Other.RotateLabel180 = turned; });
    int drawn = 0;
    const QImage image = DrawAt72(*job, 0, false, drawn);
    EXPECT_EQ(drawn, 2);
    // Half a turn about the cell's centre, 15, 10 mm, takes the point 5, 5 to 25, 15. Red must
    // move between exactly these two points, in both cells, and not leave the cell.
    for (const double left : {0.0, 30.0}) {
      EXPECT_EQ(IsRed(image, left + 5, 5), !turned) << left;
      EXPECT_EQ(IsRed(image, left + 25, 15), turned) << left;
    }
  }
}

}  // namespace
}  // namespace kp
