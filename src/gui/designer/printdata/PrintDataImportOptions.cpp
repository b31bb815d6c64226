/*
 * Runs the automatic side of importing: a switch for importing before printing, a repeated import
 * after a chosen number of minutes, and a list of past imports that can be put back. The import
 * commands do the importing itself and call back here afterwards, which adds the new records to
 * the context's history. The switch is kept in the label's import settings or in the user's,
 * depending on the document; the periodic state lives in this object and serves whichever label is
 * current. The Update methods derive the actions' look from that state, so a change must be
 * followed by the matching one.
 */
#include "gui/designer/printdata/PrintDataImportOptions.h"

#include "gui/designer/printdata/DesignerPrintData.h"
#include "gui/designer/printing/DesignerPrinting.h"
#include "gui/designer/window/ImportCommands.h"
#include "gui/designer/window/frmLabelDesigner.h"

#include "designer/LabelDocument.h"
#include "foundation/Conversions.h"
#include "foundation/LangConst.h"
#include "foundation/UserInteraction.h"
#include "gui/datawindows/KestrelpadGrid.h"
#include "model/ModelContext.h"
#include "model/data/AllTablesMain.h"
#include "model/data/DataLoadHistory.h"
#include "model/settings/UserSettings.h"
#include "printdata/ImportContext.h"
#include "printdata/TemplateImportSettings.h"
#include "render/VisualLabel.h"

#include <QAction>
#include <QLocale>
#include <QMenu>
#include <QTimer>
#include <QToolBar>

