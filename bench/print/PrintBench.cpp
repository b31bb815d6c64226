// Printing N records (default 1,000) on a 100 × 50 mm label (three texts bound to the record, an
// EAN-13 and a QR code) to a vector PDF, a PDF of pictures and PNG files at 300 dpi: labels per
// second (page filling and writing) and the process's peak memory. Each output runs in a process
// of its own, so that each peak is its own. Usage:
//   kp_print_bench [--records N] [--output vector|pictures|png] [--keep FOLDER] [--threads N]
//                  [--documents D]  # the records printed D times, a document each: CPU a document
//                  [--qt-pdf]       # vector PDFs through QPdfWriter only, as before our writer
//                  [--recorded-pdf] # every vector PDF through our recording writer (the default)
//   kp_print_bench --records-only [--records N]  # the memory the records take, nothing printed
//   kp_print_bench --write-label FILE.ktpl       # the label, for the command line
//   kp_print_bench --write-data FILE.json [--records N]  # the records as a JSON array
//   kp_print_bench --write-csv FILE.csv [--records N]    # the same as comma-separated values
// A lone argument that is no option names the folder to keep the files in, as --keep does.
#include "common/ProcessMeasure.h"
#include "foundation/Fonts.h"
#include "foundation/JsonHelpers.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/DataRecords.h"
#include "model/requests/APIPrintOptions.h"
#include "model/settings/AppSettings.h"
#include "print/job/PrintObject.h"
#include "print/outputs/PdfOutput.h"
#include "print/settings/PrintSettings.h"
#include "render/VisualLabel.h"
#include "support/PlainLabel.h"
#include "support/TestCoreObjects.h"
#include "template/Design.h"
#include "template/LabelElement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace kp {
namespace {

const QString kFont = QStringLiteral("Liberation Sans");

struct TOptions {
  int records = 1000;
  QString output;  // vector, pictures or png; empty: each in turn
  QString keep;    // folder to keep the files written in
  QString labelFile;
  QString dataFile;
  bool csv = false;  // the data file as comma-separated values
  bool recordsOnly = false;
  int threads = 0;  // the picture threads; 0: the program's own choice
  int documents = 1;
  bool qtPdf = false;
  bool recordedPdf = false;
};

// The values of record i (from 0); the check of large PDFs computes the same.
struct TBenchRecord {
  QString name, city, price, ean, code;
};

TBenchRecord BenchRecord(int i) {
  return {QStringLiteral("Article %1").arg(i + 1),
          i % 2 ? QStringLiteral("Lisbon") : QStringLiteral("Oslo"),
          QString::number(1 + i * 0.25, 'f', 2),
          QStringLiteral("590123%1").arg(i % 1000000, 6, 10, QLatin1Char('0')),
          QStringLiteral("KP-%1-%2").arg(i, 5, 10, QLatin1Char('0')).arg(i * 7)};
}

void AddElement(TDesign& design, TElementType type, const QString& text, float left, float top,
                float width, float height, int barcodeType = 0) {
  auto element = test::NewPlainElement(design, type, left, top, width, height, kFont);
  element->SetFontSize(10);
  element->SetText(text);
  if (type == eltBarcode) element->SetBarcodeType(barcodeType);
  design.Elements().Add(std::move(element));
}

// Error text, empty on success.
QString SaveBenchLabel(const QString& location) {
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
  label.SetLocation(location);
  return label.SaveToLocation(location);
}

// One record a line, written as it goes, so that the file may hold millions: a JSON array, or
// comma-separated values under a line of the field names (no value holds a comma or a quote).
QString WriteBenchData(const QString& fileName, int count, bool csv) {
  QFile file(fileName);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    return QStringLiteral("Cannot write %1: %2").arg(fileName, file.errorString());
  file.write(csv ? "Name,City,Price,EAN,Code\n" : "[\n");
  for (int i = 0; i < count; ++i) {
    const TBenchRecord values = BenchRecord(i);
    if (csv) {
      file.write(QStringList{values.name, values.city, values.price, values.ean, values.code}
                     .join(u',')
                     .toUtf8() +
                 '\n');
      continue;
    }
    Json record = Json::object();
    record["Name"] = values.name.toStdString();
    record["City"] = values.city.toStdString();
    record["Price"] = values.price.toStdString();
    record["EAN"] = values.ean.toStdString();
    record["Code"] = values.code.toStdString();
    file.write(QByteArray::fromStdString(record.dump()) + (i + 1 < count ? ",\n" : "\n"));
  }
  if (!csv) file.write("]\n");
  file.close();
  if (file.error() != QFileDevice::NoError)
    return QStringLiteral("Cannot write %1: %2").arg(fileName, file.errorString());
  return {};
}

void FillRecords(TDataRecords& records, const QString& location, int count) {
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
  for (int i = 0; i < count; ++i) {
    const TBenchRecord values = BenchRecord(i);
    auto record = std::make_unique<TDataRec>();
    record->SetValue(fields.label, location);
    record->SetValue(fields.PrintQuantity, QStringLiteral("1"));
    record->SetValue(name, values.name);
    record->SetValue(city, values.city);
    record->SetValue(price, values.price);
    record->SetValue(ean, values.ean);
    record->SetValue(code, values.code);
    records.Add(std::move(record));
  }
}

// User and system CPU time of the process so far.
double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct TOutput {
  const char* id;
  const char* title;
  QString printer;
  const char* fileName;
  TAPIPrinterType kind;
  std::function<void(TAPIPrintOptions&)> options;
};

const std::vector<TOutput>& Outputs() {
  static const std::vector<TOutput> outputs = {
      {"vector", "PDF (vector)", kBuiltInPrinterPDF, "vector", printPDF, {}},
      {"pictures", "PDF (pictures)", kBuiltInPrinterPDF, "pictures", printPDF,
       [](TAPIPrintOptions& o) { o.Other.PDFPagesAsImages = true; }},
      {"png", "PNG files", kBuiltInPrinterImages, "label", printImages,
       [](TAPIPrintOptions& o) { o.Other.ImageFormat = QStringLiteral("png"); }},
  };
  return outputs;
}

const TOutput* FindOutput(const QString& id) {
  for (const TOutput& output : Outputs())
    if (id == QLatin1String(output.id)) return &output;
  return nullptr;
}

int Print(const TOutput& output, TDataRecords& records, const QString& folder, double recordsMiB) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  TPrintObject job(&records, nullptr);
  job.APIPrinter = output.printer;
  job.EnableUI = false;
  job.APIOutputFile = folder + QLatin1String(output.fileName);
  job.APIPrintOptions = std::make_unique<TAPIPrintOptions>();
  job.APIPrintOptions->PrintSettingsSource = QStringLiteral("cache");
  job.APIPrintOptions->DPIAuto = false;
  job.APIPrintOptions->Other.DPI = 300;
  if (output.options) output.options(*job.APIPrintOptions);
  QString error = job.FillPrintTemplates();
  // A job holds at most kMaxPagesPerJob pages: more records go on in next jobs, as a print does,
  // into the same files.
  double fillSec = 0;
  double writeSec = 0;
  int labels = 0;
  int pageCount = 0;
  QStringList saved;
  auto begun = start;
  while (error.isEmpty()) {
    error = job.FillPrintPages(true, false, 1, nullptr, false).ErrS;
    const auto filled = Clock::now();
    fillSec += std::chrono::duration<double>(filled - begun).count();
    if (!error.isEmpty() || job.PrintPages.empty()) break;
    QList<int> pages;
    for (int i = 0; i < static_cast<int>(job.PrintPages.size()); ++i) pages << i;
    job.GoesOnInNextJob = job.RecordsLeft > 0;
    error = job.PrintPagesTo(output.kind, pages, saved);
    labels += job.TotalLabels;
    pageCount += static_cast<int>(pages.size());
    begun = Clock::now();
    writeSec += std::chrono::duration<double>(begun - filled).count();
    if (!job.GoesOnInNextJob) break;
    job.ContinuesEarlierJob = true;
  }
  if (error.isEmpty() && labels != records.Count())
    error = QStringLiteral("%1 labels printed of %2 records").arg(labels).arg(records.Count());
  double peakMiB = 0;
  double currentMiB = 0;
  bench::Memory(peakMiB, currentMiB);
  if (!error.isEmpty()) std::printf("%s: error: %s\n", output.title, qPrintable(error));
  std::printf(
      "%-14s %d labels, %d pages, %lld files: fill %.2f s, write %.2f s, %.0f labels/s, "
      "peak memory %.0f MiB (records %.0f MiB)\n",
      output.title, labels, pageCount, static_cast<long long>(saved.size()), fillSec, writeSec,
      labels / (fillSec + writeSec), peakMiB, recordsMiB);
  return error.isEmpty() ? 0 : 1;
}

