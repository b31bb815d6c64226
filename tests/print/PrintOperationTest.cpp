// The print operation end to end, from a print request to the files it writes: labels with
// their records to PDF and pictures, several labels, a missing label, copies, a request without
// an output file, a PDF given as Base64, the print history rows and the JSON print report.
#include "OutputTestSupport.h"

#include "foundation/JsonHelpers.h"
#include "foundation/LangConst.h"
#include "foundation/SafeFile.h"
#include "foundation/SqliteDatabase.h"
#include "foundation/UserInteraction.h"
#include "model/data/AllTablesMain.h"
#include "model/requests/APIParams.h"
#include "model/settings/DataLocations.h"
#include "model/settings/FolderMacros.h"
#include "print/job/PrintHelper.h"
#include "print/job/PrintLogDatabase.h"
#include "print/job/PrintPool.h"
#include "print/job/PrintWindows.h"
#include "printdata/AllImportSettingsTypesMain.h"
#include "printdata/PrintDataBatches.h"
#include "support/FullDisk.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>

#include <poppler-qt6.h>

#include <cmath>
#include <deque>
#include <vector>

namespace kp {

namespace {

// A PDF point is 1/72 inch and an inch 25.4 mm, so 100 mm are about 283.5 points.
constexpr double kPointsPerMm = 72 / 25.4;

// The static helpers cover the round trip of a test: Request builds the JSON, PrintRequest runs
// it, and PdfPagesMm and HistoryRows read back what the print left on the disk.
class PrintOperationTest : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    // A failed ASSERT in a helper returns from that helper only. The wrapper makes it end the
    // set-up too.
    ASSERT_NO_FATAL_FAILURE(UsePrintHistory());
  }

  // The request of the JSON text, printed through the operation.
  static TPrintResult PrintRequest(const QString& json) {
    // The operation gets a pointer to this local, which lives until RunPrintOperation has
    // returned. A parse error is reported by EXPECT, so the operation still runs and its own
    // result can be seen.
    TAPIParams request;
    const QString error = request.FromJSONText(json);
    EXPECT_EQ(error, QString()) << json.toStdString();
    return TPrintHelper::RunPrintOperation(
        TPrintHelper::TPrintConfig::Init().WithAPIParams(&request));
  }
  // A request body: the label, the printer, the output file, three named records of one label
  // each and the extra keys given.
  static QString Request(const QString& label, const QString& printer, const QString& outputFile,
                         const QString& extra = QString()) {
    Json body = Json::object();
    body["label"] = label.toStdString();
    body["printer"] = printer.toStdString();
    // A null file name leaves the key out of the request altogether, while an empty one would be
    // sent as an empty text.
    if (!outputFile.isNull()) body["outputFile"] = outputFile.toStdString();
    body["enableUI"] = false;
    Json records = Json::array();
    for (const char* name : {"A", "B", "C"})
      records.push_back({{"Name", name}, {"PrintQuantity", "1"}});
    body["printData"] = {{"source", "ready"}, {"data", records}};
    // The extra keys are merged at the top level: a key that is already there is replaced whole,
    // so an extra "printData" would drop the three records.
    if (!extra.isEmpty()) body.update(Json::parse(extra.toStdString()));
    return QString::fromStdString(body.dump());
  }

  // The PDF's page count and each page's size in millimetres, read by poppler.
  static std::vector<QSizeF> PdfPagesMm(const QString& file) {
    std::vector<QSizeF> pages;
    // A file that is missing or does not load gives an empty list, which the callers see as a
    // wrong page count.
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::load(file);
    if (!document) return pages;
    for (int i = 0; i < document->numPages(); ++i) {
      const QSizeF points = document->page(i)->pageSizeF();
      pages.emplace_back(points.width() / kPointsPerMm, points.height() / kPointsPerMm);
    }
    return pages;
  }
  static void ExpectSizeMm(const QSizeF& size, double width, double height) {
    // Half a millimetre is more than one point (about 0.35 mm), so a page size rounded to whole
    // points still passes.
    EXPECT_NEAR(size.width(), width, 0.5);
    EXPECT_NEAR(size.height(), height, 0.5);
  }

  // The history rows: label name and error, in the order written.
  static std::vector<QStringList> HistoryRows() {
    // A connection of its own, as the rows have to be read from the database file. The file must
    // exist by now, or the statement finds no table.
    TSqliteDatabase db;
    EXPECT_EQ(db.Open(GetPrintLogDatabaseFileName()), QString());
    TSqliteStatement statement;
    EXPECT_EQ(statement.Prepare(db, QStringLiteral("SELECT PrintJobs_LabelName, PrintJobs_Error "
                                                   "FROM PrintJobs ORDER BY ID;")),
              QString());
    std::vector<QStringList> rows;
    bool hasRow = false;
    while (statement.Step(&hasRow).isEmpty() && hasRow)
      rows.push_back({statement.ColumnText(0), statement.ColumnText(1)});
    return rows;
  }

  // A PDF of its own: pages of the sizes in millimetres, each with a black square.
  static QByteArray MakePdf(const std::vector<QSizeF>& pagesMm) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // At 72 dpi one painter unit is one point, so the square from 10 to 50 units covers about 3.5
    // to 17.6 mm on the page.
    writer.setResolution(72);
    QPainter painter;
    for (std::size_t i = 0; i < pagesMm.size(); ++i) {
      // Size and margins apply to the page that is started next, so they are set before begin for
      // the first page and before newPage for the others.
      writer.setPageSize(QPageSize(pagesMm[i], QPageSize::Millimeter));
      writer.setPageMargins(QMarginsF());
      if (i == 0)
        painter.begin(&writer);
      else
        writer.newPage();
      painter.fillRect(QRectF(10, 10, 40, 40), Qt::black);
    }
    // Ending the painter completes the PDF in the buffer. The bytes returned before that would
    // lack the document's end.
    painter.end();
    return bytes;
  }
};