namespace kp {

namespace {

constexpr int kCheckedImage = 57;
constexpr int kUncheckedImage = 58;
// Larger imports are left out of the history, which holds copies of whole record sets: 9999
// records are still kept, 10000 are not.
constexpr int kMaxHistoryRecords = 9999;

// Returns a copy of the pointer list, so that a caller can keep it and later notice that the
// table's fields have changed. Without a print-data table the list is empty.
std::vector<TFieldProps*> TableFields() {
  const TAllTablesMain* tables = AllTablesMain();
  return tables && tables->DataToPrint ? tables->DataToPrint->TableFields
                                       : std::vector<TFieldProps*>();
}

}  // namespace

// The grid must already sit in its panel, and the window's document, label tabs, print menu and
// import commands should exist by now: the bar, the menu and the import callback are looked up
// once here and passed over when absent.
TPrintDataImportOptions::TPrintDataImportOptions(TDesignerPrintData& data) : data_(data) {
  actImportDataBeforePrinting =
      data.NewAction(QStringLiteral("actImportDataBeforePrinting"),
                     QStringLiteral("Auto-import before printing or preview"), {}, true);
  actImportDataBeforePrinting->setCheckable(true);
  actImportDataBeforePrinting->setToolTip(QStringLiteral(
      "Automatically imports data using your current import settings before each print or "
      "preview."));
  actPeriodicImport =
      data.NewAction(QStringLiteral("actPeriodicImport"), LangConst("cMsg685"), {}, true);
  actPeriodicImport->setCheckable(true);
  actPeriodicImport->setToolTip(
      QStringLiteral("Enables or disables automatic data import at regular intervals."));
  actDataLoadHistory = data.NewAction(QStringLiteral("actDataLoadHistory"),
                                      QStringLiteral("Data import history"), {}, true);

  QObject* owner = &data;
  QObject::connect(actImportDataBeforePrinting, &QAction::triggered, owner,
                   [this] { ToggleImportDataBeforePrinting(); });
  QObject::connect(actPeriodicImport, &QAction::triggered, owner,
                   [this] { TogglePeriodicImport(); });
  QObject::connect(actDataLoadHistory, &QAction::triggered, owner,
                   [this] { RestoreFromLoadHistory(); });
  timerPeriodicImport = new QTimer(owner);
  // One tick a minute, which lets the periodic import count its ticks as minutes.
  timerPeriodicImport->setInterval(60000);
  QObject::connect(timerPeriodicImport, &QTimer::timeout, owner, [this] { PeriodicImportTick(); });

  // Beside the import commands on their bar.
  TKestrelpadGrid& grid = data.Grid();
  QWidget* panel = grid.parentWidget() ? grid.parentWidget()->parentWidget() : nullptr;
  if (auto* bar = panel ? panel->findChild<QToolBar*>(QStringLiteral("tbPrintOnEnter")) : nullptr) {
    QAction* before = nullptr;
    const QList<QAction*> actions = bar->actions();
    // Looks for the action that follows actImportSettings, because Qt inserts before a given
    // action. If actImportSettings is last or absent, before stays null and the three actions go
    // to the end of the bar.
    for (int i = 0; i + 1 < actions.size(); ++i)
      if (actions[i]->objectName() == u"actImportSettings") before = actions[i + 1];
    bar->insertAction(before, actImportDataBeforePrinting);
    bar->insertAction(before, actPeriodicImport);
    bar->insertAction(before, actDataLoadHistory);
  }
  if (TDesignerPrinting* printing = TDesignerPrinting::Of(data.Window());
      printing && printing->pmenuPrintMenu) {
    const QList<QAction*> items = printing->pmenuPrintMenu->actions();
    // The action and then the separator go in front of the last item, giving the order action,
    // separator, last item. An empty menu has both appended.
    QAction* before = items.isEmpty() ? nullptr : items.last();
    printing->pmenuPrintMenu->insertAction(before, actImportDataBeforePrinting);
    printing->pmenuPrintMenu->insertSeparator(before);
  }
  if (TDesignerImportCommands* import = ImportCommands())
    import->OnPrintDataImported = [this] { AddToLoadHistory();
};
// The check mark can differ between labels, and the timer must stop when no label is left, so both
// are brought up to date on a tab change.
QObject::connect(data.Window().LabelTabs(), &QTabBar::currentChanged, owner, [this] {
  UpdateImportDataBeforePrintingCheck();
  UpdatePeriodicImportState();
});
UpdateImportDataBeforePrintingCheck();
UpdatePeriodicImportState();
}  // namespace kp

// Searched for on each call and null when the window has no such child, so callers test the
// result.
TDesignerImportCommands* TPrintDataImportOptions::ImportCommands() const {
  return data_.Window().findChild<TDesignerImportCommands*>(
      QStringLiteral("DesignerImportCommands"), Qt::FindDirectChildrenOnly);
}

void TPrintDataImportOptions::UpdateCommandStates() {
  const TImportContext* context = data_.Context();
  actDataLoadHistory->setEnabled(context && context->LoadHistory &&
                                 !context->LoadHistory->Items.empty());
}

// Flips the stored setting, not the action's check mark, which Qt has already flipped on the
// click. The update at the end sets the mark from the setting, so it springs back when there was
// nothing to change, for instance without a label.
void TPrintDataImportOptions::ToggleImportDataBeforePrinting() {
  TfrmLabelDesigner& window = data_.Window();
  if (window.Document().PrintDataPerLabel()) {
    TVisualLabel* label = window.CurrentLabel();
    const TImportSettings* settings = label ? ImportSettingsOf(*label) : nullptr;
    if (settings) {
      // Saved with the label, as one undo step.
      TVisualLabel content;
      // The change is made in a copy, and the document then takes over the whole content. The
      // settings pointer still belongs to the current label, so it is read before the replacement.
      content.Assign(label);
      if (TImportSettings* target = ImportSettingsOf(content))
        target->ImportDataBeforePrinting = !settings->ImportDataBeforePrinting;
      window.Document().ReplaceCurrentLabelContent(content);
      window.Document().ApplyImportSettings();
    }
  } else if (TUserSettings* user = CurrentUserSettings()) {
    user->ImportDataBeforePrinting = !user->ImportDataBeforePrinting;
  }
  UpdateImportDataBeforePrintingCheck();
}

// Calling setChecked does not emit triggered, so showing the state here cannot start the toggle
// again.
void TPrintDataImportOptions::UpdateImportDataBeforePrintingCheck() {
  TfrmLabelDesigner& window = data_.Window();
  bool checked = false;
  if (window.Document().PrintDataPerLabel()) {
    const TVisualLabel* label = window.CurrentLabel();
    const TImportSettings* settings = label ? ImportSettingsOf(*label) : nullptr;
    checked = settings && settings->ImportDataBeforePrinting;
  } else if (const TUserSettings* user = CurrentUserSettings()) {
    checked = user->ImportDataBeforePrinting;
  }
  actImportDataBeforePrinting->setChecked(checked);
  actImportDataBeforePrinting->setProperty("ImageIndex", checked ? kCheckedImage : kUncheckedImage);
}

// Switching on asks for the interval, with the last one as the default. Cancelling or an unusable
// entry switches the import off again and keeps the old interval.
void TPrintDataImportOptions::TogglePeriodicImport() {
  PeriodicImportEnabled = !PeriodicImportEnabled;
  if (PeriodicImportEnabled) {
    QString interval = QString::number(PeriodicImportInterval);
    if (ShowInputQuestion(QString(), interval, LangConst("cMsg687"), dbYesCancel, 0, 0, dtNoIcon) !=
        mrOk) {
      PeriodicImportEnabled = false;
    } else {
      const int minutes = StrToIntLenient(interval.trimmed());
      bool whole = false;
      // The strict conversion decides whether the text is a whole number: "15" is accepted, while
      // "2.5" and "15 min" are refused. Zero and negative values fail the second test.
      interval.trimmed().toInt(&whole);
      if (!whole || minutes <= 0) {
        PeriodicImportEnabled = false;
      } else {
        PeriodicImportInterval = minutes;
      }
    }
  }
  // Clearing the count here makes the next switching on start with a full interval.
  if (!PeriodicImportEnabled) PeriodicImportPassed = 0;
  UpdatePeriodicImportState();
}

// Can be called at any time, as it works from the current state. Without a label the timer stops,
// but the switch stays on and the passed minutes are kept, so counting goes on when a label is
// current again.
void TPrintDataImportOptions::UpdatePeriodicImportState() {
  actPeriodicImport->setChecked(PeriodicImportEnabled);
  if (PeriodicImportEnabled) {
    actPeriodicImport->setText(FormatLangConst(
        QStringLiteral("cMsg686"),
        {QString::number(PeriodicImportPassed), QString::number(PeriodicImportInterval)}));
    actPeriodicImport->setProperty("ImageIndex", kCheckedImage);
  } else {
    actPeriodicImport->setText(LangConst("cMsg685"));
    actPeriodicImport->setProperty("ImageIndex", kUncheckedImage);
  }
  const bool run = PeriodicImportEnabled && data_.Window().CurrentLabel();
  // Starting an active QTimer would restart its minute, so changing tabs often could hold back the
  // tick. Hence the test.
  if (run && !timerPeriodicImport->isActive()) timerPeriodicImport->start();
  if (!run) timerPeriodicImport->stop();
}

// With an interval of 3, the first two ticks just raise the count shown in the caption; the third
// sets it back to 0 and imports.
void TPrintDataImportOptions::PeriodicImportTick() {
  ++PeriodicImportPassed;
  UpdatePeriodicImportState();
  if (PeriodicImportPassed < PeriodicImportInterval) return;
  PeriodicImportPassed = 0;
  // The timer rests during the import so that a slow one, or one that opens a dialog, is not met
  // by another tick. The update afterwards starts a new full minute, unless the periodic import
  // was switched off or the label closed meanwhile.
  timerPeriodicImport->stop();
  if (TDesignerImportCommands* import = ImportCommands()) import->ImportPrintData();
  UpdatePeriodicImportState();
}

// Called by the import commands after an import, by hand or by timer. The history is created at
// the first import that leaves print data in the context.
void TPrintDataImportOptions::AddToLoadHistory() {
  TImportContext* context = data_.Context();
  if (!context || !context->PrintData) return;
  if (!context->LoadHistory) context->LoadHistory = std::make_unique<TDataLoadHistory>();
  const std::vector<TFieldProps*> fields = TableFields();
  // Compares the field pointers and their order, not the fields' contents: adding, removing or
  // moving a field empties this context's history, while renaming one in place does not.
  if (fields != historyFields_) context->LoadHistory->Clear();
  historyFields_ = fields;
  if (context->PrintData->Count() <= kMaxHistoryRecords)
    context->LoadHistory->Add(*context->PrintData);
  UpdateCommandStates();
}

void TPrintDataImportOptions::RestoreFromLoadHistory() {
  TImportContext* context = data_.Context();
  if (!context || !context->LoadHistory || context->LoadHistory->Items.empty()) return;
  const auto& items = context->LoadHistory->Items;
  QStringList texts;
  // Lists the entries from the last stored to the first, with the load time, the number of records
  // and how many are marked for printing.
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    int marked = 0;
    for (const auto& record : (*it)->Records.Items)
      if (record->SelectedForPrint) ++marked;
    texts << QLocale().toString((*it)->LoadTime, QLocale::ShortFormat) + QStringLiteral(", ") +
                 FormatLangConst(
                     QStringLiteral("cMsg630"),
                     {QString::number((*it)->Records.Count()), QString::number(marked)});
  }
  int chosen = -1;
  if (ShowSelectQuestion(QString(), LangConst("cMsg629"), texts, chosen, dbYesCancel, 0, 0,
                         dtNoIcon) != mrOk ||
      chosen < 0 || chosen >= static_cast<int>(items.size()))
    return;
  // Turns the list position back into a history index: with 3 entries, choice 0 is items[2] and
  // choice 2 is items[0].
  const TDataLoadHistoryRecord& entry = *items[items.size() - 1 - static_cast<size_t>(chosen)];
  if (!context->PrintData) context->PrintData = std::make_unique<TDataRecords>();
  context->PrintData->Assign(entry.Records);
  // The restored records count as an unsaved change. The table is rebuilt before the refresh, so
  // that statistics and preview follow rows that match the new records.
  data_.SetModified();
  data_.ReloadTable(true);
  data_.RefreshAfterPrintDataChange();
}

}  // namespace kp
