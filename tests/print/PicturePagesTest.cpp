// Pictures and vector pages painted on several threads: the pixels of one thread, every page in
// its own place in page order, and a cancel or a failing page that stops the run with the files
// before it and no temporary files left.
#include "OutputTestSupport.h"

#include "foundation/LangConst.h"
#include "model/data/DataRec.h"
#include "model/settings/AppSettings.h"
#include "scripting/content/ScriptHost.h"
#include "template/LabelElement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QThread>

#include <algorithm>
#include <mutex>
#include <set>
#include <thread>

#include <ZXing/ReadBarcode.h>

#include <poppler-qt6.h>

namespace kp {

namespace {

// Cancels as the progress window reaches a position.
class CancellingUserInteraction : public THeadlessUserInteraction {
 public:
  explicit CancellingUserInteraction(int cancelAt) : cancelAt(cancelAt) {}
  void ProgressSetPos(int position, TProgressHandle) override {
    if (position == cancelAt) RequestProgressCancel();
  }
  const int cancelAt;
};

// Answers each content script with its record's name and notes the threads the scripts ran on.
class TThreadNotingScriptHost : public IContentScriptHost {
 public:
  explicit TThreadNotingScriptHost(TFieldProps* name) : name(name) {}
  TScriptRunResult Evaluate(TContentType, const QString&, IFormulaCaller*, TDataRec* DR) override {
    const std::lock_guard lock(mutex);
    threads.insert(std::this_thread::get_id());
    TScriptRunResult result;
    result.WriteResult =
        QStringLiteral("Script ") + (DR ? DR->GetValue(name).toString() : QString());
    return result;
  }
  TFieldProps* const name;
  std::mutex mutex;
  std::set<std::thread::id> threads;
};

class PicturePagesTest : public OutputTest {
 protected:
  // 100 × 50 mm, one label a page: three texts, an EAN-13 and a QR code bound to the record.
  QString SaveBarcodeLabel() {
    auto label =
        MakeSheetLabel(QStringLiteral("Codes"), TSheet{.labelWidth = 100, .labelHeight = 50});
    AddText(*label, QStringLiteral("#formula#[Name]"), 3, 3, 60, 8);
    AddText(*label, QStringLiteral("#formula#'Price: ' + [Price]"), 3, 12, 60, 6);
    AddText(*label, QStringLiteral("Fixed text"), 3, 19, 60, 6);
    AddBarcode(*label, QStringLiteral("#formula#[EAN]"), 13, 3, 27, 55, 20);
    AddBarcode(*label, QStringLiteral("#formula#[Name]"), 58, 68, 10, 28, 28);
    return SaveLabel(*label, QStringLiteral("Codes"));
  }
  static void AddBarcode(TVisualLabel& label, const QString& text, int type, float left, float top,
                         float width, float height) {
    TDesign& design = *label.Designs().First();
    auto element = test::NewPlainElement(design, eltBarcode, left, top, width, height, kOutputFont);
    element->SetText(text);
    element->SetBarcodeType(type);
    design.Elements().Add(std::move(element));
  }
  void AddRecords(TDataRecords& records, const QString& location, int count) {
    for (int i = 0; i < count; ++i) {
      TDataRec* record = AddRecord(records, location);
      record->SetValue(Field(QStringLiteral("Name")), QStringLiteral("Article %1").arg(i + 1));
      record->SetValue(Field(QStringLiteral("Price")), QString::number(1 + i * 0.25, 'f', 2));
      record->SetValue(Field(QStringLiteral("EAN")), Ean(i));
    }
  }
  static QString Ean(int i) { return QStringLiteral("590123%1").arg(i, 6, 10, QLatin1Char('0')); }

