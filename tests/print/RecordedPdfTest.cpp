// The recording PDF writer against QPdfWriter: the same labels give the same text and, within
// anti-aliasing, the same pictures; what the recording cannot write sends the document to Qt's
// writer; fonts are written once whatever the threads; odd font tables do not crash it.
#include "OutputTestSupport.h"

#include "print/outputs/PdfOutput.h"
#include "print/pdf/PdfFont.h"
#include "print/pdf/PdfPage.h"
#include "render/TextDrawing.h"

#include <QFile>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QRawFont>
#include <QRegularExpression>
#include <QTextLayout>
#include <QtEndian>

#include <poppler-qt6.h>

#include <algorithm>
#include <latch>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <utility>

namespace kp {

namespace {

class RecordedPdfTest : public OutputTest {
 protected:
  // The label's records printed to the named PDF by the writer chosen; the file's path.
  QString Print(const QString& location, const QStringList& names, const QString& file,
                bool recorded) {
    // Every job to the writer chosen, whatever its page count.
    TRecordedPdfWriterFor writer(recorded ? TRecordedPdfJobs::All : TRecordedPdfJobs::None);
    TDataRecords records;
    NameRecords(records, location, names);
    auto job = MakeOutputJob(records, kBuiltInPrinterPDF, file, [](TAPIPrintOptions& o) {
      o.DPIAuto = false;
      o.Other.DPI = 300;
    });
    QStringList saved;
    EXPECT_EQ(job->PrintPagesTo(printPDF, AllPages(*job), saved), QString());
    EXPECT_EQ(saved.size(), 1);
    return saved.value(0);
  }

  // Standard output of a poppler tool, which must write nothing to its error output.
  static QString Poppler(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0) << program.toStdString();
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardError()), QString())
        << program.toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
  }

  // A label of a bound text and a gradient the recording cannot make, saved; its location.
  QString SaveShadedLabel(const QString& name) {
    auto label = MakeSheetLabel(name, TSheet{.labelWidth = 60, .labelHeight = 30});
    AddText(*label, QStringLiteral("#formula#[Name]"), 3, 3, 50, 10);
    TLabelElement* fill = AddFill(*label, 0xFF0000, 5, 15, 50, 10);
    fill->SetBrushType(ebtGradientLinear);
    fill->SetBrushColor2(0x0000FF);
    return SaveLabel(*label, name);
  }

  // Two labels saved, of a bound text, the second with a gradient the recording cannot make.
  std::pair<QString, QString> PlainAndShadedLabels() {
    auto plain =
        MakeSheetLabel(QStringLiteral("Plain"), TSheet{.labelWidth = 60, .labelHeight = 30});
    AddText(*plain, QStringLiteral("#formula#[Name]"), 3, 3, 50, 10);
    return {SaveLabel(*plain, QStringLiteral("Plain")), SaveShadedLabel(QStringLiteral("Shaded"))};
  }

  // The recording writer's files are PDF 1.5, QPdfWriter's 1.4.
  static bool IsRecorded(const QString& file) {
    QFile pdf(file);
    return pdf.open(QIODevice::ReadOnly) && pdf.read(8) == "%PDF-1.5";
  }
};

// The share of pixels that differ by more than a quarter of the range in a channel.
double DifferentShare(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.isNull()) return 1;
  qint64 different = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y);
      const QRgb q = b.pixel(x, y);
      if (std::abs(qRed(p) - qRed(q)) > 64 || std::abs(qGreen(p) - qGreen(q)) > 64 ||
          std::abs(qBlue(p) - qBlue(q)) > 64)
        ++different;
    }
  return static_cast<double>(different) / (static_cast<double>(a.width()) * a.height());
}

QImage AlphaPicture() {
  QImage picture(40, 30, QImage::Format_ARGB32);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      picture.setPixel(x, y, qRgba(255 * x / 40, 40, 200, 255 * y / 30));
  return picture;
}