TEST_F(PrintOperationTest, ThreeRecordsToPdfAndPictures) {
  const QString location = SaveNameLabel(QStringLiteral("Shipping"), 100, 50);

  const QString pdf = out + QStringLiteral("shipping.pdf");
  const TPrintResult toPdf = PrintRequest(Request(location, QStringLiteral("printToPdf"), pdf));
  ASSERT_TRUE(toPdf.IsOK()) << toPdf.ErrS().toStdString();
  // One label makes one job, however many pages it has, and its three pages share the single saved
  // file.
  ASSERT_EQ(toPdf.PrintJobs.size(), 1u);
  EXPECT_EQ(toPdf.PrintJobs[0].Printer, QStringLiteral("printToPdf"));
  EXPECT_EQ(toPdf.PrintJobs[0].SavedFilePathList, QStringList{pdf});
  const std::vector<QSizeF> pages = PdfPagesMm(pdf);
  ASSERT_EQ(pages.size(), 3u);
  for (const QSizeF& page : pages) ExpectSizeMm(page, 100, 50);

  // Pictures hold one page each, so this job saves three files where the PDF saved one.
  const TPrintResult toImages =
      PrintRequest(Request(location, QStringLiteral("printToImages"),
                           out + QStringLiteral("shipping.png"), R"({"printOptions":
                           {"other": {"dpi": 254}}})"));
  ASSERT_TRUE(toImages.IsOK()) << toImages.ErrS().toStdString();
  ASSERT_EQ(toImages.PrintJobs.size(), 1u);
  const QStringList pictures = toImages.PrintJobs[0].SavedFilePathList;
  ASSERT_EQ(pictures.size(), 3);
  for (const QString& file : pictures) {
    const QImage image(file);
    ASSERT_FALSE(image.isNull()) << file.toStdString();
    // 100 × 50 mm at 254 dpi: 1000 × 500 pixels.
    EXPECT_NEAR(image.width(), 1000, 2) << file.toStdString();
    EXPECT_NEAR(image.height(), 500, 2) << file.toStdString();
  }
  // Each of the two prints left one row, however many files it wrote.
  EXPECT_EQ(HistoryRows().size(), 2u);
}

TEST_F(PrintOperationTest, FieldSettingsOfARequestStayWithThatRequest) {
  const QString location = SaveNameLabel(QStringLiteral("Settings"), 100, 50);
  // The field is put into the shared catalogue before the print, so the request meets an existing
  // field with settings of its own.
  TFieldProps* name = AllFieldsMain()->GetOrAddField(QStringLiteral("Name"), QStringLiteral("Name"),
                                                     ptString, fptTemplateVar);
  ASSERT_NE(name, nullptr);
  // The request below sets ";" for the same field, so a setting that leaked out of it would be
  // seen in this value.
  name->ValueDelimiters = QStringLiteral(",");

  const TPrintResult printed = PrintRequest(
      Request(location, QStringLiteral("printToPdf"), out + QStringLiteral("settings.pdf"),
              R"({"fieldSettings": {"Name": {"valueDelimiters": ";", "isBarcodeField": true}}})"));
  ASSERT_TRUE(printed.IsOK()) << printed.ErrS().toStdString();
  EXPECT_EQ(PdfPagesMm(out + QStringLiteral("settings.pdf")).size(), 3u);
  // The next request meets the catalogue as it was.
  EXPECT_EQ(name->ValueDelimiters, QStringLiteral(","));
  // The test never sets this flag, so a true value could come from nowhere but the request.
  EXPECT_FALSE(name->IsBarcodeField);
}

TEST_F(PrintOperationTest, TwoLabelsPrintAsTwoJobsInOrder) {
  const QString first = SaveNameLabel(QStringLiteral("First"), 100, 50);
  const QString second = SaveNameLabel(QStringLiteral("Second"), 60, 40);
  TAPIParams request;
  // The bar separates the label locations, and the spaces around it are not part of them.
  ASSERT_EQ(
      request.FromJSONText(Request(first + QStringLiteral(" | ") + second,
                                   QStringLiteral("printToPdf"), out + QStringLiteral("both.pdf"))),
      QString());
  QStringList printed;
  // The callback runs after each label's job and notes the label and its page count, which gives
  // the order of printing. It captures by reference, which holds because the operation ends before
  // this statement does.
  const TPrintResult result = TPrintHelper::RunPrintOperation(
      TPrintHelper::TPrintConfig::Init().WithAPIParams(&request).WithOnAfterPrint(
          [&](TDataRecords* printData, const TPrintJobResult& entry) {
            // The first record names its label's location; the base name of "…/First.ktpl" with
            // three pages becomes "First:3".
            printed << QFileInfo(
                           printData->Items.front()->GetValue(AllFieldsMain()->label).toString())
                               .baseName() +
                           u':' + QString::number(entry.PageNumberList.size());
          }));
  ASSERT_TRUE(result.IsOK()) << result.ErrS().toStdString();
  EXPECT_EQ(printed, (QStringList{QStringLiteral("First:3"), QStringLiteral("Second:3")}));
  const std::vector<QStringList> rows = HistoryRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (QStringList{QStringLiteral("First"), QString()}));
  EXPECT_EQ(rows[1], (QStringList{QStringLiteral("Second"), QString()}));
  // The second job takes the next free name: each file keeps its own label's pages, and the
  // operation's result lists both.
  const QString both = out + QStringLiteral("both.pdf");
  const QString second2 = out + QStringLiteral("both{2}.pdf");
  // The result has one entry for both labels, though the history has a row for each. The saved
  // files of the two jobs are gathered in that entry.
  ASSERT_EQ(result.PrintJobs.size(), 1u);
  EXPECT_EQ(result.PrintJobs[0].SavedFilePathList, (QStringList{both, second2}));
  // The page sizes differ on purpose: had the second label gone into the first one's file, or the
  // files been swapped, the sizes or the page count would be wrong.
  for (const auto& [file, width, height] :
       {std::tuple{both, 100, 50}, std::tuple{second2, 60, 40}}) {
    const std::vector<QSizeF> pages = PdfPagesMm(file);
    ASSERT_EQ(pages.size(), 3u) << file.toStdString();
    for (const QSizeF& page : pages) ExpectSizeMm(page, width, height);
  }
}