  // The PNG files of the records, drawn with that many picture threads.
  QStringList PrintPng(TDataRecords& records, const QString& name, int threads,
                       QString* error = nullptr) {
    settings->UserSettings.PicturePrintThreads = threads;
    auto job = MakeOutputJob(records, kBuiltInPrinterImages, name, [](TAPIPrintOptions& o) {
      o.DPIAuto = false;
      o.Other.DPI = 300;
      o.Other.ImageFormat = QStringLiteral("png");
    });
    if (prepare) prepare(*job);
    QStringList saved;
    const QString printed = job->PrintPagesTo(printImages, AllPages(*job), saved);
    if (error)
      *error = printed;
    else
      EXPECT_EQ(printed, QString());
    return saved;
  }

  static std::string Decode(const QImage& image, ZXing::BarcodeFormat format) {
    QImage flat(image.size(), QImage::Format_Grayscale8);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    ZXing::DecodeHints hints;
    hints.setFormats(format);
    const ZXing::Result result = ZXing::ReadBarcode(
        ZXing::ImageView(flat.constBits(), flat.width(), flat.height(), ZXing::ImageFormat::Lum,
                         static_cast<int>(flat.bytesPerLine())),
        hints);
    return result.isValid() ? result.text() : std::string("<none>");
  }

  // The records as a vector PDF drawn with that many threads, read back.
  std::unique_ptr<Poppler::Document> PrintVectorPdf(
      TDataRecords& records, const QString& name, int threads,
      const std::function<void(TAPIPrintOptions&)>& options = {}) {
    settings->UserSettings.PicturePrintThreads = threads;
    auto job = MakeOutputJob(records, kBuiltInPrinterPDF, name, options);
    QStringList saved;
    EXPECT_EQ(job->PrintPagesTo(printPDF, AllPages(*job), saved), QString());
    return Poppler::Document::load(out + name);
  }

  std::function<void(TPrintObject&)> prepare;
};

TEST_F(PicturePagesTest, ThreadsPaintThePixelsOfOneThreadInPageOrder) {
  const QString location = SaveBarcodeLabel();
  TDataRecords records;
  AddRecords(records, location, 6);
  const QStringList single = PrintPng(records, QStringLiteral("one.png"), 1);
  const QStringList threaded = PrintPng(records, QStringLiteral("four.png"), 4);
  ASSERT_EQ(single.size(), 6);
  ASSERT_EQ(threaded.size(), 6);
  EXPECT_EQ(threaded.front(), out + QStringLiteral("four.png"));
  EXPECT_EQ(threaded.back(), out + QStringLiteral("four{6}.png"));
  for (int i = 0; i < 6; ++i) {
    const QImage one(single[i]);
    const QImage four(threaded[i]);
    ASSERT_EQ(four.size(), QSize(1181, 590)) << i;
    EXPECT_TRUE(one == four) << "page " << i + 1;
    // Each page shows its own record.
    EXPECT_EQ(Decode(four, ZXing::BarcodeFormat::EAN13).substr(0, 12), Ean(i).toStdString());
    EXPECT_EQ(Decode(four, ZXing::BarcodeFormat::QRCode),
              QStringLiteral("Article %1").arg(i + 1).toStdString());
  }
}

// A vector PDF drawn on several threads (in parts merged in page order) shows what one thread
// draws, page for page, and leaves none of its parts behind.
TEST_F(PicturePagesTest, AVectorPdfOfThreadsMatchesOneThreads) {
  const QString location = SaveBarcodeLabel();
  TDataRecords records;
  AddRecords(records, location, 7);
  const std::unique_ptr<Poppler::Document> one =
      PrintVectorPdf(records, QStringLiteral("one.pdf"), 1);
  const std::unique_ptr<Poppler::Document> four =
      PrintVectorPdf(records, QStringLiteral("four.pdf"), 4);
  ASSERT_TRUE(one && four);
  ASSERT_EQ(one->numPages(), 7);
  ASSERT_EQ(four->numPages(), 7);
  EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden).size(), 2);
  for (int i = 0; i < 7; ++i) {
    const std::unique_ptr<Poppler::Page> a = one->page(i);
    const std::unique_ptr<Poppler::Page> b = four->page(i);
    EXPECT_EQ(a->pageSizeF(), b->pageSizeF()) << i;
    EXPECT_TRUE(b->text(QRectF()).contains(QStringLiteral("Article %1").arg(i + 1))) << i;
    const QImage drawnByOne = a->renderToImage(150, 150);
    const QImage drawnByFour = b->renderToImage(150, 150);
    ASSERT_FALSE(drawnByFour.isNull()) << i;
    EXPECT_TRUE(drawnByOne == drawnByFour) << "page " << i + 1;
    EXPECT_EQ(Decode(drawnByFour, ZXing::BarcodeFormat::QRCode),
              QStringLiteral("Article %1").arg(i + 1).toStdString());
  }
}

