// PDF output read back with poppler's tools: the page and picture sizes of a pictures PDF and its
// document information, the label texts of a vector PDF, files per output path, simulation and
// cancelling.
#include "OutputTestSupport.h"

#include "foundation/LangConst.h"
#include "foundation/UserInteraction.h"
#include "model/settings/UsageInfo.h"

#include <QFile>
#include <QImage>
#include <QRegularExpression>

#include <poppler-qt6.h>

namespace kp {

namespace {

// Prints labels to PDF files and checks what reached the disk. Each test saves a label, makes
// records that name it, builds a job from them and calls PrintPagesTo, which returns an error
// text, empty on success, and fills `saved` with the paths of the files. The files are then read
// back through pdfinfo, pdfimages, pdftotext or the poppler library. Vector output and pages as
// pictures take different settings of the same job, so several tests run both.
class PdfExportTest : public OutputTest {};

// Progress that the test watches: the Cancel button is pressed when a page's position is shown.
class TCancelAtPosition : public THeadlessUserInteraction {
 public:
  explicit TCancelAtPosition(int position) : position(position) {}
  void ProgressSetPos(int nowPos, TProgressHandle) override {
    // The request comes from inside the progress call, while the job is still printing, so the job
    // itself has to notice it and stop.
    if (nowPos == position) RequestProgressCancel();
  }
  bool ProgressIsFormShowing(TProgressHandle) override { return true; }
  int position;
};

TEST_F(PdfExportTest, PagesAsPicturesKeepThePageSizeAndResolution) {
  settings->Users.Items.push_back(std::make_unique<TUser>());
  // CurrentUser is a plain pointer to an element that Items owns, so it is taken after the user
  // has been moved into the list.
  settings->Users.CurrentUser = settings->Users.Items.back().get();
  settings->Users.CurrentUser->Location = QStringLiteral("Ada.json");
  const QString location = SaveNameLabel(QStringLiteral("Pictures"));
  TDataRecords records;
  NameRecords(records, location, {QStringLiteral("one"), QStringLiteral("two")});
  auto job = MakeOutputJob(records, kBuiltInPrinterPDF, QStringLiteral("pictures"),
                           [](TAPIPrintOptions& o) {
                             // The automatic resolution is switched off so that the pictures are
                             // made at the 300 set here, which the pixel sizes below depend on.
                             o.DPIAuto = false;
                             o.Other.DPI = 300;
                             o.Other.PDFPagesAsImages = true;
                           });
  ASSERT_EQ(job->PrintPages.size(), 2u);
  QStringList saved;
  QString error;
  error = job->PrintPagesTo(printPDF, AllPages(*job), saved);
  ASSERT_EQ(error, QString());
  const QString file = out + QStringLiteral("pictures.pdf");
  ASSERT_EQ(saved, QStringList{file});

  // 100 × 50 mm is 283.46 × 141.73 points: pages of 284 × 142, pictures of 1183 × 592 pixels.
  EXPECT_EQ(PdfInfo(file, QStringLiteral("Pages")), "2");
  // In points, 100 mm is 100 / 25.4 × 72 = 283.46 and 50 mm is 141.73. Pages of pictures have
  // whole points, rounded up so that nothing of the label is cut off.
  EXPECT_EQ(PdfInfo(file, QStringLiteral("Page size")), "284 x 142 pts");
  EXPECT_EQ(PdfInfo(file, QStringLiteral("Creator")), "Kestrelpad26.34");
  // The author is the user's Location without its extension: "Ada.json" gives "Ada".
  EXPECT_EQ(PdfInfo(file, QStringLiteral("Author")), "Ada");
  EXPECT_EQ(PdfInfo(file, QStringLiteral("PDF version")), "1.5");
  const QStringList images =
      Run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file}).split(u'\n');
  // The list starts with two heading lines, followed by one line a picture. Two pictures therefore
  // need at least four lines, and page 1 is found at index 2.
  ASSERT_GE(images.size(), 4);
  for (int page = 1; page <= 2; ++page) {
    // The columns are padded with runs of spaces; simplified() reduces these to single ones, so
    // that the split yields no empty columns and the fixed indexes below fit.
    const QStringList columns = images[page + 1].simplified().split(u' ');
    ASSERT_GE(columns.size(), 14) << images[page + 1].toStdString();
    EXPECT_EQ(columns[0], QString::number(page));
    // The pixels follow from the rounded page, not from the label: 284 / 72 × 300 = 1183.3 and 142
    // / 72 × 300 = 591.7, to the nearest pixel.
    EXPECT_EQ(columns[3] + u'x' + columns[4], "1183x592");
    EXPECT_EQ(columns[5], "rgb");
    EXPECT_EQ(columns[8], "jpeg");
    // Drawn over 284 × 142 points: 300 pixels per inch.
    EXPECT_EQ(columns[12], "300");
    EXPECT_EQ(columns[13], "300");
  }
  EXPECT_NE(settings->UserSettings.LastPrintDateTime, 0);
}