TEST_F(PrintOperationTest, AMissingLabelPrintsNothing) {
  const QString present = SaveNameLabel(QStringLiteral("Present"));
  const QString missing = dir.path() + QStringLiteral("/Missing.ktpl");
  struct Case {
    const char* name;
    QString labels;
    QString error;
  };
  // The first case has a label that could be printed, yet the missing one stops the whole request
  // before any file is made.
  const Case cases[] = {
      {"the second of two", present + u'|' + missing,
       QStringLiteral("The label was not found at the specified location: \"%1\".").arg(missing)},
      {"no label at all", QString(),
       QStringLiteral("No labels were provided, or all specified labels are missing.")},
  };
  for (const Case& c : cases) {
    const QString file = out + QStringLiteral("missing.pdf");
    const TPrintResult result = PrintRequest(Request(c.labels, QStringLiteral("printToPdf"), file));
    EXPECT_EQ(result.ErrS(), c.error) << c.name << ": " << result.ErrS().toStdString();
    EXPECT_TRUE(result.PrintJobs.empty()) << c.name;
    EXPECT_FALSE(QFileInfo::exists(file)) << c.name;
  }
  // A request refused for its labels never becomes a job, so it leaves no row, unlike a job that
  // fails while printing.
  EXPECT_TRUE(HistoryRows().empty());
}

TEST_F(PrintOperationTest, CopiesAndPageRangeOfTheRequest) {
  const QString location = SaveNameLabel(QStringLiteral("Copies"));
  struct Case {
    const char* name;
    const char* options;
    // Page indexes counted from 0, repeated for each copy, in the order they are printed.
    std::vector<int> pages;
  };
  // With two copies of three pages, collating repeats the whole run (0, 1, 2, 0, 1, 2) and not
  // collating repeats each page (0, 0, 1, 1, 2, 2). The range of the request counts from 1, so a
  // first page of 0 is taken as 1, and pages 1 to 2 give the indexes 0 and 1.
  const Case cases[] = {
      {"collated", R"({"copies": 2, "collate": true})", {0, 1, 2, 0, 1, 2}},
      {"uncollated", R"({"copies": 2, "collate": false})", {0, 0, 1, 1, 2, 2}},
      {"first page below 1", R"({"firstPage": 0, "lastPage": 2})", {0, 1}},
  };
  int run = 0;
  for (const Case& c : cases) {
    // Each case gets a file of its own. A name already used by an earlier case would mix the cases
    // up.
    const QString file = out + QStringLiteral("copies%1.pdf").arg(++run);
    const TPrintResult result =
        PrintRequest(Request(location, QStringLiteral("printToPdf"), file,
                             QStringLiteral(R"({"printOptions": %1})").arg(c.options)));
    ASSERT_TRUE(result.IsOK()) << c.name << ": " << result.ErrS().toStdString();
    ASSERT_EQ(result.PrintJobs.size(), 1u) << c.name;
    EXPECT_EQ(result.PrintJobs[0].PageNumberList, c.pages) << c.name;
    EXPECT_EQ(PdfPagesMm(file).size(), c.pages.size()) << c.name;
  }
}

TEST_F(PrintOperationTest, NoOutputFileWithoutUserInterface) {
  const QString location = SaveNameLabel(QStringLiteral("NoFile"));
  // The null file name keeps "outputFile" out of the request, and with "enableUI" false no dialog
  // can ask for one.
  const TPrintResult result =
      PrintRequest(Request(location, QStringLiteral("printToPdf"), QString()));
  const QString expected = QStringLiteral(
      "There is empty path to file. If you want to show a select file path dialog set "
      "\"enableUI\" parameter to \"true\"");
  EXPECT_EQ(result.ErrS(), expected);
  EXPECT_TRUE(QDir(out).isEmpty());
  // The failed job is in the history with its error.
  const std::vector<QStringList> rows = HistoryRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], (QStringList{QStringLiteral("NoFile"), expected}));
}

