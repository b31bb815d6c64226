/*
 * Moves the designer's print data between memory and storage: saves the current records, reads
 * them back, puts back an earlier copy from the history folder, and hands the table to the
 * exporter. The constructor ties the actions to the methods here and fills the menu behind the
 * tool bar button. Saving and loading both ask the label's StorePrintDataInLabel whether the data
 * lives in the label or in a file, so the two choices must stay in step. The records and their
 * changed and loaded flags belong to the import context, which is fetched anew for each command
 * because the current label can change.
 */
#include "gui/designer/printdata/PrintDataFileCommands.h"

#include "gui/designer/printdata/DesignerPrintData.h"
#include "gui/designer/window/frmLabelDesigner.h"

#include "designer/LabelDocument.h"
#include "foundation/LangConst.h"
#include "foundation/Result.h"
#include "foundation/UserInteraction.h"
#include "gui/datawindows/KestrelpadGrid.h"
#include "gui/datawindows/PrintDataExporter.h"
#include "model/ModelContext.h"
#include "model/data/DataRecords.h"
#include "model/settings/AppSettings.h"
#include "model/settings/UsageInfo.h"
#include "model/users/AccessRights.h"
#include "printdata/ImportContext.h"
#include "printdata/PrintDataFile.h"
#include "render/VisualLabel.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace kp {

namespace {

// "yyyyMMdd_hhmmss.json" closes every history copy's name.
constexpr int kStampLength = 20;

}  // namespace

// The tool bar of data must be built before this runs, because the menu and the button become its
// children and are deleted with it. The actions leave NewAction's common flag at false, so Ctrl+S
// and Ctrl+E answer while the print data is active.
TPrintDataFileCommands::TPrintDataFileCommands(TDesignerPrintData& data) : data_(data) {
  actSaveDataToPrint = data.NewAction(QStringLiteral("actSaveDataToPrint"), QStringLiteral("Save"),
                                      QKeySequence(Qt::CTRL | Qt::Key_S));
  actLoadSavedData =
      data.NewAction(QStringLiteral("actLoadSavedData"), QStringLiteral("Load saved data"), {});
  actRestorePrintDataFromHistory = data.NewAction(QStringLiteral("actRestorePrintDataFromHistory"),
                                                  QStringLiteral("Restore from history..."), {});
  actExportDataToOffice =
      data.NewAction(QStringLiteral("actExportDataToOffice"),
                     QStringLiteral("Export to Excel or ODF"), QKeySequence(Qt::CTRL | Qt::Key_E));
  actExportDataToJSON =
      data.NewAction(QStringLiteral("actExportDataToJSON"), QStringLiteral("Export to JSON"), {});

  // This class is not a QObject, so data serves as the context of the connections. Qt drops them
  // when data is destroyed, and data also owns this object, which the lambdas capture.
  QObject* owner = &data;
  QObject::connect(actSaveDataToPrint, &QAction::triggered, owner, [this] { SaveDataToPrint(); });
  QObject::connect(actLoadSavedData, &QAction::triggered, owner, [this] { LoadSavedData(); });
  QObject::connect(actRestorePrintDataFromHistory, &QAction::triggered, owner,
                   [this] { RestorePrintDataFromHistory(); });
  QObject::connect(actExportDataToOffice, &QAction::triggered, owner,
                   [this] { ExportDataToOffice(); });
  QObject::connect(actExportDataToJSON, &QAction::triggered, owner, [this] { ExportDataToJSON(); });

  QToolBar* bar = data.ToolBar();
  pmenuDataActions = new QMenu(bar);
  pmenuDataActions->setObjectName(QStringLiteral("pmenuDataActions"));
  pmenuDataActions->addAction(actSaveDataToPrint);
  pmenuDataActions->addAction(actLoadSavedData);
  pmenuDataActions->addAction(actRestorePrintDataFromHistory);
  pmenuDataActions->addSeparator();
  // The window's action is looked up by name once, while the menu is built, so it has to exist by
  // now to get an entry. Without it two separators meet, which QMenu shows as one by default.
  if (QAction* scan = data.Window().Action(QStringLiteral("actScanBarcodeAndPrint")))
    pmenuDataActions->addAction(scan);
  pmenuDataActions->addSeparator();
  QMenu* exportMenu = pmenuDataActions->addMenu(QStringLiteral("Export"));
  exportMenu->addAction(actExportDataToOffice);
  exportMenu->addAction(actExportDataToJSON);
  if (QAction* task = data.Window().Action(QStringLiteral("actStartATask"))) {
    pmenuDataActions->addSeparator();
    pmenuDataActions->addAction(task);
  }
  // aboutToShow fires before the menu appears, so the print-data commands are already the active
  // ones when the user picks an entry.
  QObject::connect(pmenuDataActions, &QMenu::aboutToShow, owner,
                   [this] { data_.Window().ActivatePrintDataActions(); });
  bar->addSeparator();
  bar->addAction(actSaveDataToPrint);
  tbtnDataActions = new QToolButton(bar);
  tbtnDataActions->setObjectName(QStringLiteral("tbtnDataActions"));
  tbtnDataActions->setText(QStringLiteral("Actions"));
  tbtnDataActions->setMenu(pmenuDataActions);
  tbtnDataActions->setPopupMode(QToolButton::InstantPopup);
  bar->addWidget(tbtnDataActions);
}