TEST_F(RecordedPdfTest, LabelsGiveQtsTextAndPictures) {
  struct Case {
    const char* name;
    std::function<void(TVisualLabel&)> build;
    QStringList records;
  };
  const Case cases[] = {
      {"Bench",
       [](TVisualLabel& label) {
         AddText(label, QStringLiteral("#formula#[Name]"), 3, 3, 60, 8);
         AddText(label, QStringLiteral("#formula#'Price: ' + [Name]"), 3, 12, 60, 6);
         TLabelElement* ean = AddText(label, QStringLiteral("5901234123457"), 3, 20, 55, 25);
         ean->SetElementType(eltBarcode);
         ean->SetBarcodeType(13);
         TLabelElement* qr = AddText(label, QStringLiteral("#formula#[Name]"), 68, 10, 28, 28);
         qr->SetElementType(eltBarcode);
         qr->SetBarcodeType(58);
       },
       {QStringLiteral("Kestrel 1"), QStringLiteral("Merlin 22")}},
      {"Rotated",
       [](TVisualLabel& label) {
         AddText(label, QStringLiteral("Turned text"), 20, 10, 50, 10, 14)->SetAngle(30);
         TLabelElement* fill = AddFill(label, 0x3366CC, 60, 25, 25, 15);
         fill->SetAngle(45);
         fill->SetRoundingPercent(30);
       },
       {QStringLiteral("one")}},
      {"Picture",
       [](TVisualLabel& label) {
         AddFill(label, 0x00CC00, 5, 5, 90, 40);
         TLabelElement* picture = AddText(label, QString(), 20, 10, 40, 30);
         picture->BackgroundImage_StaticBinary().SetGPImage(AlphaPicture());
         picture->SetBackgroundImageFillType(bftFit);
       },
       {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}},
      {"Dashed",
       [](TVisualLabel& label) {
         TLabelElement* ellipse = AddText(label, QString(), 10, 10, 60, 30);
         ellipse->SetElementType(eltEllipse);
         ellipse->SetBorderType(ebtSolid);
         ellipse->SetBorderWidth(1);
         ellipse->SetBorderColor1(0xCC0000);
         ellipse->SetBorderDashStyle(DashStyleDash);
       },
       {QStringLiteral("one")}},
      {"Fallback",
       [](TVisualLabel& label) {
         AddText(label, QStringLiteral("Grüße Ωμέγα مرحبا بكم"), 5, 10, 90, 15, 14);
       },
       {QStringLiteral("one")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString name = QString::fromLatin1(c.name);
    auto label = MakeSheetLabel(name, TSheet{.labelWidth = 100, .labelHeight = 50});
    c.build(*label);
    const QString location = SaveLabel(*label, name);
    const QString recorded = Print(location, c.records, name + QStringLiteral("-recorded"), true);
    const QString qt = Print(location, c.records, name + QStringLiteral("-qt"), false);
    ASSERT_TRUE(IsRecorded(recorded));
    ASSERT_FALSE(IsRecorded(qt));
    // The words alike; pdftotext breaks the lines of a turned text where its glyphs lie. Qt
    // maps shaped Arabic glyphs to presentation forms, the recording to the letters drawn: the
    // two are alike in compatibility form.
    const auto words = [](const QString& file) {
      return Poppler(QStringLiteral("pdftotext"), {file, QStringLiteral("-")})
          .normalized(QString::NormalizationForm_KC)
          .remove(QRegularExpression(QStringLiteral("\\s")));
    };
    EXPECT_EQ(words(recorded), words(qt));
    EXPECT_EQ(PdfInfo(recorded, QStringLiteral("Page size")),
              PdfInfo(qt, QStringLiteral("Page size")));
    const auto ours = Poppler::Document::load(recorded);
    const auto theirs = Poppler::Document::load(qt);
    ASSERT_TRUE(ours && theirs);
    ASSERT_EQ(ours->numPages(), c.records.size());
    ASSERT_EQ(theirs->numPages(), c.records.size());
    for (int page = 0; page < ours->numPages(); ++page) {
      ours->setRenderHint(Poppler::Document::Antialiasing, true);
      theirs->setRenderHint(Poppler::Document::Antialiasing, true);
      const QImage a = ours->page(page)->renderToImage(150, 150);
      const QImage b = theirs->page(page)->renderToImage(150, 150);
      // Edges are anti-aliased a little differently by the two files' paths: a few pixels.
      EXPECT_LT(DifferentShare(a, b), 0.003) << "page " << page + 1;
    }
    if (name == QLatin1String("Picture")) {
      // One picture (with its mask) for the three pages.
      const QStringList lines =
          Poppler(QStringLiteral("pdfimages"), {QStringLiteral("-list"), recorded}).split(u'\n');
      QSet<QString> objects;
      for (qsizetype k = 2; k < lines.size(); ++k) {
        const QStringList columns = lines[k].simplified().split(u' ');
        if (columns.size() > 10) objects << columns[10] + u'/' + columns[2];
      }
      EXPECT_EQ(objects.size(), 2) << lines.join(u'\n').toStdString();
    }
  }
}

TEST_F(RecordedPdfTest, LabelsTheRecordingCannotWriteComeFromQt) {
  const QString location = SaveShadedLabel(QStringLiteral("Gradient"));
  const QString file =
      Print(location, {QStringLiteral("Kestrel")}, QStringLiteral("gradient"), true);
  EXPECT_FALSE(IsRecorded(file));
  EXPECT_TRUE(Poppler(QStringLiteral("pdftotext"), {file, QStringLiteral("-")})
                  .contains(QStringLiteral("Kestrel")));
}

// A page the recording cannot make late in a job recorded on threads: the whole document again
// from Qt's writer, every page in its place, no file left behind of the recording.
TEST_F(RecordedPdfTest, APageTheRecordingCannotMakeOnThreadsSendsTheWholeDocumentToQt) {
  const auto [plain, shaded] = PlainAndShadedLabels();
  QStringList first;
  for (int k = 0; k < 30; ++k) first << QStringLiteral("Plain%1").arg(k);
  TDataRecords records;
  NameRecords(records, plain, first);
  NameRecords(records, shaded, {QStringLiteral("ShadedA"), QStringLiteral("ShadedB")});
  settings->UserSettings.PicturePrintThreads = 4;
  auto job = MakeOutputJob(records, kBuiltInPrinterPDF, QStringLiteral("late"));
  QStringList saved;
  ASSERT_EQ(job->PrintPagesTo(printPDF, AllPages(*job), saved), QString());
  ASSERT_EQ(saved.size(), 1);
  EXPECT_FALSE(IsRecorded(saved[0]));
  EXPECT_EQ(PdfInfo(saved[0], QStringLiteral("Pages")), "32");
  const QStringList pages =
      Poppler(QStringLiteral("pdftotext"), {saved[0], QStringLiteral("-")}).split(u'\f');
  ASSERT_GE(pages.size(), 32);
  for (int k = 0; k < 32; ++k)
    EXPECT_EQ(pages[k].trimmed(), k < 30 ? first[k] : k == 30 ? "ShadedA" : "ShadedB") << k;
  EXPECT_EQ(QDir(QFileInfo(saved[0]).absolutePath()).entryList(QDir::Files | QDir::Hidden).size(),
            1);
}

// A document an earlier job began cannot be made again: a page the recording cannot make is a
// picture in it.
TEST_F(RecordedPdfTest, APageTheRecordingCannotMakeInALaterJobIsAPicture) {
  const auto [plain, shaded] = PlainAndShadedLabels();
  TDataRecords records;
  NameRecords(records, plain, {QStringLiteral("First")});
  NameRecords(records, shaded, {QStringLiteral("Second")});
  auto job = MakeOutputJob(records, kBuiltInPrinterPDF, QStringLiteral("went-on"));
  ASSERT_EQ(job->PrintPages.size(), 2u);
  QStringList saved;
  job->GoesOnInNextJob = true;
  ASSERT_EQ(job->PrintPagesTo(printPDF, {0}, saved), QString());
  EXPECT_TRUE(saved.isEmpty());
  job->GoesOnInNextJob = false;
  ASSERT_EQ(job->PrintPagesTo(printPDF, {1}, saved), QString());
  ASSERT_EQ(saved.size(), 1);
  ASSERT_TRUE(IsRecorded(saved[0]));
  EXPECT_EQ(PdfInfo(saved[0], QStringLiteral("Pages")), "2");
  EXPECT_TRUE(Poppler(QStringLiteral("pdftotext"),
                      {QStringLiteral("-l"), QStringLiteral("1"), saved[0], QStringLiteral("-")})
                  .contains(QStringLiteral("First")));
  const QStringList images =
      Poppler(QStringLiteral("pdfimages"), {QStringLiteral("-list"), saved[0]})
          .split(u'\n', Qt::SkipEmptyParts)
          .mid(2);
  ASSERT_EQ(images.size(), 1);
  EXPECT_EQ(images[0].simplified().section(u' ', 0, 0), "2");
}

TEST_F(RecordedPdfTest, EachFontIsWrittenOnceOnEveryThreadCount) {
  auto label = MakeSheetLabel(QStringLiteral("Fonts"), TSheet{.labelWidth = 60, .labelHeight = 30});
  AddText(*label, QStringLiteral("#formula#[Name]"), 3, 3, 50, 10);
  AddText(*label, QStringLiteral("Ωμέγα مرحبا"), 3, 15, 50, 10);
  const QString location = SaveLabel(*label, QStringLiteral("Fonts"));
  QStringList names;
  for (int k = 0; k < 40; ++k) names << QStringLiteral("Name %1").arg(k);
  qint64 sizes[2] = {};
  for (const int threads : {1, 8}) {
    settings->UserSettings.PicturePrintThreads = threads;
    const QString file = Print(location, names, QStringLiteral("fonts%1").arg(threads), true);
    ASSERT_TRUE(IsRecorded(file));
    const QStringList fonts =
        Poppler(QStringLiteral("pdffonts"), {file}).split(u'\n', Qt::SkipEmptyParts).mid(2);
    // Liberation Sans and the font the Arabic falls back to, each an embedded subset.
    ASSERT_EQ(fonts.size(), 2) << fonts.join(u'\n').toStdString();
    EXPECT_NE(fonts[0].section(u'+', 1, 1).section(u' ', 0, 0),
              fonts[1].section(u'+', 1, 1).section(u' ', 0, 0));
    for (const QString& font : fonts) EXPECT_TRUE(font.contains(QStringLiteral(" yes yes yes ")));
    sizes[threads == 1 ? 0 : 1] = QFileInfo(file).size();
  }
  // The same objects on any thread count; the dates and the document's id may differ.
  EXPECT_NEAR(sizes[0], sizes[1], 64);
}

// By default jobs of every size are recorded; Small sends the larger ones to QPdfWriter's parts.
TEST_F(RecordedPdfTest, JobsOfEverySizeAreRecordedByDefault) {
  auto label = MakeSheetLabel(QStringLiteral("Sizes"), TSheet{.labelWidth = 60, .labelHeight = 30});
  AddText(*label, QStringLiteral("#formula#[Name]"), 3, 3, 50, 10);
  const QString location = SaveLabel(*label, QStringLiteral("Sizes"));
  for (const bool small : {false, true})
    for (const int count : {1, 15, 16, 40}) {
      SCOPED_TRACE(small);
      std::optional<TRecordedPdfWriterFor> writer;
      if (small) writer.emplace(TRecordedPdfJobs::Small);
      QStringList names;
      for (int k = 0; k < count; ++k) names << QStringLiteral("Name %1").arg(k);
      TDataRecords records;
      NameRecords(records, location, names);
      auto job = MakeOutputJob(records, kBuiltInPrinterPDF,
                               QStringLiteral("sizes%1%2").arg(count).arg(small ? "s" : ""));
      QStringList saved;
      ASSERT_EQ(job->PrintPagesTo(printPDF, AllPages(*job), saved), QString());
      ASSERT_EQ(saved.size(), 1);
      EXPECT_EQ(IsRecorded(saved[0]), !small || count < 16) << count;
      EXPECT_EQ(PdfInfo(saved[0], QStringLiteral("Pages")), QString::number(count));
    }
}

// Pages painted straight onto the recording device: what it cannot write marks the page.
TEST(RecordedPdfPageTest, UnsupportedPaintingMarksThePage) {
  struct Case {
    const char* name;
    std::function<void(QPainter&)> paint;
    bool supported;
  };
  const Case cases[] = {
      {"solid fill and dashed pen",
       [](QPainter& p) {
         p.setPen(QPen(Qt::red, 3, Qt::DashDotLine));
         p.setBrush(QColor(0, 0, 255, 128));
         p.setClipRect(QRectF(10, 10, 100, 100));
         p.drawEllipse(QRectF(20, 20, 200, 50));
       },
       true},
      {"plain text", [](QPainter& p) { p.drawText(QPointF(20, 40), QStringLiteral("Text")); },
       true},
      {"text in fallback fonts",
       [](QPainter& p) {
         p.setFont(QFont(kOutputFont, 12));
         p.drawText(QPointF(20, 40), QStringLiteral("Grüße Ωμέγα مرحبا بكم"));
       },
       true},
      {"bold made up for a font of one weight",
       [](QPainter& p) {
         p.setFont(QFont(QStringLiteral("DejaVu Math TeX Gyre"), 20, QFont::Bold));
         p.drawText(QPointF(20, 40), QStringLiteral("Bold"));
       },
       false},
      {"gradient brush",
       [](QPainter& p) {
         QLinearGradient gradient(0, 0, 100, 0);
         gradient.setColorAt(0, Qt::red);
         gradient.setColorAt(1, Qt::blue);
         p.fillRect(QRectF(0, 0, 100, 50), gradient);
       },
       false},
      {"composition mode",
       [](QPainter& p) {
         p.setCompositionMode(QPainter::CompositionMode_Multiply);
         p.fillRect(QRectF(0, 0, 10, 10), Qt::black);
       },
       false},
      {"justified text",
       [](QPainter& p) {
         QTextLayout layout(QStringLiteral("a few words spread wide"), p.font(), p.device());
         QTextOption option(Qt::AlignJustify);
         option.setFlags(QTextOption::IncludeTrailingSpaces);
         layout.setTextOption(option);
         layout.beginLayout();
         QTextLine line = layout.createLine();
         line.setLineWidth(400);
         layout.createLine().setLineWidth(400);  // a justified line is not the last
         layout.endLayout();
         layout.draw(&p, QPointF(10, 10));
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPdfPageDevice device(QSizeF(200, 100), 300);
    QPainter painter(&device);
    c.paint(painter);
    painter.end();
    const TPdfPageRecord record = device.TakeRecord();
    EXPECT_EQ(record.Unsupported.isEmpty(), c.supported) << record.Unsupported.toStdString();
    if (c.supported) {
      EXPECT_FALSE(record.Content.isEmpty());
    }
  }
}

// The content stream of a page, inflated.
QByteArray ContentOf(const TPdfPageRecord& record) {
  QByteArray packed = record.Content;
  packed.prepend(QByteArray("\x00\x10\x00\x00", 4));  // the size qUncompress wants first
  return qUncompress(packed);
}

// Pages recorded one after another on a thread share its buffer, pages alive at once do not:
// each page's stream is what it painted, whatever was recorded before or beside it.
TEST(RecordedPdfPageTest, EachPageHoldsWhatItPaintedOnly) {
  const auto paint = [](TPdfPageDevice& device, int bars, const QString& text) {
    QPainter painter(&device);
    painter.setBrush(Qt::black);
    painter.setPen(Qt::NoPen);
    for (int k = 0; k < bars; ++k) painter.drawRect(QRectF(k * 0.5, 10, 0.25, 40));
    painter.setPen(Qt::blue);
    painter.drawText(QPointF(20, 40), text);
  };
  const auto record = [&](int bars, const QString& text) {
    TPdfPageDevice device(QSizeF(200, 100), 300);
    paint(device, bars, text);
    return ContentOf(device.TakeRecord());
  };
  const QByteArray small = record(3, QStringLiteral("Small"));
  const QByteArray large = record(2000, QStringLiteral("Large"));
  ASSERT_FALSE(small.isEmpty());
  ASSERT_GT(large.size(), 10 * small.size());
  EXPECT_EQ(record(3, QStringLiteral("Small")), small);
  EXPECT_EQ(record(2000, QStringLiteral("Large")), large);
  TPdfPageDevice first(QSizeF(200, 100), 300);
  TPdfPageDevice second(QSizeF(200, 100), 300);
  paint(first, 3, QStringLiteral("Small"));
  paint(second, 2000, QStringLiteral("Large"));
  EXPECT_EQ(ContentOf(second.TakeRecord()), large);
  EXPECT_EQ(ContentOf(first.TakeRecord()), small);
}

// Rectangles (a barcode's bars, a filled box) are written as the path of the same rectangles
// is: the same operators to the byte, for every pen, brush and transformation.
TEST(RecordedPdfPageTest, RectanglesAreWrittenAsTheirPath) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const QList<QRectF> rects = {QRectF(273.067, 76.535, 13, 56.693),
                               QRectF(0.1, 0.2, 0.3, 0.7),
                               QRectF(50, 40, -20, -10),
                               QRectF(5, 5, 0, 0),
                               QRectF(nan, 1, 2, 3),
                               QRectF(10, 10, 0, 30),
                               QRectF(1e9 / 3, 2e-4, 1.0 / 3, 2.0 / 3)};
  QPen cosmetic(Qt::darkGreen, 0);
  cosmetic.setCosmetic(true);
  QLinearGradient gradient(0, 0, 100, 0);
  gradient.setColorAt(0, Qt::red);
  gradient.setColorAt(1, Qt::blue);
  const struct {
    const char* name;
    QPen pen;
    QBrush brush;
    QTransform transform;
    QList<QRectF> rects;
  } cases[] = {
      {"filled bars", Qt::NoPen, QColor(Qt::black), {}, rects},
      {"filled and stroked, turned", QPen(Qt::red, 2), QColor(0, 0, 255, 128),
       QTransform().rotate(30).translate(3.3, 7.7), rects},
      {"cosmetic pen, scaled", cosmetic, Qt::NoBrush, QTransform::fromScale(2.5, 1.5), rects},
      {"nothing drawn", Qt::NoPen, QColor(Qt::black), {}, {QRectF(5, 5, 0, 0)}},
      {"gradient", Qt::NoPen, QBrush(gradient), {}, {QRectF(5, 5, 0, 0)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto record = [&](bool asPath) {
      TPdfPageDevice device(QSizeF(200, 100), 300);
      QPainter painter(&device);
      painter.setPen(c.pen);
      painter.setBrush(c.brush);
      painter.setTransform(c.transform);
      painter.setClipRect(QRectF(1, 1, 500, 300));
      if (asPath) {
        QPainterPath path;
        for (const QRectF& rect : c.rects) path.addRect(rect);
        painter.drawPath(path);
      } else {
        painter.drawRects(c.rects.constData(), static_cast<int>(c.rects.size()));
      }
      painter.end();
      return device.TakeRecord();
    };
    const TPdfPageRecord rectangles = record(false);
    const TPdfPageRecord path = record(true);
    EXPECT_EQ(rectangles.Unsupported, path.Unsupported);
    EXPECT_EQ(ContentOf(rectangles), ContentOf(path));
    if (c.rects.size() > 1) {
      EXPECT_TRUE(ContentOf(rectangles).contains(c.pen.isCosmetic() ? " l\n" : " re\n"));
    }
    EXPECT_EQ(rectangles.ExtGStates, path.ExtGStates);
  }
}

// What a recorded page draws: each glyph placed (font name, glyph, position in pixels), the
// text of each glyph drawn, and the other operator lines (colours, clips, transformations), those
// once each.
struct TPlacedGlyph {
  std::string font;
  unsigned glyph;
  double x;
  double y;
  bool operator<(const TPlacedGlyph& other) const {
    return std::tie(font, glyph, x, y) < std::tie(other.font, other.glyph, other.x, other.y);
  }
};

struct TPlacedPage {
  std::vector<TPlacedGlyph> glyphs;  // sorted
  std::set<std::string> others;
  std::map<std::pair<std::string, unsigned>, QString> texts;
};

// The glyphs of the pages alike, each within the distance of its place on the other.
void ExpectSamePlaces(const TPlacedPage& actual, const TPlacedPage& expected, double within) {
  ASSERT_EQ(actual.glyphs.size(), expected.glyphs.size());
  for (std::size_t k = 0; k < actual.glyphs.size(); ++k) {
    const TPlacedGlyph& a = actual.glyphs[k];
    const TPlacedGlyph& b = expected.glyphs[k];
    EXPECT_EQ(a.font, b.font) << k;
    EXPECT_EQ(a.glyph, b.glyph) << k;
    EXPECT_NEAR(a.x, b.x, within) << a.font << ' ' << a.glyph;
    EXPECT_NEAR(a.y, b.y, within) << a.font << ' ' << a.glyph;
  }
  EXPECT_EQ(actual.others, expected.others);
  EXPECT_EQ(actual.texts, expected.texts);
}

TPlacedPage Placed(const TPdfPageRecord& record) {
  QByteArray packed = record.Content;
  packed.prepend(QByteArray("\x00\x10\x00\x00", 4));  // the size qUncompress wants first
  const QByteArray content = qUncompress(packed);
  EXPECT_FALSE(content.isEmpty());
  TPlacedPage page;
  const TPdfFont* font = nullptr;
  const std::map<unsigned, QString>* texts = nullptr;
  std::string name;
  double size = 0;
  double x = 0;
  double y = 0;
  bool inText = false;
  for (const QByteArray& line : content.split('\n')) {
    if (line.startsWith("BT /F")) {
      inText = true;
      const QList<QByteArray> words = line.split(' ');
      const qsizetype index = words[1].mid(2).toInt();
      font = record.Fonts[static_cast<std::size_t>(index)].Font.get();
      texts = &record.Fonts[static_cast<std::size_t>(index)].Texts;
      name = font->Name().toStdString();
      size = words[2].toDouble();
      continue;
    }
    if (line == "ET") {
      inText = false;
      continue;
    }
    if (!inText) {
      page.others.insert(line.toStdString());
      continue;
    }
    // "1 0 0 -1 x y Tm [<glyph> shift <glyph> ...] TJ", or a further "[...] TJ".
    const qsizetype open = line.indexOf('[');
    if (line.contains(" Tm")) {
      const QList<QByteArray> words = line.left(line.indexOf(" Tm")).split(' ');
      x = words[4].toDouble();
      y = words[5].toDouble();
    }
    const QByteArray array = line.mid(open + 1, line.lastIndexOf(']') - open - 1);
    for (qsizetype at = 0; at < array.size();) {
      if (array[at] == '<') {
        const qsizetype end = array.indexOf('>', at);
        const unsigned glyph = array.mid(at + 1, end - at - 1).toUInt(nullptr, 16);
        page.glyphs.push_back({name, glyph, x, y});
        if (const auto found = texts->find(glyph); found != texts->end())
          page.texts[{name, glyph}] = found->second;
        x += font->Width(glyph) * size / 1000;
        at = end + 1;
      } else if (array[at] == ' ') {
        ++at;
      } else {
        qsizetype end = at;
        while (end < array.size() && array[end] != '<' && array[end] != ' ') ++end;
        x -= array.mid(at, end - at).toDouble() * size / 1000;
        at = end;
      }
    }
  }
  std::sort(page.glyphs.begin(), page.glyphs.end());
  return page;
}

// A line that the text drawing lays out once and hands over as glyph runs is written as the
// painter's drawText of it: the same glyphs and texts at the same places, the same clip, and
// the box that boundingRect gives.
TEST(RecordedPdfPageTest, ShapedLinesAreWrittenAsTheirDrawnText) {
  // Places alike but for the rounding of the numbers written, a thousandth of a point.
  constexpr double kRounding = 0.02;
  struct Case {
    const char* name;
    QString text;
    Qt::Alignment alignment;
    double width;
    double within = kRounding;
  };
  const Case cases[] = {
      {"left", QStringLiteral("Kestrel 12345"), Qt::AlignLeft, 600},
      {"centred", QStringLiteral("Price: 3.99"), Qt::AlignHCenter, 600},
      {"right, tab and return", QStringLiteral("Right\tand\rturned"), Qt::AlignRight, 600},
      {"ligatures", QStringLiteral("office affluent"), Qt::AlignLeft, 600},
      // The recording shaped a fallback font's piece alone and spread it to the painter's width:
      // the painter's own places are within a pixel of those.
      {"fallback fonts", QStringLiteral("Grüße Ωμέγα مرحبا"), Qt::AlignHCenter, 600, 1},
      {"right to left", QStringLiteral("مرحبا Kestrel"), Qt::AlignLeft, 600, 1},
      {"wider than its box", QStringLiteral("A line much wider than its box"), Qt::AlignRight, 80},
      {"line break", QStringLiteral("two\nlines"), Qt::AlignLeft, 600},
  };
  // The program's painters take the direction of each text from its letters.
  for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::LayoutDirectionAuto})
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(static_cast<int>(direction));
      TPdfPageDevice drawn(QSizeF(200, 100), 300);
      TPdfPageDevice shaped(QSizeF(200, 100), 300);
      const std::shared_ptr<const TTextFont> font =
          ThreadTextFont(kOutputFont, TFontStyles(), 12, &shaped);
      ASSERT_TRUE(font);
      const QRectF line(40, 60, c.width, font->LineSpacing());
      const int flags = static_cast<int>(c.alignment | Qt::AlignTop);
      QPainter painter(&drawn);
      painter.setLayoutDirection(direction);
      painter.setPen(QColor(20, 40, 200));
      painter.setFont(font->Font());
      painter.drawText(line, flags, c.text);
      const QRectF expectedBox = painter.boundingRect(line, flags, c.text);
      painter.end();
      painter.begin(&shaped);
      painter.setLayoutDirection(direction);
      painter.setPen(QColor(20, 40, 200));
      painter.setFont(font->Font());
      const QRectF box = DrawTextLine(painter, line, c.alignment, *font, c.text);
      painter.end();
      EXPECT_NEAR(box.left(), expectedBox.left(), 1e-6);
      EXPECT_NEAR(box.top(), expectedBox.top(), 1e-6);
      EXPECT_NEAR(box.width(), expectedBox.width(), 1e-6);
      EXPECT_NEAR(box.height(), expectedBox.height(), 1e-6);
      const TPdfPageRecord a = drawn.TakeRecord();
      const TPdfPageRecord b = shaped.TakeRecord();
      ASSERT_EQ(a.Unsupported, QString());
      ASSERT_EQ(b.Unsupported, QString());
      const TPlacedPage actual = Placed(b);
      EXPECT_FALSE(actual.glyphs.empty());
      ExpectSamePlaces(actual, Placed(a), c.within);
    }
  // Words and letters drawn from a point on their baseline (justified and letter-spaced lines).
  for (const QString& text : {QStringLiteral("spread"), QStringLiteral("W"),
                              QStringLiteral("fi Ωμέγα"), QStringLiteral("tab\there")}) {
    SCOPED_TRACE(text.toStdString());
    const Qt::LayoutDirection direction = Qt::LayoutDirectionAuto;
    TPdfPageDevice drawn(QSizeF(200, 100), 300);
    TPdfPageDevice shaped(QSizeF(200, 100), 300);
    const std::shared_ptr<const TTextFont> font =
        ThreadTextFont(kOutputFont, TFontStyles(), 12, &shaped);
    ASSERT_TRUE(font);
    const QPointF baseline(33.3, 71.7);
    QPainter painter(&drawn);
    painter.setLayoutDirection(direction);
    painter.setFont(font->Font());
    painter.drawText(baseline, text);
    painter.end();
    painter.begin(&shaped);
    painter.setLayoutDirection(direction);
    painter.setFont(font->Font());
    DrawTextAt(painter, baseline, *font, text);
    painter.end();
    const TPlacedPage actual = Placed(shaped.TakeRecord());
    EXPECT_FALSE(actual.glyphs.empty());
    ExpectSamePlaces(actual, Placed(drawn.TakeRecord()), kRounding);
  }
}

std::map<QByteArray, QByteArray> Tables(const QRawFont& font) {
  std::map<QByteArray, QByteArray> tables;
  for (const char* tag : {"head", "hhea", "maxp", "cvt ", "fpgm", "prep", "glyf", "loca", "hmtx"})
    tables[tag] = font.fontTable(tag);
  return tables;
}

TEST(RecordedPdfFontTest, SubsetKeepsTheGlyphsDrawnAndTheirNumbers) {
  const QRawFont font = QRawFont::fromFont(QFont(kOutputFont, 20));
  ASSERT_TRUE(font.isValid());
  const auto pdfFont = TPdfFont::FromTables("Test", Tables(font), false);
  ASSERT_TRUE(pdfFont);
  const QList<quint32> drawn = font.glyphIndexesForString(QStringLiteral("Aé"));
  const quint32 other = font.glyphIndexesForString(QStringLiteral("Z")).value(0);
  std::vector<bool> glyphs;
  for (const quint32 glyph : drawn) ASSERT_TRUE(pdfFont->AddGlyph(glyph, glyphs));
  const QRawFont subset(pdfFont->Subset(glyphs), font.pixelSize());
  ASSERT_TRUE(subset.isValid());
  for (const quint32 glyph : drawn)
    EXPECT_EQ(subset.pathForGlyph(glyph).boundingRect(), font.pathForGlyph(glyph).boundingRect());
  EXPECT_TRUE(subset.pathForGlyph(other).isEmpty());
}

// Threads that meet a font first at once, each with a raw font of its own, all get one PDF font:
// the document then carries one subset of it.
TEST(RecordedPdfFontTest, ThreadsThatMeetAFontAtOnceShareOnePdfFont) {
  constexpr int kThreads = 8;
  std::vector<std::shared_ptr<const TPdfFont>> fonts(kThreads);
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int k = 0; k < kThreads; ++k)
    threads.emplace_back([&fonts, &start, k] {
      QFont font(QStringLiteral("Liberation Mono"), 14);
      font.setBold(true);
      font.setItalic(true);
      const QRawFont raw = QRawFont::fromFont(font);
      start.arrive_and_wait();
      fonts[static_cast<std::size_t>(k)] = TPdfFont::Of(raw);
    });
  for (std::thread& thread : threads) thread.join();
  ASSERT_NE(fonts[0], nullptr);
  for (const auto& font : fonts) EXPECT_EQ(font, fonts[0]);
}

TEST(RecordedPdfFontTest, ShortOrOddTablesAreRefusedWithoutACrash) {
  const QRawFont font = QRawFont::fromFont(QFont(kOutputFont, 20));
  const std::map<QByteArray, QByteArray> good = Tables(font);
  const QList<quint32> drawn = font.glyphIndexesForString(QStringLiteral("Aé%"));
  QRandomGenerator random(61);
  int refused = 0;
  for (int round = 0; round < 300; ++round) {
    std::map<QByteArray, QByteArray> tables = good;
    auto it = std::next(tables.begin(), random.bounded(static_cast<int>(tables.size())));
    QByteArray& table = it->second;
    if (round % 3 == 0) {
      table.truncate(table.isEmpty() ? 0 : random.bounded(static_cast<int>(table.size())));
    } else {
      for (int k = 0; k < 8 && !table.isEmpty(); ++k)
        table[random.bounded(static_cast<int>(table.size()))] =
            static_cast<char>(random.generate());
    }
    const auto pdfFont = TPdfFont::FromTables("Odd", tables, false);
    if (!pdfFont) {
      ++refused;
      continue;
    }
    std::vector<bool> glyphs;
    bool all = true;
    for (const quint32 glyph : drawn) all = pdfFont->AddGlyph(glyph, glyphs) && all;
    if (!all) ++refused;
    EXPECT_FALSE(pdfFont->AddGlyph(0xFFFF, glyphs));
    EXPECT_FALSE(pdfFont->Subset(glyphs).isEmpty());
  }
  EXPECT_GT(refused, 0);

  // A composite glyph made of itself.
  std::map<QByteArray, QByteArray> tables = good;
  const bool longOffsets = qFromBigEndian<qint16>(good.at("head").constData() + 50) == 1;
  const quint32 glyph = drawn[0];
  const quint32 offset =
      longOffsets ? qFromBigEndian<quint32>(good.at("loca").constData() + glyph * 4)
                  : qFromBigEndian<quint16>(good.at("loca").constData() + glyph * 2) * 2u;
  char* data = tables["glyf"].data() + offset;
  qToBigEndian<qint16>(-1, data);
  qToBigEndian<quint16>(0, data + 10);  // flags: byte arguments, no more components
  qToBigEndian<quint16>(static_cast<quint16>(glyph), data + 12);
  const auto looped = TPdfFont::FromTables("Looped", tables, false);
  ASSERT_TRUE(looped);
  std::vector<bool> glyphs;
  EXPECT_FALSE(looped->AddGlyph(glyph, glyphs));
}

}  // namespace

}  // namespace kp
