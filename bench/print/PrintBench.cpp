// Printing 1,000 records on a 100 × 50 mm label (three texts bound to the record, an EAN-13 and
// a QR code) to a vector PDF, a PDF of pictures and PNG files at 300 dpi: labels per second
// (page filling and writing) and the process's peak memory after each output. Usage:
// kp_print_bench [folder to keep the files in]
#include "foundation/Fonts.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/DataRecords.h"
#include "model/requests/APIPrintOptions.h"
#include "model/settings/AppSettings.h"
#include "print/job/PrintObject.h"
#include "print/settings/PrintSettings.h"
#include "render/VisualLabel.h"
#include "support/PlainLabel.h"
#include "support/TestCoreObjects.h"
#include "template/Design.h"
#include "template/LabelElement.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <functional>

namespace kp {
namespace {

constexpr int kRecords = 1000;
const QString kFont = QStringLiteral("Liberation Sans");

void AddElement(TDesign& design, TElementType type, const QString& text, float left, float top,
                float width, float height, int barcodeType = 0) {
  auto element = test::NewPlainElement(design, type, left, top, width, height, kFont);
  element->SetFontSize(10);
  element->SetText(text);
  if (type == eltBarcode) element->SetBarcodeType(barcodeType);
  design.Elements().Add(std::move(element));
}

QString SaveBenchLabel(const QString& folder) {
  TLabelTemplate source;
  source.SetGuid(QStringLiteral("bench"));
  TDesign& design = *source.Designs().First();
  test::SetOneLabelPerPage(design.ActualPrintSettings(), 100, 50);
  AddElement(design, eltRoundRectangle, QStringLiteral("#formula#[Name]"), 3, 3, 60, 8);
  AddElement(design, eltRoundRectangle, QStringLiteral("#formula#[City]"), 3, 12, 60, 6);
  AddElement(design, eltRoundRectangle, QStringLiteral("#formula#'Price: ' + [Price]"), 3, 19, 60,
             6);
  AddElement(design, eltBarcode, QStringLiteral("#formula#[EAN]"), 3, 27, 55, 20, 13);
  AddElement(design, eltBarcode, QStringLiteral("#formula#[Code]"), 68, 10, 28, 28, 58);
  TVisualLabel label(&source);
  const QString location = QDir(folder).filePath(QStringLiteral("bench.ktpl"));
  label.SetLocation(location);
  const QString error = label.SaveToLocation(location);
  if (!error.isEmpty()) std::fprintf(stderr, "%s\n", qPrintable(error));
  return location;
}

void FillRecords(TDataRecords& records, const QString& location) {
  TAllFieldsMain& fields = *AllFieldsMain();
  const auto field = [&](const char* name) {
    return fields.GetOrAddField(QString::fromLatin1(name), QString::fromLatin1(name), ptString,
                                fptCatalogField);
  };
  TFieldProps* name = field("Name");
  TFieldProps* city = field("City");
  TFieldProps* price = field("Price");
  TFieldProps* ean = field("EAN");
  TFieldProps* code = field("Code");
  for (int i = 0; i < kRecords; ++i) {
    auto record = std::make_unique<TDataRec>();
    record->SetValue(fields.label, location);
    record->SetValue(fields.PrintQuantity, QStringLiteral("1"));
    record->SetValue(name, QStringLiteral("Article %1").arg(i + 1));
    record->SetValue(city, i % 2 ? QStringLiteral("Lisbon") : QStringLiteral("Oslo"));
    record->SetValue(price, QString::number(1 + i * 0.25, 'f', 2));
    record->SetValue(ean, QStringLiteral("590123%1").arg(i, 6, 10, QLatin1Char('0')));
    record->SetValue(code, QStringLiteral("KP-%1-%2").arg(i, 5, 10, QLatin1Char('0')).arg(i * 7));
    records.Add(std::move(record));
  }
}

double PeakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;  // kilobytes on Linux
}

void Run(const char* title, TDataRecords& records, const QString& printer, const QString& output,
         TAPIPrinterType kind, const std::function<void(TAPIPrintOptions&)>& options) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  TPrintObject job(&records, nullptr);
  job.APIPrinter = printer;
  job.EnableUI = false;
  job.APIOutputFile = output;
  job.APIPrintOptions = std::make_unique<TAPIPrintOptions>();
  job.APIPrintOptions->PrintSettingsSource = QStringLiteral("cache");
  job.APIPrintOptions->DPIAuto = false;
  job.APIPrintOptions->Other.DPI = 300;
  if (options) options(*job.APIPrintOptions);
  QString error = job.FillPrintTemplates();
  if (error.isEmpty()) error = job.FillPrintPages(true, false, 1, nullptr, false).ErrS;
  const auto filled = Clock::now();
  QList<int> pages;
  for (int i = 0; i < static_cast<int>(job.PrintPages.size()); ++i) pages << i;
  QStringList saved;
  if (error.isEmpty()) error = job.PrintPagesTo(kind, pages, saved);
  const auto written = Clock::now();
  const double fillSec = std::chrono::duration<double>(filled - start).count();
  const double writeSec = std::chrono::duration<double>(written - filled).count();
  if (!error.isEmpty()) std::printf("%s: error: %s\n", title, qPrintable(error));
  std::printf(
      "%-14s %d labels, %d pages, %lld files: fill %.2f s, write %.2f s, %.0f labels/s, "
      "peak memory %.0f MiB\n",
      title, job.TotalLabels, static_cast<int>(job.PrintPages.size()),
      static_cast<long long>(saved.size()), fillSec, writeSec,
      job.TotalLabels / (fillSec + writeSec), PeakMiB());
}

}  // namespace
}  // namespace kp

int main(int argc, char** argv) {
  using namespace kp;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  QTemporaryDir dir;
  test::TTestCoreObjects objects;
  TAppSettings& settings = objects.Settings();
  settings.ProgramVersion = 2634;
  settings.Locations.Folders.Data = dir.path() + u'/';
  settings.InitDefaultLocations();
  settings.UserSettings.FirstRun = false;
  objects.Fields();
  objects.PrinterList();
  objects.DrawParamsCache();
  objects.TemplateCache();
  objects.FormulaFunctions();
  objects.Barcodes();
  objects.PrintLayer();
  SetDefaultFontFamily(kFont);

  const QString location = SaveBenchLabel(dir.path());
  TDataRecords records;
  FillRecords(records, location);
  // A folder named on the command line keeps the files written.
  const QString out =
      (argc > 1 ? QString::fromLocal8Bit(argv[1]) : dir.path() + QStringLiteral("/out")) + u'/';
  QDir().mkpath(out);
  std::printf("Before printing: peak memory %.0f MiB\n", PeakMiB());
  Run("PDF (vector)", records, kBuiltInPrinterPDF, out + QStringLiteral("vector"), printPDF, {});
  Run("PDF (pictures)", records, kBuiltInPrinterPDF, out + QStringLiteral("pictures"), printPDF,
      [](TAPIPrintOptions& o) { o.Other.PDFPagesAsImages = true; });
  Run("PNG files", records, kBuiltInPrinterImages, out + QStringLiteral("label"), printImages,
      [](TAPIPrintOptions& o) { o.Other.ImageFormat = QStringLiteral("png"); });

  return 0;
}