TEST_F(PdfExportTest, VectorPagesCarryTheLabelTexts) {
  const QString location = SaveNameLabel(QStringLiteral("Vector"));
  TDataRecords records;
  NameRecords(records, location, {QStringLiteral("Kestrel"), QStringLiteral("Merlin")});
  auto job = MakeOutputJob(records, kBuiltInPrinterPDF, QStringLiteral("vector"));
  QStringList saved;
  QString error;
  error = job->PrintPagesTo(printPDF, AllPages(*job), saved);
  ASSERT_EQ(error, QString());
  const QString file = out + QStringLiteral("vector.pdf");
  ASSERT_EQ(saved, QStringList{file});
  const QString text = Run(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
  // pdftotext ends each page with a form feed, so the split leaves an empty piece after the last
  // page, which is skipped.
  const QStringList pages = text.split(u'\f', Qt::SkipEmptyParts);
  ASSERT_GE(pages.size(), 2) << text.toStdString();
  EXPECT_TRUE(pages[0].contains(QStringLiteral("Kestrel"))) << text.toStdString();
  EXPECT_TRUE(pages[1].contains(QStringLiteral("Merlin"))) << text.toStdString();
  // Pages of exactly 100 × 50 mm; the document information as for pictures.
  EXPECT_EQ(PdfInfo(file, QStringLiteral("Page size")), "283.465 x 141.732 pts");
  EXPECT_EQ(PdfInfo(file, QStringLiteral("Creator")), "Kestrelpad26.34");
  EXPECT_FALSE(PdfInfo(file, QStringLiteral("CreationDate")).isEmpty());
  // No picture: the texts are vectors.
  EXPECT_EQ(Run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file}).count(u'\n'), 2);
}

TEST_F(PdfExportTest, VectorPagesAreExactlyThePageSizeWithTheDrawingInPlace) {
  struct Case {
    float width, height;
    const char* pageSize;
  };
  const Case cases[] = {{10, 10, "28.3465 x 28.3465 pts"},
                        {100, 50, "283.465 x 141.732 pts"},
                        {210, 297, "595.276 x 841.89 pts (A4)"}};
  for (const Case& c : cases) {
    // The width is part of the name, so each case has a label and an output file of its own.
    const QString name = QStringLiteral("Exact%1").arg(c.width);
    auto label = MakeSheetLabel(name, TSheet{.labelWidth = c.width, .labelHeight = c.height});
    // A black square in the top-left corner, 5 mm wide.
    AddFill(*label, 0x000000, 0, 0, 5, 5);
    const QString location = SaveLabel(*label, name);
    TDataRecords records;
    NameRecords(records, location, {QStringLiteral("x")});
    auto job = MakeOutputJob(records, kBuiltInPrinterPDF, name);
    QStringList saved;
    QString error;
    error = job->PrintPagesTo(printPDF, AllPages(*job), saved);
    ASSERT_EQ(error, QString());
    ASSERT_EQ(saved.size(), 1);
    // pdfinfo adds the name of a paper size it recognises, hence the "(A4)" in the third case.
    EXPECT_EQ(PdfInfo(saved[0], QStringLiteral("Page size")), c.pageSize);
    // Only the smallest page is rendered: at the resolution below, 210 × 297 mm would be 21000 ×
    // 29700 pixels.
    if (c.width != 10) continue;

    // At 2540 dpi (100 pixels a millimetre) the square covers rows and columns 0 to 499; a
    // page box that lost the top edge the drawing hangs from would move it by 12 pixels.
    const std::unique_ptr<Poppler::Document> pdf = Poppler::Document::load(saved[0]);
    ASSERT_TRUE(pdf);
    // 10 mm at 100 pixels a millimetre gives the 1000 × 1000 picture expected below. A page cut to
    // 28 whole points would lose 0.3465 points, which are the 12 pixels named above.
    const QImage page = pdf->page(0)->renderToImage(2540, 2540);
    ASSERT_EQ(page.size(), QSize(1000, 1000));
    // A threshold instead of pure black, so that smoothing at the edges does not decide the
    // result.
    const auto dark = [&](int x, int y) { return qGray(page.pixel(x, y)) < 100; };
    // The square's corners are rounded: its edges are looked at half-way.
    EXPECT_TRUE(dark(250, 3) && dark(250, 496));
    // Columns 3 and 496 lie just inside the left and right edges. A shift of 12 pixels either way
    // would leave one of them white.
    EXPECT_TRUE(dark(3, 250) && dark(496, 250));
    // Four pixels beyond the last dark row and column plus one, so a square that is too large or
    // moved down or right is found too.
    EXPECT_FALSE(dark(250, 504) || dark(504, 250));
  }
}