// A print whose history row cannot be written is not OK. A print past a job's page limit fills
// its next job while the job before is written to the history: a row that cannot be written
// still ends the print before the next job prints.
TEST_F(PrintOperationTest, APrintTheHistoryCannotHoldIsNotOk) {
  // A small disk of its own for the history, so that filling it stops the history's writes and
  // leaves the output folder with room for the PDFs.
  test::TFullDisk disk(dir.path() + QStringLiteral("/history"));
  // Where such a disk cannot be mounted the test is skipped with the reason, not failed.
  if (!disk.IsMounted()) GTEST_SKIP() << disk.Reason().toStdString();
  // The folder has to change before the database is created, since the database's path is derived
  // from it.
  settings->Locations.Folders.PrintHistory = disk.Folder() + u'/';
  ASSERT_EQ(CreatePrintLogDatabase(), QString());
  // The disk is filled after the database was made. Filled earlier, there would be no database,
  // and then a print is simply not recorded and counts as OK.
  ASSERT_TRUE(disk.Fill());
  const QString location = SaveNameLabel(QStringLiteral("Unrecorded"));
  const QString few = out + QStringLiteral("unrecorded.pdf");
  const QString many = out + QStringLiteral("unrecorded-many.pdf");
  // The large request is the small one with its records exchanged, so both differ in nothing but
  // their output file and page count.
  Json body = Json::parse(Request(location, QStringLiteral("printToPdf"), many).toStdString());
  Json data = Json::array();
  // Three records more than a job holds, so the print needs a second job of three pages.
  for (int i = 1; i <= TPrintObject::kMaxPagesPerJob + 3; ++i)
    data.push_back({{"Name", QStringLiteral("R%1").arg(i).toStdString()}, {"PrintQuantity", "1"}});
  body["printData"]["data"] = data;
  struct Case {
    QString request;
    QString file;
    // The jobs and pages that have been printed by the time the history's error ends the print.
    std::size_t jobs;
    std::size_t pages;
  };
  // The small print has one job of three pages and is complete when its row fails. The large one
  // stops at the limit of its first job: the remaining three pages are missing from the file,
  // which shows that the second job did not print.
  const Case cases[] = {
      {Request(location, QStringLiteral("printToPdf"), few), few, 1, 3},
      {QString::fromStdString(body.dump()), many, 1, std::size_t(TPrintObject::kMaxPagesPerJob)},
  };
  for (const Case& c : cases) {
    const TPrintResult result = PrintRequest(c.request);
    EXPECT_FALSE(result.IsOK()) << c.pages;
    EXPECT_TRUE(result.ErrS().startsWith(
        QStringLiteral("The print could not be recorded in the print history: ")))
        << result.ErrS().toStdString();
    // The labels are printed; no empty job copy stands in the history's folder.
    EXPECT_EQ(result.PrintJobs.size(), c.jobs) << c.pages;
    EXPECT_EQ(PdfPagesMm(c.file).size(), c.pages);
    EXPECT_TRUE(QDir(disk.Folder()).entryList({QStringLiteral("*.kpjb")}, QDir::Files).isEmpty());
  }
}

// A print past the page limit of a job goes on in a next job of the same settings, into the same
// file; each job is recorded, and the page range counts the pages of both.
TEST_F(PrintOperationTest, APrintPastThePageLimitOfAJobGoesOn) {
  // The limit plus 51, so that the first job is full and the second has 51 pages.
  const int records = TPrintObject::kMaxPagesPerJob + 51;
  const QString location = SaveNameLabel(QStringLiteral("Many"));
  // Builds a request with one record per page, named R1, R2 and so on, so the text on a page tells
  // which record it came from.
  const auto request = [&](const QString& file, const QString& extra) {
    Json body = Json::object();
    body["label"] = location.toStdString();
    body["printer"] = "printToPdf";
    body["outputFile"] = file.toStdString();
    body["enableUI"] = false;
    Json data = Json::array();
    for (int i = 1; i <= records; ++i)
      data.push_back(
          {{"Name", QStringLiteral("R%1").arg(i).toStdString()}, {"PrintQuantity", "1"}});
    body["printData"] = {{"source", "ready"}, {"data", data}};
    if (!extra.isEmpty()) body.update(Json::parse(extra.toStdString()));
    return QString::fromStdString(body.dump());
  };
  // The text of the PDF's pages (from 1).
  const auto pageTexts = [](const QString& file, const std::vector<int>& pages) {
    QStringList texts;
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::load(file);
    if (!document) return texts;
    // A page past the end gives "(none)" and not an error, so the list keeps its length and the
    // comparison shows which page is missing.
    for (const int page : pages)
      texts << (page <= document->numPages() ? document->page(page - 1)->text(QRectF()).trimmed()
                                             : QStringLiteral("(none)"));
    return texts;
  };

  const QString all = out + QStringLiteral("all.pdf");
  const TPrintResult printed = PrintRequest(request(all, QString()));
  ASSERT_TRUE(printed.IsOK()) << printed.ErrS().toStdString();
  ASSERT_EQ(printed.PrintJobs.size(), 2u);
  EXPECT_EQ(printed.PrintJobs[0].PageNumberList.size(), std::size_t(TPrintObject::kMaxPagesPerJob));
  EXPECT_EQ(printed.PrintJobs[1].PageNumberList.size(), 51u);
  // The second job names the same file as the first. This differs from two labels in one request,
  // where the second job takes the next free name.
  EXPECT_EQ(printed.PrintJobs[1].SavedFilePathList, QStringList{all});
  EXPECT_EQ(PdfPagesMm(all).size(), std::size_t(records));
  // Reads the first and last pages and two in between; text equal to the page number shows that no
  // page was lost, doubled or moved where the jobs meet.
  EXPECT_EQ(pageTexts(all, {1, 9999, 10000, records}),
            (QStringList{"R1", "R9999", "R10000", QStringLiteral("R%1").arg(records)}));
  EXPECT_EQ(HistoryRows().size(), 2u);

  const QString part = out + QStringLiteral("part.pdf");
  // The range 9998 to 10001 counts pages of the whole print, not of a job, and leaves four pages
  // in the file.
  const TPrintResult range =
      PrintRequest(request(part, R"({"printOptions": {"firstPage": 9998, "lastPage": 10001}})"));
  ASSERT_TRUE(range.IsOK()) << range.ErrS().toStdString();
  EXPECT_EQ(pageTexts(part, {1, 2, 3, 4}), (QStringList{"R9998", "R9999", "R10000", "R10001"}));
  EXPECT_EQ(PdfPagesMm(part).size(), 4u);

  // A PDF of pictures goes on in its file too, its pictures drawn on threads.
  const QString pictures = out + QStringLiteral("pictures.pdf");
  // The same records with pages drawn as pictures. The low 30 dpi keeps the drawing of so many
  // pages short.
  const TPrintResult asPictures = PrintRequest(
      request(pictures, R"({"printOptions": {"other": {"pdfPagesAsImages": true, "dpi": 30}}})"));
  ASSERT_TRUE(asPictures.IsOK()) << asPictures.ErrS().toStdString();
  EXPECT_EQ(asPictures.PrintJobs.size(), 2u);
  EXPECT_EQ(PdfPagesMm(pictures).size(), std::size_t(records));
}

