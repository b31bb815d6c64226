// The preview of a job of N pages (default 1,000; one 100 × 50 mm label with a text bound to the
// record per page, on the built-in PDF printer): the time the print operation takes to lay the
// job out and hand it to the print dialog, and the time from there until the dialog is shown
// with its first page drawn (the pages are drawn on demand). Usage:
//   kp_printdialog_bench [--pages N] [--runs R]
#include "foundation/Fonts.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/DataRecords.h"
#include "model/requests/APIParams.h"
#include "model/settings/AppSettings.h"
#include "print/job/PrintHelper.h"
#include "gui/printing/dialog/PrintDialogWindows.h"
#include "gui/printing/dialog/frmPreview.h"
#include "render/VisualLabel.h"
#include "gui/shell/ProgramForms.h"
#include "support/PlainLabel.h"
#include "support/TestCoreObjects.h"
#include "template/Design.h"
#include "template/LabelElement.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace kp {
namespace {

const QString kFont = QStringLiteral("Liberation Sans");

QString SaveLabel(const QString& folder) {
  TLabelTemplate source;
  source.SetGuid(QStringLiteral("Bench"));
  TDesign& design = *source.Designs().First();
  test::SetOneLabelPerPage(design.ActualPrintSettings(), 100, 50);
  auto text = test::NewPlainElement(design, eltRoundRectangle, 5, 5, 90, 20, kFont);
  text->SetFontSize(16);
  text->SetText(QStringLiteral("#formula#[Name]"));
  design.Elements().Add(std::move(text));
  TVisualLabel label(&source);
  const QString location = folder + QStringLiteral("/Bench.ktpl");
  label.SetLocation(location);
  const QString error = label.SaveToLocation(location);
  if (!error.isEmpty()) std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
  return location;
}

int Run(int pages, int runs) {
  QTemporaryDir dir;
  test::TTestCoreObjects objects;
  objects.PrintLayer();
  TAppSettings& settings = objects.Settings();
  settings.ProgramVersion = 2634;
  settings.Locations.Folders.Data = dir.path() + u'/';
  settings.InitDefaultLocations();
  settings.UserSettings.FirstRun = false;
  settings.UserSettings.LastPreviewZoom = -1;
  SetDefaultFontFamily(kFont);
  objects.Fields();
  objects.PrinterList();
  objects.DrawParamsCache();
  objects.TemplateCache();
  objects.PrintPool();
  objects.FormulaFunctions();
  objects.PrintWindows(MakePrintDialogWindows());
  const QString location = SaveLabel(dir.path());
  TFieldProps* name = AllFieldsMain()->GetOrAddField(QStringLiteral("Name"), QStringLiteral("Name"),
                                                     ptString, fptCatalogField);

  std::vector<double> layoutMs, dialogMs;
  for (int run = 0; run < runs; ++run) {
    auto records = std::make_unique<TDataRecords>();
    for (int i = 0; i < pages; ++i) {
      auto record = std::make_unique<TDataRec>();
      record->SetValue(AllFieldsMain()->label, location);
      record->SetValue(AllFieldsMain()->PrintQuantity, QStringLiteral("1"));
      record->SetValue(name, QStringLiteral("Record %1").arg(i + 1));
      records->Add(std::move(record));
    }
    TAPIParams request;
    request.PrinterName = QStringLiteral("printToPdf");
    request.EnableUI = true;
    TPrintJobStart start;
    start.GiveRecords(std::move(records));
    start.ShowSettingsBeforePrint = true;
    start.APIParams = &request;

    // The print operation builds the job and shows the dialog before it returns; the dialog's
    // own share starts once it holds the job.
    QElapsedTimer total;
    total.start();
    qint64 handedOverMs = -1;
    const TPrintResult shown = TPrintHelper::StartPrintJob(std::move(start));
    if (!shown.IsOK()) {
      std::fprintf(stderr, "%s\n", shown.ErrS().toLocal8Bit().constData());
      return 1;
    }
    auto* dialog = dynamic_cast<TfrmPreview*>(ProgramForm(pfPreview));
    if (dialog == nullptr) return 1;
    handedOverMs = total.elapsed();
    while (dialog->PageDrawings() == 0 && total.elapsed() < 30000)
      QApplication::processEvents(QEventLoop::AllEvents, 5);
    const qint64 firstPageMs = total.elapsed();
    const int count = static_cast<int>(dialog->PrintObject()->PrintPages.size());
    std::printf("run %d: %d pages; job built and dialog shown %lld ms, first page drawn %lld ms\n",
                run + 1, count, static_cast<long long>(handedOverMs),
                static_cast<long long>(firstPageMs));
    layoutMs.push_back(double(handedOverMs));
    dialogMs.push_back(double(firstPageMs));
    delete dialog;
  }
  std::sort(dialogMs.begin(), dialogMs.end());
  std::printf("median until the first page is drawn: %.0f ms\n", dialogMs[dialogMs.size() / 2]);
  return 0;
}

}  // namespace
}  // namespace kp

int main(int argc, char** argv) {
  int pages = 1000, runs = 3;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--pages") == 0)
      pages = std::max(std::atoi(argv[++i]), 1);
    else if (std::strcmp(argv[i], "--runs") == 0)
      runs = std::max(std::atoi(argv[++i]), 1);
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  return kp::Run(pages, runs);
}