TEST_F(PdfExportTest, OneFilePerRunOfPagesWithTheSamePath) {
  const QString location = SaveNameLabel(QStringLiteral("Paths"), 40, 20);
  TDataRecords records;
  NameRecords(records, location,
              {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
               QStringLiteral("5")});
  for (const bool pictures : {false, true}) {
    auto job = MakeOutputJob(records, kBuiltInPrinterPDF, QStringLiteral("a"),
                             [&](TAPIPrintOptions& o) { o.Other.PDFPagesAsImages = pictures; });
    ASSERT_EQ(job->PrintPages.size(), 5u);
    const QString a = out + QStringLiteral("a.pdf");
    const QString b = out + QStringLiteral("b.pdf");
    // Paths A, A, B, A, A: the second run of A gets the next free name and both its pages.
    const QStringList paths{a, a, b, a, a};
    // Each page's own path decides its file, in place of the name "a" given to the whole job.
    for (int i = 0; i < 5; ++i)
      job->PrintPages[static_cast<std::size_t>(i)]->PrintToFilePath = paths[i];
    QStringList saved;
    QString error;
    error = job->PrintPagesTo(printPDF, AllPages(*job), saved);
    ASSERT_EQ(error, QString()) << pictures;
    const QString a2 = out + QStringLiteral("a{2}.pdf");
    // The list has one entry a run, in page order. Pages are not gathered by path: the last two go
    // to a file of their own instead of joining the first.
    EXPECT_EQ(saved, (QStringList{a, b, a2})) << pictures;
    EXPECT_EQ(PdfInfo(a, QStringLiteral("Pages")), "2") << pictures;
    EXPECT_EQ(PdfInfo(b, QStringLiteral("Pages")), "1") << pictures;
    // 2 + 1 + 2 pages: all five are there, none lost where the path changes.
    EXPECT_EQ(PdfInfo(a2, QStringLiteral("Pages")), "2") << pictures;
  }
}

TEST_F(PdfExportTest, SimulationListsTemporaryFilesAndLeavesNone) {
  const QString location = SaveNameLabel(QStringLiteral("Simulated"), 40, 20);
  TDataRecords records;
  NameRecords(records, location, {QStringLiteral("x")});
  for (const bool pictures : {false, true}) {
    auto job = MakeOutputJob(records, kBuiltInPrinterPDF, QStringLiteral("simulated"),
                             [&](TAPIPrintOptions& o) { o.Other.PDFPagesAsImages = pictures; });
    job->SimulatePrint = true;
    // The result is dropped on purpose: usages recorded before this print must not be among those
    // searched below.
    TakeUsages();
    QStringList saved;
    QString error;
    error = job->PrintPagesTo(printPDF, AllPages(*job), saved);
    ASSERT_EQ(error, QString());
    ASSERT_EQ(saved.size(), 1);
    // The simulated print still reports a file, but under another path than the real output, and
    // that file is gone by the time the call returns.
    EXPECT_NE(saved[0], out + QStringLiteral("simulated.pdf"));
    EXPECT_FALSE(QFile::exists(saved[0]));
    EXPECT_FALSE(QFile::exists(out + QStringLiteral("simulated.pdf")));
    QStringList keys;
    for (const TUsageInfo& usage : TakeUsages()) keys << usage.UsageType;
    // The usage entry holds the same temporary path as `saved` and counts the one page as printed.
    EXPECT_TRUE(keys.contains(QStringLiteral("printToPDF::done::printed=1::fileName=") + saved[0]))
        << keys.join(u'\n').toStdString();
  }
}