// Saving needs unsaved changes, while loading and restoring need just a current label, since they
// can fill a context that has no records yet. Export goes by the table's row count: a count of 1
// leaves both exports disabled, 2 enables them.
void TPrintDataFileCommands::UpdateCommandStates() {
  const TImportContext* context = data_.Context();
  actSaveDataToPrint->setEnabled(context && context->PrintDataChanged);
  actRestorePrintDataFromHistory->setEnabled(data_.Window().CurrentLabel() != nullptr);
  actLoadSavedData->setEnabled(data_.Window().CurrentLabel() != nullptr);
  const bool rows = data_.Grid().RowCount() > 1;
  actExportDataToOffice->setEnabled(rows);
  actExportDataToJSON->setEnabled(rows);
}

// An empty text stands for success, so callers can pass on the result of a load without testing it
// first.
void TPrintDataFileCommands::ShowError(const QString& error) const {
  if (!error.isEmpty()) ShowQuestion(QString(), error, QString(), dbYes, 0, 0, dtError);
}

// Saves to the place the label prescribes. The changed flag is cleared on success alone, so after
// an error the Save command stays enabled and the user can try again. Usage is counted in both
// cases.
void TPrintDataFileCommands::SaveDataToPrint() {
  TfrmLabelDesigner& window = data_.Window();
  if (!window.CanDesign()) {
    TResult result;
    ReportInsufficientRights(false, result);
    return;
  }
  TVisualLabel* label = window.CurrentLabel();
  TImportContext* context = data_.Context();
  if (!label || !context) return;
  if (label->StorePrintDataInLabel()) {
    const QString error = SavePrintDataToLabel(*label, *context, false);
    if (!error.isEmpty()) {
      ShowError(error);
    } else {
      context->PrintDataChanged = false;
      window.ActivateEditorActions();
      window.ActivatePrintDataActions();
      // Storing the records has changed the label object in memory, so the label itself must be
      // saved too. The file branch leaves the label alone and has no such step.
      window.Document().SaveCurrentLabel();
    }
    RegisterUsage(QStringLiteral("SaveDataToPrintToLabel"));
  } else {
    const QString error = SavePrintDataToFile(*context, false);
    if (!error.isEmpty()) {
      ShowError(error);
    } else {
      context->PrintDataChanged = false;
    }
    RegisterUsage(QStringLiteral("SaveDataToPrintToFile"));
  }
  window.RefreshAfterChange();
  UpdateCommandStates();
}

// Reports a failure through errorText and shows nothing itself, so the caller can first bring its
// window back to a normal state. Without force and with the program setting off, no records are
// read, yet the changed flag is still cleared. A context without print data gets an empty record
// list before the load functions run.
void TPrintDataFileCommands::LoadSavedPrintData(bool force, TVisualLabel& label, QString& errorText,
                                                TImportContext* context) {
  errorText.clear();
  if (!context) context = data_.Context();
  if (!context) return;
  const TAppSettings* settings = AppSettings();
  if (force || (settings && settings->LoadSavedPrintData)) {
    // Qt stacks override cursors, so this call must be matched by one restoreOverrideCursor. An
    // early return added in between would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    data_.SaveGridState();
    if (!context->PrintData) context->PrintData = std::make_unique<TDataRecords>();
    errorText = label.StorePrintDataInLabel() ? LoadPrintDataFromLabel(label, *context, false)
                                              : LoadPrintDataFromFile(*context, false);
    // Set after a failed load as well, so the flag tells that loading was attempted, not that
    // records arrived.
    context->PrintDataLoaded = true;
    Progress::CloseForm();
    QApplication::restoreOverrideCursor();
    data_.FillStatistics();
  }
  context->PrintDataChanged = false;
}