// One run in this process: the label, the records, and one output or none.
int Run(int argc, char** argv, const TOptions& options, const TOutput* output) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QTemporaryDir dir;
  test::TTestCoreObjects objects;
  TAppSettings& settings = objects.Settings();
  settings.ProgramVersion = 2634;
  settings.Locations.Folders.Data = dir.path() + u'/';
  settings.InitDefaultLocations();
  settings.UserSettings.FirstRun = false;
  settings.UserSettings.PicturePrintThreads = options.threads;
  // Without either option the program's own choice.
  if (options.qtPdf) UseRecordedPdfWriter(TRecordedPdfJobs::None);
  if (options.recordedPdf) UseRecordedPdfWriter(TRecordedPdfJobs::All);
  objects.Fields();
  objects.PrinterList();
  objects.DrawParamsCache();
  objects.TemplateCache();
  objects.FormulaFunctions();
  objects.Barcodes();
  objects.PrintLayer();
  SetDefaultFontFamily(kFont);

  if (!options.labelFile.isEmpty()) {
    const QString location = QFileInfo(options.labelFile).absoluteFilePath();
    const QString error = SaveBenchLabel(location);
    if (!error.isEmpty()) std::fprintf(stderr, "%s\n", qPrintable(error));
    return error.isEmpty() ? 0 : 1;
  }
  const QString location = QDir(dir.path()).filePath(QStringLiteral("bench.ktpl"));
  const QString error = SaveBenchLabel(location);
  if (!error.isEmpty()) {
    std::fprintf(stderr, "%s\n", qPrintable(error));
    return 1;
  }

  double peakBefore = 0;
  double before = 0;
  bench::Memory(peakBefore, before);
  TDataRecords records;
  FillRecords(records, location, options.records);
  double peak = 0;
  double after = 0;
  bench::Memory(peak, after);
  if (options.recordsOnly) {
    std::printf(
        "%d records: peak memory %.0f MiB (%.0f MiB before the records), records %.0f MiB\n",
        options.records, peak, peakBefore, after - before);
    return 0;
  }
  const QString folder =
      (options.keep.isEmpty() ? dir.path() + QStringLiteral("/out") : options.keep) + u'/';
  QDir().mkpath(folder);
  if (options.documents <= 1) return Print(*output, records, folder, after - before);
  // The first document sets up what a process sets up once; the others are timed.
  if (Print(*output, records, folder, after - before) != 0) return 1;
  const double cpuBefore = ProcessCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  for (int k = 1; k < options.documents; ++k)
    if (Print(*output, records, folder, after - before) != 0) return 1;
  const int timed = options.documents - 1;
  std::printf("%d documents after the first: %.3f ms CPU and %.3f ms wall a document\n", timed,
              (ProcessCpuSeconds() - cpuBefore) * 1000 / timed,
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() *
                  1000 / timed);
  return 0;
}

