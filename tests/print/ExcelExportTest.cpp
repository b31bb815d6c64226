// Excel output read back from the package: the sheet's name, margins, orientation and row
// height, one PNG per page in the media, each picture eleven rows below the one before with a
// page break between them; other names written as Excel 97-2003 workbooks; waiting pictures
// never shared.
#include "OutputTestSupport.h"

#include "foundation/ZipReader.h"
#include "platform/spreadsheet/XlsReader.h"
#include "platform/spreadsheet/XlsxPictureSheet.h"
#include "support/TestImages.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>

#include <cmath>

namespace kp {

namespace {

// An inch has 914400 of the drawing's length units and 72 points, which makes 12700 a point.
constexpr double kEmuPerPoint = 12700;

class ExcelExportTest : public OutputTest {
 protected:
  static QString Part(const TZipReader& zip, const QString& name) {
    QByteArray data;
    // The check is EXPECT and not ASSERT because a function that returns a value cannot use
    // ASSERT. After a failed read the test goes on with whatever data was filled in.
    EXPECT_EQ(zip.ReadAll(name, data).ErrS, QString()) << name.toStdString();
    return QString::fromUtf8(data);
  }
  // Returns the first captured group of every match, in the order of the text, so the pattern
  // needs one pair of capturing brackets. Comparing the whole list also catches a match too many.
  static QStringList All(const QString& text, const QString& pattern) {
    QStringList found;
    auto it = QRegularExpression(pattern).globalMatch(text);
    while (it.hasNext()) found << it.next().captured(1);
    return found;
  }
};

TEST_F(ExcelExportTest, OnePicturePerPageElevenRowsApart) {
  struct Case {
    const char* name;
    float paperWidth, paperHeight, labelWidth, labelHeight, margin;
    bool landscape;
    int rowHeight;
    QSize pixels;  // the picture area in points (truncated, plus one) at 100 dpi
  };
  // The pixel sizes follow from the area inside the margins. For the label page 100 mm are 283.46
  // points, cut to 283 plus one is 284, and 284 * 100 / 72 = 394.4 gives 394. Halves go to the
  // even number: 1012.5 becomes 1012 for A4 and 237.5 becomes 238 for the square. Eleven rows must
  // reach 142 and 171 points, so 12.9 and 15.5 are rounded up to 13 and 16.
  const Case cases[] = {
      // A4 less 20 mm margins: rows of (841.9 - 56.7 - 80) / 10 points.
      {"A4", 210, 297, 170, 257, 20, false, 70, QSize(669, 1012)},
      // Label-sized pages: rows high enough for eleven to hold a picture (142 and 171 points).
      {"label", 100, 50, 100, 50, 0, false, 13, QSize(394, 197)},
      {"square", 60, 60, 60, 60, 0, true, 16, QSize(238, 238)},
  };
  for (const Case& c : cases) {
    const QString name = QString::fromLatin1(c.name);
    auto label =
        MakeSheetLabel(name, TSheet{.labelWidth = c.labelWidth, .labelHeight = c.labelHeight});
    // The settings are a reference into the label's first design, so they have to be changed
    // before SaveLabel writes the label that the job reads.
    TLabelPrintSettings& s = label->Designs().First()->ActualPrintSettings();
    s.SetPaperWidth(c.paperWidth);
    s.SetPaperHeight(c.paperHeight);
    s.SetMarginsLeft(c.margin);
    s.SetMarginsTop(c.margin);
    s.SetMarginsRight(c.margin);
    s.SetMarginsBottom(c.margin);
    AddFill(*label, 0x0000FF, 0, 0, 10, 10);
    // The name makes the three pages differ. libxlsxwriter stores equal pictures once, so without
    // this text there would be fewer than three files in the media folder.
    AddText(*label, QStringLiteral("#formula#[Name]"), 15, 0, 30, 10);
    const QString location = SaveLabel(*label, name);
    TDataRecords records;
    NameRecords(records, location, {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    auto job = MakeOutputJob(records, kBuiltInPrinterExcel, name, [&](TAPIPrintOptions& o) {
      // The resolution is fixed so that the pixel sizes in the table can be compared exactly.
      o.DPIAuto = false;
      o.Other.DPI = 100;
      o.Landscape = c.landscape;
    });
    // Label plus margins fill the paper, 170 + 2 * 20 = 210 mm across on A4, so each record gets a
    // page of its own.
    ASSERT_EQ(job->PrintPages.size(), 3u) << c.name;
    QStringList saved;
    QString error;
    error = job->PrintPagesTo(printExcel, AllPages(*job), saved);
    ASSERT_EQ(error, QString()) << c.name;
    const QString file = out + name + QStringLiteral(".xlsx");
    // Three pages go into one workbook, so the list of saved files has a single entry.
    ASSERT_EQ(saved, QStringList{file});

    TZipReader zip;
    ASSERT_EQ(zip.Open(file).ErrS, QString());
    EXPECT_EQ(All(Part(zip, QStringLiteral("xl/workbook.xml")),
                  QStringLiteral("<sheet name=\"([^\"]*)\"")),
              QStringList{QStringLiteral("Labels")});
    const QString sheet = Part(zip, QStringLiteral("xl/worksheets/sheet1.xml"));
    EXPECT_EQ(All(sheet, QStringLiteral("defaultRowHeight=\"([^\"]*)\"")),
              QStringList{QString::number(c.rowHeight)})
        << c.name;
    // The sheet's margins are zero even for the A4 case, whose label settings have 20 mm.
    EXPECT_TRUE(sheet.contains(
        QStringLiteral("<pageMargins left=\"0\" right=\"0\" top=\"0\" bottom=\"0\"")))
        << c.name;
    // The orientation comes from the Landscape option and not from the paper's shape: the 100 × 50
    // mm page is portrait here and the square one is landscape.
    EXPECT_EQ(All(sheet, QStringLiteral("orientation=\"([a-z]*)\"")),
              QStringList{c.landscape ? QStringLiteral("landscape") : QStringLiteral("portrait")});
    // Breaks above rows 12 and 23 (Excel's A12, A23).
    EXPECT_EQ(All(sheet, QStringLiteral("<brk id=\"(\\d+)\"")), (QStringList{"11", "22"}))
        << c.name;
    EXPECT_TRUE(sheet.contains(QStringLiteral("<sheetData/>"))) << "no cell holds a value";

    for (int n = 1; n <= 3; ++n) {
      QByteArray png;
      ASSERT_EQ(zip.ReadAll(QStringLiteral("xl/media/image%1.png").arg(n), png).ErrS, QString());
      const QImage picture = QImage::fromData(png, "PNG");
      EXPECT_EQ(picture.size(), c.pixels) << c.name << n;
      // The fill covers 10 mm, about 39 pixels at 100 dpi, from the corner of the picture area, so
      // pixel 5, 5 is well inside it.
      EXPECT_EQ(picture.pixelColor(5, 5), QColor(Qt::red)) << c.name;
    }
    EXPECT_FALSE(zip.Contains(QStringLiteral("xl/media/image4.png")));
    const QString drawing = Part(zip, QStringLiteral("xl/drawings/drawing1.xml"));
    // The lazy .*? stops at the first row element after each start anchor; a greedy one would run
    // on to the last anchor and give a single match. Rows count from zero here, so 11 is the row
    // that Excel shows as 12.
    const QStringList rows = All(drawing, QStringLiteral("<xdr:from>.*?<xdr:row>(\\d+)</xdr:row>"));
    EXPECT_EQ(rows, (QStringList{"0", "11", "22"})) << c.name;
    EXPECT_EQ(All(drawing, QStringLiteral("<xdr:from>.*?<xdr:rowOff>(\\d+)</xdr:rowOff>")),
              (QStringList{"0", "0", "0"}));
    // Shown at the picture area's size in points, within a pixel.
    const QSizeF points(std::trunc(c.pixels.width() / (100.0 / 72)),
                        std::trunc(c.pixels.height() / (100.0 / 72)));
    const QStringList cx = All(drawing, QStringLiteral("<a:ext cx=\"(\\d+)\""));
    const QStringList cy = All(drawing, QStringLiteral("<a:ext cx=\"\\d+\" cy=\"(\\d+)\""));
    ASSERT_EQ(cx.size(), 3);
    ASSERT_EQ(cy.size(), 3);
    for (int n = 0; n < 3; ++n) {
      EXPECT_NEAR(cx[n].toDouble() / kEmuPerPoint, points.width(), 0.75) << c.name;
      EXPECT_NEAR(cy[n].toDouble() / kEmuPerPoint, points.height(), 0.75) << c.name;
    }
  }
  // The waiting pictures are gone.
  EXPECT_TRUE(QDir(settings->Locations.Folders.Data)
                  .entryList({QStringLiteral("*_tmp.png")}, QDir::Files)
                  .isEmpty());
}

TEST_F(ExcelExportTest, OtherNamesThanXlsxGetExcel97Workbooks) {
  const QString location = SaveNameLabel(QStringLiteral("Old"), 40, 20);
  TDataRecords records;
  NameRecords(records, location, {QStringLiteral("1"), QStringLiteral("2")});
  auto job =
      MakeOutputJob(records, kBuiltInPrinterExcel, QStringLiteral("old"), [](TAPIPrintOptions& o) {
        o.DPIAuto = false;
        o.Other.DPI = 72;
      });
  struct Case {
    const char* given;
    const char* written;
  };
  // An extension other than xls is replaced, and a name without one gets it added.
  const Case cases[] = {
      {"old.xls", "old.xls"}, {"report.pdf", "report.xls"}, {"plain", "plain.xls"}};
  for (const Case& c : cases) {
    // The same job is written three times, and only the path on its pages changes between the
    // runs.
    for (auto& page : job->PrintPages) page->PrintToFilePath = out + QLatin1String(c.given);
    QStringList saved;
    EXPECT_EQ(job->PrintPagesTo(printExcel, AllPages(*job), saved), QString()) << c.given;
    const QString written = out + QLatin1String(c.written);
    ASSERT_EQ(saved, QStringList{written}) << c.given;
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The leading signature shows that the content is the old binary format and not an .xlsx
    // package, which would be a ZIP file, under another name.
    EXPECT_TRUE(file.read(8) == QByteArray::fromHex("D0CF11E0A1B11AE1")) << c.given;
    // libfreexl reads it: one sheet, no cells (only pictures).
    QProcess reader;
    // The reading is done by a helper process, which takes the workbook's path as its argument and
    // the sheet choice on its standard input.
    reader.start(TXlsReader::HelperPath(), {written});
    reader.write("0\n");
    // Closing the channel ends the helper's input, so that it does not wait for more choices.
    reader.closeWriteChannel();
    ASSERT_TRUE(reader.waitForFinished(30000));
    const QByteArray answer = reader.readAllStandardOutput();
    // The blank after "sheet" matters in the count: the line "sheets" that ends the list is not
    // counted as another sheet. Nothing stands between "select 0" and "end", which is where cells
    // would be listed.
    EXPECT_TRUE(answer.startsWith("sheet Labels\n") && answer.count("sheet ") == 1 &&
                answer.endsWith("\nsheets\nselect 0\nend\n"))
        << c.given << answer.toStdString();
  }
}

TEST_F(ExcelExportTest, WorkbooksWrittenAtOnceKeepTheirOwnPictures) {
  // Two workbooks filled in turn, their pictures waiting in one folder under one prefix.
  const QString folder = dir.path() + QStringLiteral("/pictures");
  QDir().mkpath(folder);
  const auto png = [](const QColor& color) { return test::PngBytes(color, 20, 10); };
  TXlsxPictureSheet red(QStringLiteral("Labels"), false, 10, folder, QStringLiteral("user"));
  TXlsxPictureSheet blue(QStringLiteral("Labels"), false, 10, folder, QStringLiteral("user"));
  // Pictures of one colour differ a little: libxlsxwriter keeps equal pictures once.
  for (int i = 0; i < 2; ++i) {
    // The calls alternate between the sheets, so a file name built only from prefix and position
    // would be taken by both.
    ASSERT_EQ(red.AddPicture(png(QColor(255 - i, 0, 0)), 0, i * 110, 20, 10), QString());
    ASSERT_EQ(blue.AddPicture(png(QColor(0, 0, 255 - i)), 0, i * 110, 20, 10), QString());
  }
  // Two pictures from each sheet wait at the same time; a shared name would leave fewer than four
  // files.
  EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 4);
  // Saving the first workbook must leave the pictures of the second in place, as that one is saved
  // only afterwards.
  ASSERT_EQ(red.Save(out + QStringLiteral("red.xlsx")), QString());
  ASSERT_EQ(blue.Save(out + QStringLiteral("blue.xlsx")), QString());
  for (const auto& [file, color] : {std::pair{QStringLiteral("red.xlsx"), QColor(Qt::red)},
                                    {QStringLiteral("blue.xlsx"), QColor(Qt::blue)}}) {
    TZipReader zip;
    ASSERT_EQ(zip.Open(out + file).ErrS, QString());
    for (int n = 1; n <= 2; ++n) {
      QByteArray data;
      ASSERT_EQ(zip.ReadAll(QStringLiteral("xl/media/image%1.png").arg(n), data).ErrS, QString());
      const QColor shown = QImage::fromData(data, "PNG").pixelColor(1, 1);
      // The strength tells the pictures of one workbook apart: image 1 was added with 255 and
      // image 2 with 254, so the order is checked as well. The channel, red or blue, tells whose
      // picture it is.
      EXPECT_EQ(shown.red() + shown.blue(), 255 - (n - 1)) << file.toStdString();
      EXPECT_EQ(shown.red() > 0, color == QColor(Qt::red)) << file.toStdString();
    }
  }
  // Once both are saved, no waiting file may remain.
  EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
}

}  // namespace
}  // namespace kp