void TPrintDataFileCommands::LoadSavedData() {
  if (!data_.CheckCanChangeData()) return;
  TfrmLabelDesigner& window = data_.Window();
  TVisualLabel* label = window.CurrentLabel();
  TImportContext* context = data_.Context();
  if (!label || !context) return;
  // Painting stays off while the table is emptied and refilled, which avoids a flicker. It is
  // turned on again before ShowError, since the table would otherwise not repaint behind the open
  // message.
  data_.Grid().setUpdatesEnabled(false);
  if (context->PrintData) context->PrintData->Clear();
  data_.UpdateTable();
  QString error;
  LoadSavedPrintData(true, *label, error, context);
  data_.Grid().setUpdatesEnabled(true);
  ShowError(error);
  data_.ReloadTable(true);
  window.FillPreviewData();
  window.UpdateLabelKindLayout();
  window.RefreshAfterChange();
  RegisterUsage(QStringLiteral("LoadDataToPrintFromFile"));
}

// Finds the copies by building a sample name and cutting off its last 20 characters. A sample
// ending in "K_20000101_000000.json" leaves a path ending in "K_", which splits into the folder
// and the key "K_". This keeps the naming rule in GetPrintDataHistoryFileName; if the stamp's
// format changes there, kStampLength and the parse format below must follow.
std::vector<TPrintDataHistoryCopy> TPrintDataFileCommands::HistoryCopies(
    const TImportContext& context) {
  std::vector<TPrintDataHistoryCopy> copies;
  // Folder and key from the name a copy would get, without its time stamp.
  const QString sample =
      GetPrintDataHistoryFileName(context, QDateTime(QDate(2000, 1, 1), QTime()));
  if (sample.size() <= kStampLength) return copies;
  const QString start = sample.left(sample.size() - kStampLength);
  const QFileInfo place(start);
  const QString key = place.fileName();  // the history key and "_"
  QDir folder(place.absolutePath());
  // The stamp has a fixed width and runs from year to second, so name order is time order for one
  // key. Walking the list backwards gives the newest copy first.
  const QStringList names =
      folder.entryList({key + QStringLiteral("*.json")}, QDir::Files, QDir::Name);
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    QString stamp = it->mid(key.size());
    stamp.chop(5);  // ".json"
    // For the key "K_", the name "K_B_20000101_000000.json" also matches the filter, but its rest
    // "B_20000101_000000" does not parse and the file is skipped.
    const QDateTime savedAt = QDateTime::fromString(stamp, QStringLiteral("yyyyMMdd_hhmmss"));
    if (!savedAt.isValid()) continue;  // another key that begins with this one
    copies.push_back({savedAt, folder.filePath(*it)});
  }
  return copies;
}

void TPrintDataFileCommands::RestorePrintDataFromHistory() {
  if (!data_.CheckCanChangeData()) return;
  TfrmLabelDesigner& window = data_.Window();
  TImportContext* context = data_.Context();
  if (!window.CurrentLabel() || !context) return;
  RegisterUsage(QStringLiteral("restorePrintDataFromHistory::begin"));
  const std::vector<TPrintDataHistoryCopy> copies = HistoryCopies(*context);
  QStringList times;
  // The short locale format usually has no seconds, so they are appended to tell apart two copies
  // saved within the same minute.
  for (const TPrintDataHistoryCopy& copy : copies)
    times << QLocale().toString(copy.SavedAt, QLocale::ShortFormat) +
                 copy.SavedAt.toString(QStringLiteral(":ss"));
  int chosen = -1;
  // The texts were built in the order of copies, so the chosen number indexes both. The start
  // value -1 and the range test also cover a confirmed dialog without a choice, or an empty list.
  if (ShowSelectQuestion(QString(), LangConst("cMsg505"), times, chosen, dbYesCancel, 0, 0,
                         dtNoIcon) != mrOk ||
      chosen < 0 || chosen >= static_cast<int>(copies.size()))
    return;
  const QString fileName = copies[static_cast<size_t>(chosen)].FileName;
  if (!context->PrintData) context->PrintData = std::make_unique<TDataRecords>();
  context->PrintData->Clear();
  data_.UpdateTable();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  data_.SaveGridState();
  // The explicit name makes this read the history file, even for a label that keeps its print data
  // inside itself.
  const QString error = LoadPrintDataFromFile(*context, false, fileName);
  context->PrintDataLoaded = true;
  Progress::CloseForm();
  QApplication::restoreOverrideCursor();
  data_.FillStatistics();
  ShowError(error);
  data_.ReloadTable(true);
  window.FillPreviewData();
  window.UpdateLabelKindLayout();
  RegisterUsage(QStringLiteral("restorePrintDataFromHistory::done::fileName=") + fileName);
}

// The exporter receives the grid instead of the record list; the JSON command differs in the
// format argument alone.
void TPrintDataFileCommands::ExportDataToOffice() {
  ExportPrintData(ekSpreadsheet, data_.Grid(), nullptr, &data_.Window());
}

void TPrintDataFileCommands::ExportDataToJSON() {
  ExportPrintData(ekJSON, data_.Grid(), nullptr, &data_.Window());
}

}  // namespace kp