int Usage() {
  std::fprintf(
      stderr,
      "Usage: kp_print_bench [--records N] [--output vector|pictures|png] "
      "[--keep FOLDER] [--threads N] [--documents D] [--qt-pdf | --recorded-pdf] [--records-only]\n"
      "       kp_print_bench --write-label FILE.ktpl\n"
      "       kp_print_bench --write-data FILE.json [--records N]\n"
      "       kp_print_bench --write-csv FILE.csv [--records N]\n");
  return 2;
}

}  // namespace
}  // namespace kp

int main(int argc, char** argv) {
  using namespace kp;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  TOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--records" && hasValue) {
      options.records = std::atoi(argv[++i]);
      if (options.records <= 0) return Usage();
    } else if (arg == "--output" && hasValue) {
      options.output = QString::fromLocal8Bit(argv[++i]);
      if (!FindOutput(options.output)) return Usage();
    } else if (arg == "--qt-pdf") {
      options.qtPdf = true;
    } else if (arg == "--recorded-pdf") {
      options.recordedPdf = true;
    } else if (arg == "--documents" && hasValue) {
      options.documents = std::atoi(argv[++i]);
      if (options.documents <= 0) return Usage();
    } else if (arg == "--threads" && hasValue) {
      options.threads = std::atoi(argv[++i]);
      if (options.threads <= 0) return Usage();
    } else if (arg == "--keep" && hasValue) {
      options.keep = QString::fromLocal8Bit(argv[++i]);
    } else if (arg == "--write-label" && hasValue) {
      options.labelFile = QString::fromLocal8Bit(argv[++i]);
    } else if ((arg == "--write-data" || arg == "--write-csv") && hasValue) {
      options.dataFile = QString::fromLocal8Bit(argv[++i]);
      options.csv = arg == "--write-csv";
    } else if (arg == "--records-only") {
      options.recordsOnly = true;
    } else if (arg.rfind("--", 0) != 0 && options.keep.isEmpty()) {
      options.keep = QString::fromLocal8Bit(argv[i]);
    } else {
      return Usage();
    }
  }

  if (!options.dataFile.isEmpty()) {
    const QString error = WriteBenchData(options.dataFile, options.records, options.csv);
    if (!error.isEmpty()) std::fprintf(stderr, "%s\n", qPrintable(error));
    return error.isEmpty() ? 0 : 1;
  }
  if (!options.labelFile.isEmpty() || options.recordsOnly || !options.output.isEmpty())
    return Run(argc, argv, options, FindOutput(options.output));
  // Each output in a process of its own, started before any Qt object exists.
  std::vector<std::function<int()>> runs;
  for (const TOutput& output : Outputs())
    runs.push_back([&, id = output.id] { return Run(argc, argv, options, FindOutput(id)); });
  return bench::RunEachInChild(runs) == 0 ? 0 : 1;
}