// Many more pages than the parts hold at once: the job's thread waits for room, and each page
// of the document is still its own record's, in page order; also when each part merges its
// pages a few at a time, its segments added out of page order.
TEST_F(PicturePagesTest, AVectorPdfOfManyPagesOnFewThreadsKeepsPageOrder) {
  const QString location = SaveBarcodeLabel();
  TDataRecords records;
  AddRecords(records, location, 40);
  const std::unique_ptr<Poppler::Document> one =
      PrintVectorPdf(records, QStringLiteral("one.pdf"), 1);
  const std::unique_ptr<Poppler::Document> three =
      PrintVectorPdf(records, QStringLiteral("three.pdf"), 3);
  SetPdfPagesPerPartSegment(4);
  const std::unique_ptr<Poppler::Document> segments =
      PrintVectorPdf(records, QStringLiteral("segments.pdf"), 3);
  SetPdfPagesPerPartSegment(0);
  ASSERT_TRUE(one && three && segments);
  EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden).size(), 3);
  for (Poppler::Document* pdf : {three.get(), segments.get()}) {
    ASSERT_EQ(pdf->numPages(), 40);
    for (int i = 0; i < 40; ++i) {
      const QString text = pdf->page(i)->text(QRectF());
      EXPECT_EQ(text, one->page(i)->text(QRectF())) << i;
      EXPECT_EQ(pdf->page(i)->pageSizeF(), one->page(i)->pageSizeF()) << i;
      // The price is the record's alone ("Article 1" is in "Article 10").
      EXPECT_TRUE(text.contains(QStringLiteral("Price: ") + QString::number(1 + i * 0.25, 'f', 2)))
          << i;
    }
  }
}

// Sheets of four labels whose first page begins at its second cell: drawn on four threads (each
// label copy made and prepared on the thread that paints it), every label shows its own record in
// its own cell, the skipped cell stays empty, and the pages equal one thread's.
TEST_F(PicturePagesTest, AVectorPdfOfSheetsOfThreadsMatchesOneThreads) {
  auto label = MakeSheetLabel(QStringLiteral("Sheet"),
                              TSheet{.across = 2, .down = 2, .labelWidth = 50, .labelHeight = 25});
  AddText(*label, QStringLiteral("#formula#[Name]"), 2, 2, 26, 8);
  AddText(*label, QStringLiteral("#formula#'Price: ' + [Price]"), 2, 12, 26, 6);
  AddBarcode(*label, QStringLiteral("#formula#[Name]"), 58, 30, 3, 18, 18);
  const QString location = SaveLabel(*label, QStringLiteral("Sheet"));
  TDataRecords records;
  AddRecords(records, location, 6);
  const auto secondCell = [](TAPIPrintOptions& o) {
    o.LabelsLayout.StartPrintingWithColumn = 2;
    o.LabelsLayout.StartPrintingWithRow = 1;
  };
  const std::unique_ptr<Poppler::Document> one =
      PrintVectorPdf(records, QStringLiteral("one.pdf"), 1, secondCell);
  const std::unique_ptr<Poppler::Document> four =
      PrintVectorPdf(records, QStringLiteral("four.pdf"), 4, secondCell);
  ASSERT_TRUE(one && four);
  ASSERT_EQ(one->numPages(), 2);
  ASSERT_EQ(four->numPages(), 2);
  // The cells in order: the skipped one, then records 1 to 3; records 4 to 6 on the next page.
  const QSizeF cell(50 * 72 / 25.4, 25 * 72 / 25.4);
  const auto cellText = [&](const Poppler::Page& page, int index) {
    const QRectF area(QPointF((index % 2) * cell.width(), (index / 2) * cell.height()), cell);
    return page.text(area).simplified();
  };
  for (int p = 0; p < 2; ++p) {
    const std::unique_ptr<Poppler::Page> a = one->page(p);
    const std::unique_ptr<Poppler::Page> b = four->page(p);
    for (int c = 0; c < 4; ++c) {
      const int record = p == 0 ? c : 3 + c + 1;  // from 1; 0: the skipped cell
      const QString expected = record == 0 || record > 6
                                   ? QString()
                                   : QStringLiteral("Article %1 Price: %2")
                                         .arg(record)
                                         .arg(QString::number(1 + (record - 1) * 0.25, 'f', 2));
      EXPECT_EQ(cellText(*b, c), expected) << "page " << p + 1 << " cell " << c + 1;
    }
    const QImage drawnByOne = a->renderToImage(100, 100);
    const QImage drawnByFour = b->renderToImage(100, 100);
    ASSERT_FALSE(drawnByFour.isNull()) << p;
    EXPECT_TRUE(drawnByOne == drawnByFour) << "page " << p + 1;
  }
}

