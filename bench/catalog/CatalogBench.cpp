// The catalogue window on a label folder of N files (default 5,000): the time to list the
// folder, to show the window with its first preview, to search for a word, and to preview one
// label on demand, with the process's peak memory. Usage: kp_catalog_bench [N]
#include "common/ProcessMeasure.h"
#include "gui/catalog/CatalogFileList.h"
#include "gui/catalog/CatalogPreview.h"
#include "gui/catalog/frmCatalog.h"
#include "model/settings/AppSettings.h"
#include "render/VisualLabel.h"
#include "support/PlainLabel.h"
#include "support/TestCoreObjects.h"
#include "template/Design.h"
#include "template/Designs.h"
#include "template/LabelElements.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace kp {
namespace {

// Times the catalogue window step by step on a temporary folder filled with copies of one small
// label. Run makes the folder, then lists, shows, searches and previews; the search and the last
// preview work on the window as the steps before left it, so the order matters. Seconds reads a
// steady clock, and Report prints the time beside the memory. The peak covers the whole process,
// so a later step's peak includes the earlier ones.
double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Report(const char* step, double seconds) {
  double peak = 0, current = 0;
  bench::Memory(peak, current);
  std::printf("%-32s %8.3f s   peak %7.1f MiB   now %7.1f MiB\n", step, seconds, peak, current);
}

// Until the window's search and preview timers have run.
void Settle(TfrmCatalog& window) {
  // The timers fire only while events are processed, as no exec() loop runs here, so this keeps
  // pumping until neither is active.
  while (window.timerSearch->isActive() || window.timerLoadPreview->isActive())
    QApplication::processEvents(QEventLoop::AllEvents, 5);
}

int Run(int count) {
  // Declared first and so destroyed last: the folder is removed only after the window and the
  // label are gone.
  QTemporaryDir dir;
  test::TTestCoreObjects objects;
  TAppSettings& settings = objects.Settings();
  const QString labels = dir.path() + QStringLiteral("/Labels/");
  settings.Locations.Folders.Labels = labels;
  QDir().mkpath(labels);

  TVisualLabel label(nullptr, QStringLiteral("bench"));
  TDesign& design = *label.Designs().First();
  test::SetOneLabelPerPage(design.ActualPrintSettings(), 100, 50);
  auto text = test::NewPlainElement(design, eltPolygon, 5, 5, 80, 20, QStringLiteral("Sans"));
  text->SetText(QStringLiteral("Shelf label"));
  design.Elements().Add(std::move(text));
  const QString first = labels + QStringLiteral("Label 00000.ktpl");
  label.SaveToLocation(first);
  // Five digits with leading zeros: i = 42 gives "Label 00042.ktpl". File 0 is the saved original,
  // so counting from 1 makes count files in all.
  for (int i = 1; i < count; ++i)
    QFile::copy(first, labels + QStringLiteral("Label %1.ktpl").arg(i, 5, 10, QLatin1Char('0')));

  auto start = std::chrono::steady_clock::now();
  const auto entries =
      ListCatalogFolder(labels, TFileMask(GetFileMask(ckLabels, QStringLiteral("*"))));
  Report("folder listed", Seconds(start));
  std::printf("%zu entries\n", entries.size());

  TFileSelectionOptions options;
  options.InitialPath = labels;
  start = std::chrono::steady_clock::now();
  TfrmCatalog window(options);
  window.resize(1100, 650);
  window.show();
  QApplication::processEvents();
  Report("window shown", Seconds(start));
  start = std::chrono::steady_clock::now();
  Settle(window);
  Report("first preview", Seconds(start));

  start = std::chrono::steady_clock::now();
  window.edSearch->setText(QStringLiteral("label 04"));
  // Called directly, so that no wait for timerSearch enters the figure. With 5,000 files, the
  // names 04000 to 04999 contain the text, letter case aside.
  window.ApplySearch();
  QApplication::processEvents();
  Report("search \"label 04\" listed", Seconds(start));
  std::printf("%d files found\n", window.Files->rowCount());

  start = std::chrono::steady_clock::now();
  window.SelectRow(window.Files->rowCount() - 1);
  window.LoadPreview();
  Report("one preview on demand", Seconds(start));
  return 0;
}

}  // namespace
}  // namespace kp

int main(int argc, char** argv) {
  // Has to come before QApplication, which picks the platform plugin when it is constructed.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5000;
  return kp::Run(count);
}