// A file of records read a few at a time while the pages are filled prints what the file read
// whole prints. Files that must be read whole are not read in batches: one that does not read
// (its error comes from the whole read), one whose records name a label or printer, an empty one.
TEST_F(PrintOperationTest, ARecordsFileReadInBatchesPrintsAsTheWholeFile) {
  const QString location = SaveNameLabel(QStringLiteral("Batches"));
  const int records = 23;
  // Texts with the array's own marks in them, after a byte-order mark.
  QByteArray text = "\xEF\xBB\xBF [\n";
  // Each name holds a bracket, a comma, a brace, an escaped quote and an escaped backslash. A
  // reader that looked for the end of a record without following strings and their escapes would
  // cut the text in the wrong place.
  for (int i = 1; i <= records; ++i)
    text += (i > 1 ? ",\n" : "") +
            QStringLiteral(R"( {"Name": "R%1 [,]{\"}\\", "PrintQuantity": "1"} )").arg(i).toUtf8();
  text += "\n]\n";
  // The file is closed when the lambda ends, so its bytes are on the disk before the path is used.
  const auto save = [&](const QString& name, const QByteArray& bytes) {
    const QString path = out + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  };
  const QString data = save(QStringLiteral("records.json"), text);
  // Fills the request without any "printData" key and then sets the source and the data file
  // directly, so that the test decides how the file is read: whole, or in batches.
  const auto request = [&](TAPIParams& params, const QString& dataFile, const QString& pdf) {
    Json body = {{"label", location.toStdString()},
                 {"printer", "printToPdf"},
                 {"outputFile", pdf.toStdString()},
                 {"enableUI", false}};
    EXPECT_EQ(params.FromJSONText(QString::fromStdString(body.dump())), QString());
    params.PrintDataSource = pdsReady;
    params.Data = dataFile;
  };
  const auto pageTexts = [](const QString& file) {
    QStringList texts;
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::load(file);
    for (int i = 0; document && i < document->numPages(); ++i)
      texts << document->page(i)->text(QRectF()).trimmed();
    return texts;
  };

  const QString whole = out + QStringLiteral("whole.pdf");
  TAPIParams first;
  request(first, data, whole);
  // The whole file is read into the request here, before the operation starts. This print is the
  // measure for the batched one.
  ASSERT_EQ(first.ReadReadyDataText(data, QString()), QString());
  const TPrintResult read =
      TPrintHelper::RunPrintOperation(TPrintHelper::TPrintConfig::Init().WithAPIParams(&first));
  ASSERT_TRUE(read.IsOK()) << read.GetReport_JSON().toStdString();

  const QString batched = out + QStringLiteral("batched.pdf");
  TAPIParams second;
  request(second, data, batched);
  // Asks for batches of four records. The 23 records make six of them, the last with three.
  std::shared_ptr<TPrintDataBatches> batches = TPrintHelper::ReadyDataBatches(second, QString(), 4);
  ASSERT_NE(batches, nullptr);
  EXPECT_EQ(batches->Total(), records);
  // The total is known from the start, but the request holds no more than the first batch. The
  // rest is read while the pages are filled, so the batches must be handed to the operation along
  // with the request.
  ASSERT_EQ(second.PrintData->Count(), 4);
  const TPrintResult printed = TPrintHelper::RunPrintOperation(
      TPrintHelper::TPrintConfig::Init().WithAPIParams(&second).WithPrintDataBatches(batches));
  ASSERT_TRUE(printed.IsOK()) << printed.ErrS().toStdString();
  EXPECT_TRUE(batches->AtEnd());
  const QStringList texts = pageTexts(batched);
  ASSERT_EQ(texts.size(), records);
  EXPECT_EQ(texts.front(), QStringLiteral(R"(R1 [,]{"}\)"));
  // Comparing all the texts with the whole read finds a record that was skipped, repeated or cut
  // at the edge of a batch.
  EXPECT_EQ(texts, pageTexts(whole));

  QByteArray broken = text;
  // The text ends with a brace, a space, a line break, a bracket and a line break, which makes
  // five bytes.
  broken.chop(5);  // the last record loses its closing brace, the array its bracket
  // Besides the cases named above the test, these include an array with an element that is no
  // object, and an object that has the array inside it.
  for (const QByteArray& bytes :
       {broken, QByteArray(R"([{"Name": "A"}, {"Name": "B", "label": "other"}])"),
        QByteArray(R"([{"Name": "A", "printer": "printToPdf"}])"), QByteArray("[ ]"),
        QByteArray(R"([{"Name": "A"}, "B"])"), QByteArray(R"({"data": [{"Name": "A"}]})")}) {
    TAPIParams params;
    request(params, save(QStringLiteral("other.json"), bytes), whole);
    // A null result tells the caller to read the file whole. The request must come back without
    // records, as a part left in it could be taken for the complete data.
    EXPECT_EQ(TPrintHelper::ReadyDataBatches(params, QString(), 4), nullptr) << bytes.data();
    EXPECT_EQ(params.PrintData, nullptr);
  }
}

