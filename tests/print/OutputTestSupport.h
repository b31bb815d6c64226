// Jobs for the printer and file outputs: sheet labels with texts bound to records, jobs on a
// built-in printer with request options, the output folder, and the poppler tools that read
// written PDFs back.
#pragma once

#include "JobTestSupport.h"

#include "barcode/AllBarcodes.h"
#include "foundation/Fonts.h"
#include "foundation/SafeFile.h"
#include "model/data/AllTablesMain.h"
#include "model/requests/APIPrintOptions.h"
#include "model/settings/DataLocations.h"
#include "model/settings/FolderMacros.h"
#include "print/job/PrintLogDatabase.h"
#include "print/outputs/PdfOutput.h"
#include "printdata/AllImportSettingsTypesMain.h"
#include "scripting/formula/FormulaFunctionsMain.h"
#include "support/PlainLabel.h"

#include <QDir>
#include <QProcess>

#include <functional>

namespace kp {

inline const QString kOutputFont = QStringLiteral("Liberation Sans");

// Vector PDFs of the jobs named go to the recording writer while it lives (QPdfWriter alone
// with None); then the default again.
struct TRecordedPdfWriterFor {
  explicit TRecordedPdfWriterFor(TRecordedPdfJobs jobs) { UseRecordedPdfWriter(jobs); }
  ~TRecordedPdfWriterFor() { UseRecordedPdfWriter(TRecordedPdfJobs::All); }
  TRecordedPdfWriterFor(const TRecordedPdfWriterFor&) = delete;
  TRecordedPdfWriterFor& operator=(const TRecordedPdfWriterFor&) = delete;
};

// Vector PDFs made by QPdfWriter alone while it lives.
struct TQtPdfWriterOnly : TRecordedPdfWriterFor {
  TQtPdfWriterOnly() : TRecordedPdfWriterFor(TRecordedPdfJobs::None) {}
};

class OutputTest : public PrintJobTest {
 protected:
  void SetUp() override {
    PrintJobTest::SetUp();
    SetDefaultFontFamily(kOutputFont);
    objects.Barcodes();
    objects.FormulaFunctions();
    out = dir.path() + QStringLiteral("/out/");
    QDir().mkpath(out);
  }

  // What a print needs to log its job: the print jobs' fields, the import settings types and
  // the print log in the print history folder.
  void UsePrintHistory() {
    objects.Tables().FillPrintJobsFields();
    objects.ImportSettingsTypes();
    ASSERT_EQ(ForceFolder(IncludeTrailingDelimiter(
                  ExpandFolderMacros(settings->Locations.Folders.PrintHistory))),
              QString());
    ASSERT_EQ(CreatePrintLogDatabase(), QString());
  }

  // A text element of the first design, at millimetres; "#formula#[Name]" binds it to a field.
  static TLabelElement* AddText(TVisualLabel& label, const QString& text, float left, float top,
                                float width, float height, float fontSize = 10) {
    TDesign& design = *label.Designs().First();
    auto element =
        test::NewPlainElement(design, eltRoundRectangle, left, top, width, height, kOutputFont);
    element->SetFontSize(fontSize);
    element->SetText(text);
    return design.Elements().Add(std::move(element));
  }
  static TLabelElement* AddFill(TVisualLabel& label, TColor color, float left, float top,
                                float width, float height) {
    TLabelElement* element = AddText(label, QString(), left, top, width, height);
    element->SetBrushType(ebtSolid);
    element->SetBrushColor1(color);
    return element;
  }

  // A label of one cell per page, the sheet the label's size, showing the record's Name field.
  QString SaveNameLabel(const QString& name, float width = 100, float height = 50) {
    auto label = MakeSheetLabel(name, TSheet{.labelWidth = width, .labelHeight = height});
    AddText(*label, QStringLiteral("#formula#[Name]"), 5, 5, width - 10, height / 2, 16);
    return SaveLabel(*label, name);
  }
  TDataRecords& NameRecords(TDataRecords& records, const QString& location,
                            const QStringList& names) {
    TFieldProps* field = Field(QStringLiteral("Name"));
    for (const QString& n : names) AddRecord(records, location)->SetValue(field, n);
    return records;
  }

  // A job on the built-in printer whose file is the output folder's "name" (none without a
  // name); the options are taken over the cached print settings. Pages filled.
  std::unique_ptr<TPrintObject> MakeOutputJob(
      TDataRecords& records, const QString& printer, const QString& name,
      const std::function<void(TAPIPrintOptions&)>& options = {}) {
    auto job = std::make_unique<TPrintObject>(&records, nullptr);
    job->APIPrinter = printer;
    job->EnableUI = false;
    job->APIOutputFile = name.isEmpty() ? QString() : out + name;
    job->APIPrintOptions = std::make_unique<TAPIPrintOptions>();
    job->APIPrintOptions->PrintSettingsSource = QStringLiteral("cache");
    if (options) options(*job->APIPrintOptions);
    EXPECT_EQ(job->FillPrintTemplates(), QString());
    EXPECT_EQ(Fill(*job).ErrS, QString());
    return job;
  }
  static QList<int> AllPages(const TPrintObject& job) {
    QList<int> pages;
    for (int i = 0; i < static_cast<int>(job.PrintPages.size()); ++i) pages << i;
    return pages;
  }
  // Every page of the job through the printer output.
  static QString PrintOnPrinters(TPrintObject& job) {
    QStringList saved;
    return job.PrintPagesTo(printPrinter, AllPages(job), saved);
  }

  // A program's standard output; empty when it failed.
  static QString Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0) return {};
    return QString::fromUtf8(process.readAllStandardOutput());
  }
  // One value of pdfinfo's "Key: value" lines.
  static QString PdfInfo(const QString& file, const QString& key) {
    for (const QString& line : Run(QStringLiteral("pdfinfo"), {file}).split(u'\n'))
      if (line.startsWith(key + u':')) return line.mid(key.size() + 1).trimmed();
    return {};
  }

  QString out;
};

}  // namespace kp