// Without a chosen thread count, a vector PDF takes a part (a writer and its fonts) for each 125
// pages, up to one a core: a few pages are written by one writer.
TEST_F(PicturePagesTest, AutomaticThreadsTakeAPartForEach125Pages) {
  const TQtPdfWriterOnly qt;
  const QString location = SaveBarcodeLabel();
  const auto fontPrograms = [this](const QString& name) {
    QFile file(out + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll().count("/FontFile2") : -1;
  };
  const struct {
    int pages;
    int parts;
  } cases[] = {{125, 1}, {126, std::min(2, QThread::idealThreadCount())}};
  for (const auto& c : cases) {
    TDataRecords records;
    AddRecords(records, location, c.pages);
    const QString name = QStringLiteral("%1.pdf").arg(c.pages);
    const std::unique_ptr<Poppler::Document> pdf = PrintVectorPdf(records, name, 0);
    ASSERT_TRUE(pdf);
    EXPECT_EQ(pdf->numPages(), c.pages);
    EXPECT_EQ(fontPrograms(name), c.parts) << c.pages << " pages";
  }
}

// A label whose text runs a script is made and prepared on the job's thread even when four
// threads paint the pages: the script engine is the job thread's alone. Each page shows what the
// script gave for its own record.
TEST_F(PicturePagesTest, AScriptedLabelRunsItsScriptsOnTheJobsThread) {
  auto host = std::make_unique<TThreadNotingScriptHost>(Field(QStringLiteral("Name")));
  TThreadNotingScriptHost& noted = *host;
  objects.ContentScriptHost(std::move(host));
  auto label =
      MakeSheetLabel(QStringLiteral("Scripted"), TSheet{.labelWidth = 100, .labelHeight = 50});
  AddText(*label, QStringLiteral("#javascript#write(Name);"), 3, 3, 60, 8);
  AddBarcode(*label, QStringLiteral("#formula#[Name]"), 58, 68, 10, 28, 28);
  const QString location = SaveLabel(*label, QStringLiteral("Scripted"));
  TDataRecords records;
  AddRecords(records, location, 5);
  const std::unique_ptr<Poppler::Document> four =
      PrintVectorPdf(records, QStringLiteral("scripted.pdf"), 4);
  ASSERT_TRUE(four);
  ASSERT_EQ(four->numPages(), 5);
  for (int i = 0; i < 5; ++i)
    EXPECT_TRUE(
        four->page(i)->text(QRectF()).contains(QStringLiteral("Script Article %1").arg(i + 1)))
        << "page " << i + 1;
  EXPECT_EQ(noted.threads, std::set<std::thread::id>{std::this_thread::get_id()});
}

// A vector PDF of the bench-like label, on one thread and on four, shows the texts (pdftotext)
// and the pictures (pdftoppm at 100 dpi) stored from the program as it printed before the print
// path was made cheaper: the cheaper path changes no text and no pixel.
TEST_F(PicturePagesTest, AVectorPdfShowsTheStoredTextsAndPictures) {
  const TQtPdfWriterOnly qt;
  const QString stored = QStringLiteral(KP_TEST_DATA_DIR "/vector-pdf/");
  const QString location = SaveBarcodeLabel();
  TDataRecords records;
  AddRecords(records, location, 3);
  for (const int threads : {1, 4}) {
    settings->UserSettings.PicturePrintThreads = threads;
    const QString file = out + QStringLiteral("stored%1.pdf").arg(threads);
    auto job = MakeOutputJob(records, kBuiltInPrinterPDF, QFileInfo(file).fileName());
    QStringList saved;
    ASSERT_EQ(job->PrintPagesTo(printPDF, AllPages(*job), saved), QString());
    for (int page = 1; page <= 3; ++page) {
      const QString p = QString::number(page);
      const QString text =
          Run(QStringLiteral("pdftotext"), {QStringLiteral("-f"), p, QStringLiteral("-l"), p,
                                            QStringLiteral("-layout"), file, QStringLiteral("-")});
      QFile expectedText(stored + QStringLiteral("page-%1.txt").arg(page));
      ASSERT_TRUE(expectedText.open(QIODevice::ReadOnly)) << expectedText.fileName().toStdString();
      EXPECT_EQ(text, QString::fromUtf8(expectedText.readAll()))
          << threads << " threads, page " << page;
      const QString picture = out + QStringLiteral("page");
      Run(QStringLiteral("pdftoppm"),
          {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-f"), p,
           QStringLiteral("-l"), p, QStringLiteral("-singlefile"), QStringLiteral("-png"), file,
           picture});
      const QImage drawn =
          QImage(picture + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
      const QImage expected = QImage(stored + QStringLiteral("page-%1.png").arg(page))
                                  .convertToFormat(QImage::Format_RGB32);
      ASSERT_FALSE(expected.isNull());
      EXPECT_EQ(drawn.size(), expected.size()) << threads << " threads, page " << page;
      EXPECT_TRUE(drawn == expected) << threads << " threads, page " << page;
      QFile::remove(picture + QStringLiteral(".png"));
    }
  }
}

TEST_F(PicturePagesTest, ACancelKeepsThePagesBegunBeforeIt) {
  const QString location = SaveBarcodeLabel();
  TDataRecords records;
  AddRecords(records, location, 8);
  // The progress shows page n at position n + 1: the cancel comes as page 4 begins.
  objects.UserInteraction(std::make_unique<CancellingUserInteraction>(5));
  prepare = [](TPrintObject& job) { job.EnableUI = true; };
  QString error;
  const QStringList saved = PrintPng(records, QStringLiteral("c.png"), 4, &error);
  EXPECT_TRUE(error.startsWith(GetLangConst(QStringLiteral("cMsg238")))) << error.toStdString();
  EXPECT_EQ(saved, (QStringList{out + "c.png", out + "c{2}.png", out + "c{3}.png"}));
  EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden).size(), 3);
  ClearProgressCancel();
}

TEST_F(PicturePagesTest, AFailingPageStopsTheRunWithoutTemporaryFiles) {
  const QString location = SaveBarcodeLabel();
  TDataRecords records;
  AddRecords(records, location, 10);
  const QString missing = out + QStringLiteral("missing/p3.png");
  prepare = [&](TPrintObject& job) { job.PrintPages[2]->PrintToFilePath = missing; };
  QString error;
  const QStringList saved = PrintPng(records, QStringLiteral("f.png"), 4, &error);
  EXPECT_TRUE(error.contains(missing)) << error.toStdString();
  EXPECT_EQ(saved, (QStringList{out + "f.png", out + "f{2}.png"}));
  EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

}  // namespace
}  // namespace kp