TEST_F(PrintOperationTest, ExternalPdfToPictures) {
  // Two pages of the size the label tests use, so the same pixel count is expected at 254 dpi.
  const QByteArray pdf = MakePdf({QSizeF(100, 50), QSizeF(100, 50)});
  ASSERT_FALSE(pdf.isEmpty());
  Json body = Json::object();
  body["printer"] = "printToImages";
  body["outputFile"] = QString(out + QStringLiteral("scan.png")).toStdString();
  body["enableUI"] = false;
  body["printOptions"] = {{"other", {{"dpi", 254}}}};
  body["printData"] = {{"source", "pdf"}, {"data", pdf.toBase64().toStdString()}};
  // The request names no label: with the source "pdf" the pages of the document are printed as
  // they are.
  const TPrintResult result = PrintRequest(QString::fromStdString(body.dump()));
  ASSERT_TRUE(result.IsOK()) << result.ErrS().toStdString();
  ASSERT_EQ(result.PrintJobs.size(), 1u);
  const QStringList pictures = result.PrintJobs[0].SavedFilePathList;
  ASSERT_EQ(pictures.size(), 2);
  for (const QString& file : pictures) {
    const QImage image(file);
    ASSERT_FALSE(image.isNull()) << file.toStdString();
    EXPECT_NEAR(image.width(), 1000, 3);
    EXPECT_NEAR(image.height(), 500, 3);
    // The PDF's black square (10 to 50 points from the corner) is drawn, 10 pixels a millimetre.
    EXPECT_EQ(image.pixelColor(100, 100).rgb() & 0xFFFFFF, 0u) << file.toStdString();
    EXPECT_EQ(image.pixelColor(400, 400).rgb() & 0xFFFFFF, 0xFFFFFFu) << file.toStdString();
  }

  // The same document as a file.
  const QString pdfFile = dir.path() + QStringLiteral("/scan.pdf");
  {
    QFile file(pdfFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pdf);
  }
  // A new name, as the pictures of the first print still stand in the output folder.
  body["outputFile"] = QString(out + QStringLiteral("file.png")).toStdString();
  // The same key takes a path as well as Base64 text.
  body["printData"] = {{"source", "pdf"}, {"data", pdfFile.toStdString()}};
  const TPrintResult fromFile = PrintRequest(QString::fromStdString(body.dump()));
  ASSERT_TRUE(fromFile.IsOK()) << fromFile.ErrS().toStdString();
  EXPECT_EQ(fromFile.PrintJobs[0].SavedFilePathList.size(), 2);

  body["printData"] = {{"source", "pdf"}, {"data", "not base64 at all!"}};
  const TPrintResult bad = PrintRequest(QString::fromStdString(body.dump()));
  // A text that is neither an existing file nor Base64 is reported as bad Base64.
  EXPECT_EQ(bad.ErrS(), QStringLiteral("The PDF content is not valid Base64."));
  EXPECT_EQ(bad.ErrMsgType, 3);

  // A document of more pages than a job holds is refused whole, not cut short.
  const int tooMany = TPrintObject::kMaxPagesPerJob + 1;
  // One page more than the limit is enough to be refused. The pages are small, as nothing of them
  // is to be drawn.
  const QByteArray large = MakePdf(std::vector<QSizeF>(std::size_t(tooMany), QSizeF(20, 10)));
  body["outputFile"] = QString(out + QStringLiteral("large.png")).toStdString();
  body["printData"] = {{"source", "pdf"}, {"data", large.toBase64().toStdString()}};
  const TPrintResult refused = PrintRequest(QString::fromStdString(body.dump()));
  EXPECT_EQ(refused.ErrS(), QStringLiteral("The PDF has %1 pages; at most %2 pages can be printed "
                                           "at once.")
                                .arg(tooMany)
                                .arg(TPrintObject::kMaxPagesPerJob));
  // The name pattern also catches numbered pictures, so not a single page may have been written
  // before the refusal.
  EXPECT_TRUE(QDir(out).entryList({QStringLiteral("large*")}, QDir::Files).isEmpty());
}

TEST_F(PrintOperationTest, PrintResultReport) {
  const QString location = SaveNameLabel(QStringLiteral("Report"));
  const QString file = out + QStringLiteral("report.pdf");
  const TPrintResult result = PrintRequest(
      Request(location, QStringLiteral("printToPdf"), file, R"({"returnPrintResult": true})"));
  // The report is parsed again and checked by key, so the order and spacing of the JSON text do
  // not matter.
  const Json report = Json::parse(result.GetReport_JSON().toStdString());
  const Json& printResult = report.at("printResult");
  EXPECT_EQ(printResult.at("isOk"), true);
  EXPECT_EQ(printResult.at("error"), "");
  ASSERT_EQ(printResult.at("printJobs").size(), 1u);
  const Json& job = printResult.at("printJobs")[0];
  EXPECT_EQ(job.at("printer"), "printToPdf");
  EXPECT_EQ(job.at("pageCount"), 3);
  // The report gives page indexes from 0, as PageNumberList does, not page numbers as a request's
  // range does.
  EXPECT_EQ(job.at("pageNumbers"), Json::array({0, 1, 2}));
  EXPECT_EQ(job.at("outputFiles"), Json::array({file.toStdString()}));
  // The times differ from run to run, so the test asks just that they are there.
  EXPECT_FALSE(job.at("startTime").get<std::string>().empty());
  EXPECT_FALSE(job.at("endTime").get<std::string>().empty());
}