TEST_F(PdfExportTest, CancellingKeepsOnlyTheFinishedFiles) {
  const QString location = SaveNameLabel(QStringLiteral("Cancelled"), 40, 20);
  TDataRecords records;
  NameRecords(records, location, {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
  auto job = MakeOutputJob(records, kBuiltInPrinterPDF, QStringLiteral("c"));
  for (int i = 0; i < 3; ++i)
    job->PrintPages[static_cast<std::size_t>(i)]->PrintToFilePath =
        out + QStringLiteral("c%1.pdf").arg(i);
  job->EnableUI = true;
  // The second page shows position 3 (pages begun plus one).
  objects.UserInteraction(std::make_unique<TCancelAtPosition>(3));
  QStringList saved;
  QString error;
  error = job->PrintPagesTo(printPDF, AllPages(*job), saved);
  // The cancelling object is taken out again as soon as the print has ended, before the checks.
  objects.UserInteraction(nullptr);
  // The error is the general message followed, in brackets, by the one about saving as a PDF file.
  EXPECT_EQ(error, GetLangConst(QStringLiteral("cMsg238")) + QStringLiteral(" (") +
                       TPrintObject::GetSaveAsFileMessage(QStringLiteral("PDF")) +
                       QStringLiteral(")."));
  // Page 1 shows position 2 and page 2 shows 3, so the cancel comes when c0.pdf is complete and
  // c1.pdf is the file in work. Only the complete one is listed and kept.
  EXPECT_EQ(saved, QStringList{out + QStringLiteral("c0.pdf")});
  EXPECT_TRUE(QFile::exists(out + QStringLiteral("c0.pdf")));
  EXPECT_FALSE(QFile::exists(out + QStringLiteral("c1.pdf")));
}

TEST_F(PdfExportTest, APageLargerThanAPdfPageCanBeIsRefusedAndNothingIsWritten) {
  // A PDF page side is at most 14,400 points (5080 mm). One page and three pages (the writer of
  // parts) as vectors, and one as pictures: 5000 mm is written within the limit, 6000 mm is not
  // written at all.
  struct Case {
    float widthMm;
    int pages;
    bool pictures;
    bool written;
  };
  // 5000 mm is 14173.2 points, just under the limit, and 6000 mm is 17007.9, well over it.
  const Case cases[] = {{5000, 1, false, true},  {5000, 3, false, true},  {5000, 1, true, true},
                        {6000, 1, false, false}, {6000, 3, false, false}, {6000, 1, true, false}};
  for (const Case& c : cases) {
    const QString what = QStringLiteral("%1 mm, %2 pages%3")
                             .arg(c.widthMm)
                             .arg(c.pages)
                             .arg(c.pictures ? QStringLiteral(", pictures") : QString());
    // The index of the case, 0 to 5, makes the name unique. It is a pointer difference, so `c` has
    // to stay a reference into the array; a copy would not do.
    const QString name = QStringLiteral("Wide%1").arg(&c - cases);
    const QString location = SaveNameLabel(name, c.widthMm, 20);
    TDataRecords records;
    QStringList names;
    for (int i = 0; i < c.pages; ++i) names << QString::number(i);
    NameRecords(records, location, names);
    auto job = MakeOutputJob(records, kBuiltInPrinterPDF, name, [&](TAPIPrintOptions& o) {
      o.Other.PDFPagesAsImages = c.pictures;
      o.DPIAuto = false;
      // One pixel a point keeps the picture of the 5000 mm page near 14173 pixels wide; 300 would
      // make it about 59055.
      o.Other.DPI = 72;
    });
    ASSERT_EQ(static_cast<int>(job->PrintPages.size()), c.pages) << what.toStdString();
    QStringList saved;
    const QString error = job->PrintPagesTo(printPDF, AllPages(*job), saved);
    const QString file = out + name + QStringLiteral(".pdf");
    if (c.written) {
      EXPECT_EQ(error, QString()) << what.toStdString();
      // The text reads "width x height pts", so the first piece is the width and at least three
      // pieces are needed.
      const QStringList size = PdfInfo(file, QStringLiteral("Page size")).split(u' ');
      ASSERT_GE(size.size(), 3) << what.toStdString();
      EXPECT_LE(size[0].toDouble(), 14400) << what.toStdString();
      // The lower bound shows that the page kept its 14173 points and was not shrunk to fit.
      EXPECT_GT(size[0].toDouble(), 14000) << what.toStdString();
    } else {
      // All pages of a case have the same size, so the message names page 1 for the three-page job
      // too.
      EXPECT_EQ(error, QStringLiteral("The page 1 is 6000 x 20 mm, larger than a PDF page can be: "
                                      "at most 5080 mm (200 inches) a side. Make the page "
                                      "smaller."))
          << what.toStdString();
      EXPECT_TRUE(saved.isEmpty()) << what.toStdString();
      EXPECT_FALSE(QFile::exists(file)) << what.toStdString();
    }
  }
}

}  // namespace
}  // namespace kp