TEST_F(PrintOperationTest, LabelLocationsExpand) {
  const QString folder = dir.path() + QStringLiteral("/shelf/");
  // Making the inner folder makes its parent as well.
  QDir().mkpath(folder + QStringLiteral("inner"));
  for (const char* name : {"alpha.ktpl", "beta.ktpl", "notes.txt", "inner/gamma.ktpl"}) {
    // Opening for writing creates the file, and an empty one will do: the expansion lists
    // locations and does not load the labels.
    QFile file(folder + QString::fromLatin1(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  struct Case {
    QString text;
    QStringList paths;
  };
  // A star takes the labels of its folder but neither the text file nor the folder below. "b?"
  // finds beta.ktpl although it covers neither the whole name nor the ending. A folder stands for
  // the labels in it, a plain path is trimmed and kept even if there is no such file, and empty
  // parts are dropped.
  const Case cases[] = {
      {folder + QStringLiteral("*"),
       {folder + QStringLiteral("alpha.ktpl"), folder + QStringLiteral("beta.ktpl")}},
      {folder + QStringLiteral("b?"), {folder + QStringLiteral("beta.ktpl")}},
      {QStringLiteral(" /no/such.ktpl | ") + folder + QStringLiteral("inner"),
       {QStringLiteral("/no/such.ktpl"), folder + QStringLiteral("inner/gamma.ktpl")}},
      {QStringLiteral(" | "), {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TPrintHelper::ExpandLabelLocations(c.text), c.paths) << c.text.toStdString();

  std::vector<std::unique_ptr<TVisualLabel>> labels;
  TResult result;
  const QString present = SaveNameLabel(QStringLiteral("Loaded"));
  // The label that exists is loaded although the other is missing, and the error goes into result.
  // It is the print operation that turns this error into printing nothing.
  TPrintHelper::LoadVisualLabels(present + QStringLiteral("|/no/such.ktpl"), labels, result);
  EXPECT_EQ(labels.size(), 1u);
  EXPECT_EQ(
      result.ErrS,
      QStringLiteral("The label was not found at the specified location: \"/no/such.ktpl\"."));
}

// A preview window of the test's: it keeps the job it is given and answers as told.
class TTestPreview : public IPrintWindows {
 public:
  bool PreviewIsShowing() override { return showing; }
  void PreviewBringToFront() override { ++broughtToFront; }
  TPrintObject* PreviewPrintObject() override { return job.get(); }
  // The window owns the job from here on, and a job set earlier is destroyed.
  void SetPreviewPrintObject(std::unique_ptr<TPrintObject> value) override {
    job = std::move(value);
  }
  int ShowPreviewModal(double, TPrintResult& printed) override {
    // An accepted dialog prints the job it holds and hands the outcome back through the reference.
    // Any other answer leaves printed as it came.
    if (modalAnswer == mrOk) printed = job->Print();
    return modalAnswer;
  }
  QString ShowPreview(double) override {
    // Notes that the window is open, as a real one would stay open after this call. The empty text
    // returned means no error.
    showing = true;
    return {};
  }
  // Data entry plays no part in these tests, so this and the next method give neutral answers.
  TPrintResult ExecuteDataEntryForm(TAPIParams*, TDataRec&, TVisualLabel&, const QString&, bool,
                                    const QString&, QString&, TWindowHandle) override {
    return {};
  }
  int ExecutePrintDataEntryWindow(const std::vector<TFieldProps*>&, TDataRec&, TVisualLabel&, bool,
                                  const QString&, TWindowHandle) override {
    return mrCancel;
  }

  std::unique_ptr<TPrintObject> job;
  bool showing = false;
  int broughtToFront = 0;
  // Set by the test before a modal preview. The default stands for a user who cancels.
  int modalAnswer = mrCancel;
};

TEST_F(PrintOperationTest, PreviewGoesToThePreviewWindow) {
  const QString location = SaveNameLabel(QStringLiteral("Preview"));
  const QString file = out + QStringLiteral("preview.pdf");
  const QString body = Request(location, QStringLiteral("printToPdf"), file);
  // Builds a new request for each call, so that no preview inherits anything from the one before.
  const auto preview = [&](bool modal) {
    TAPIParams request;
    EXPECT_EQ(request.FromJSONText(body), QString());
    return TPrintHelper::RunPrintOperation(TPrintHelper::TPrintConfig::Init()
                                               .WithAPIParams(&request)
                                               .WithShowSettingsBeforePrint(true)
                                               .WithShowModal(modal));
  };

  // Without a window nothing is built.
  EXPECT_EQ(preview(false).ErrS(),
            QStringLiteral("The print settings and preview window cannot be shown here."));

  auto owned = std::make_unique<TTestPreview>();
  // The plain pointer stays usable after ownership has moved to objects, until the window is taken
  // out again at the end of the test.
  TTestPreview* window = owned.get();
  objects.PrintWindows(std::move(owned));
  const TPrintResult shown = preview(false);
  EXPECT_TRUE(shown.IsOK()) << shown.ErrS().toStdString();
  ASSERT_NE(window->job, nullptr);
  EXPECT_EQ(window->job->PrintPages.size(), 3u);
  // Showing the preview fills the job's pages but prints nothing; the file comes when the window
  // prints.
  EXPECT_FALSE(QFileInfo::exists(file));
  // A window already showing comes to the front; its job stays.
  const TPrintObject* first = window->job.get();
  EXPECT_TRUE(preview(false).IsOK());
  EXPECT_EQ(window->broughtToFront, 1);
  // An equal address shows that the open window kept its job and that the second request did not
  // replace it.
  EXPECT_EQ(window->job.get(), first);

  // As long as the window counts as showing, a preview brings it to the front. It has to be closed
  // before a modal one can open.
  window->showing = false;
  // The window still answers with its default, cancel, and the operation turns that into its own
  // error text.
  EXPECT_EQ(preview(true).ErrS(), kOperationCanceledByUser);
  window->modalAnswer = mrOk;
  const TPrintResult printed = preview(true);
  EXPECT_TRUE(printed.IsOK()) << printed.ErrS().toStdString();
  EXPECT_EQ(PdfPagesMm(file).size(), 3u);

  // While a job prints no preview opens.
  TPrintObject running(nullptr, nullptr);
  // Enters a job in the pool without printing it, which is enough for the operation to see a job
  // as running.
  objects.PrintPool().List(&running);
  EXPECT_EQ(preview(false).ErrS(), GetLangConst(QStringLiteral("cMsg230")));
  // The pool holds a pointer to this local job, so it must be taken out before the job goes out of
  // scope.
  PrintPool()->Remove(&running);
  // Takes the window out again and with it the job it holds; the pointer window is dangling from
  // here on.
  objects.PrintWindows(nullptr);
}

// Answers input questions from a list and records every question: its text (the prefilled
// entry of an input), its question and its kind.
class TTypedAnswers : public THeadlessUserInteraction {
 public:
  // The record is noted before an answer is put into it, so Texts holds what the question was
  // shown with and not what was typed.
  int ExecuteQuestion(std::unique_ptr<TQRecord>& record) override {
    Texts.append(record->Txt);
    Questions.append(record->Quest);
    Types.push_back(record->DlgType);
    // Messages pass through here as well but use up no answer. When the list has run out, an input
    // keeps its prefilled text. Every question is answered with OK.
    if (record->DlgInputType == ditInput && !Inputs.empty()) {
      record->Txt = Inputs.front();
      Inputs.pop_front();
    }
    return mrOk;
  }
  std::deque<QString> Inputs;
  QStringList Texts;
  QStringList Questions;
  std::vector<TDlgType> Types;
};

// The print quantity asked for a label without fields: an answer that is no print quantity is
// refused with a message and asked again, and the print takes the corrected answer.
TEST_F(PrintOperationTest, AnAnswerThatIsNoPrintQuantityIsAskedAgain) {
  // The label has fixed text and no template field, so there is nothing to enter for it but the
  // quantity.
  auto label = MakeSheetLabel(QStringLiteral("Fixed"), TSheet{.labelWidth = 60, .labelHeight = 30});
  AddText(*label, QStringLiteral("Fixed text"), 5, 5, 50, 10);
  const QString location = SaveLabel(*label, QStringLiteral("Fixed"));
  const QString file = out + QStringLiteral("asked.pdf");
  auto scripted = std::make_unique<TTypedAnswers>();
  // The pointer reads the recorded questions after the print, when objects owns the answers.
  TTypedAnswers* ui = scripted.get();
  // Two answers that are refused and one that is taken. The second has the form of a list, but its
  // part "1x" is no whole number.
  ui->Inputs = {QStringLiteral("abc"), QStringLiteral("2 , 1x"), QStringLiteral("2")};
  objects.UserInteraction(std::move(scripted));
  Json body = Json::object();
  body["label"] = location.toStdString();
  body["printer"] = "printToPdf";
  body["outputFile"] = file.toStdString();
  // The user interface has to be enabled, or the quantity would not be asked for.
  body["enableUI"] = true;
  TAPIParams request;
  ASSERT_EQ(request.FromJSONText(QString::fromStdString(body.dump())), QString());
  const TPrintResult result =
      TPrintHelper::RunPrintOperation(TPrintHelper::TPrintConfig::Init().WithAPIParams(&request));
  EXPECT_TRUE(result.IsOK()) << result.ErrS().toStdString();
  // The accepted quantity 2 prints the single fixed page twice.
  EXPECT_EQ(PdfPagesMm(file).size(), 2u);
  // Three questions, a message after each of the first two answers.
  ASSERT_EQ(ui->Texts.size(), 5) << ui->Texts.join(u'|').toStdString();
  // Question and error message take turns, and the third answer is followed by no message.
  EXPECT_EQ(ui->Types, (std::vector<TDlgType>{dtQuest, dtError, dtQuest, dtError, dtQuest}));
  EXPECT_EQ(ui->Texts[1], QStringLiteral("The print quantity \"abc\" is not a whole number, nor "
                                         "whole numbers separated by \",\" or \"/\" (one per "
                                         "design)."));
  EXPECT_TRUE(ui->Texts[3].contains(QStringLiteral("\"2 , 1x\"")));
  // Index 4 is the third time the question is put, after two questions and two messages.
  EXPECT_EQ(ui->Questions[4], QStringLiteral("Print quantity"));
}

}  // namespace

}  // namespace kp
