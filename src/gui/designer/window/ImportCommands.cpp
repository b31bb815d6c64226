/*
 * Connects a label's import settings with the print data and the print-data table of the designer
 * window. Both editing and importing work on a separate copy first: the editor changes a working
 * copy that replaces the label's content at the end, and the import loads into a context of its
 * own that is merged into the current one when there is something to take. The Import action runs
 * the editor first when the label has no source yet. As editing replaces the label's content, the
 * current label and its settings are fetched again afterwards. Two free functions exchange import
 * settings with label files.
 */
#include "gui/designer/window/ImportCommands.h"

#include "gui/designer/fieldtree/FormulaInsertion.h"
#include "gui/designer/printing/DesignerPrinting.h"
#include "gui/designer/window/DesignerWindow.h"

#include "designer/DesignerTemplateList.h"
#include "designer/LabelDocument.h"
#include "foundation/LangConst.h"
#include "foundation/Result.h"
#include "foundation/UserInteraction.h"
#include "gui/datawindows/KestrelpadGrid.h"
#include "gui/importsettings/ImportSettingsContext.h"
#include "gui/importsettings/ImportSettingsWindow.h"
#include "gui/shell/DialogParent.h"
#include "model/data/AllTablesMain.h"
#include "model/data/DataRecords.h"
#include "model/settings/FolderMacros.h"
#include "model/ModelContext.h"
#include "model/users/AccessRights.h"
#include "model/users/User.h"
#include "printdata/AllImportSettingsTypesMain.h"
#include "printdata/ImportContext.h"
#include "printdata/ImportData.h"
#include "printdata/PrintDataMerge.h"
#include "printdata/TemplateImportSettings.h"
#include "render/VisualLabel.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QToolBar>

namespace kp {

namespace {

QString LabelFileFilter() {
  return QStringLiteral("Labels|*.ktpl|") + LangConst("cMsg291") + QStringLiteral("|*.*");
}

// A label file the user picks: through the catalogue when the program has one, else the open
// dialog. Empty when cancelled.
QString PickLabelFile(QWidget* parent) {
  // An installed catalogue has the last word: its empty answer counts as cancelled and does not
  // lead on to the open dialog.
  if (const auto& select = ImportSettingsContext().SelectCatalogFiles) {
    const QStringList chosen = select(false, QString(), false, parent);
    return chosen.isEmpty() ? QString() : chosen.first();
  }
  QString chosen;
  if (!UserInteraction().SelectFileToOpen(QString(), QString(), LabelFileFilter(),
                                          HandleOfWindow(parent), chosen))
    return {};
  return chosen;
}

}  // namespace

bool CopyImportSettingsFromLabelFile(TImportSettings& settings, QWidget* parent) {
  const QString location = PickLabelFile(parent);
  if (location.isEmpty()) return false;
  TVisualLabel label;
  const QString error = label.LoadFromLocation(location);
  const TImportSettings* from = ImportSettingsOf(label);
  // A label that loads but has no import settings ends here without a message. From here on the
  // settings are read through a pointer into the local label, so they are copied before it goes
  // out of scope.
  if (!error.isEmpty() || !from) {
    if (!error.isEmpty()) ShowQuestion(QString(), error, QString(), dbYes, 0, 0, dtError);
    return false;
  }
  // The owner belongs to the place where the settings live, not to their content, so it is put
  // back whatever Assign does to it.
  void* owner = settings.Owner;
  settings.Assign(*from);
  settings.Owner = owner;
  return true;
}

void SaveImportSettingsToLabelFile(const TImportSettings& settings, QWidget* parent) {
  const TUser* user = CurrentUser();
  // Checked before the file is picked, so a user without the role is not asked for a file that
  // could not be saved.
  if (!user || !user->HasRole(urAllRights)) {
    TResult result;
    ReportInsufficientRights(false, result);
    return;
  }
  const QString location = PickLabelFile(parent);
  if (location.isEmpty()) return;
  // The file is loaded whole and only its import settings are exchanged, so the rest of what is
  // saved comes from that file and not from the label open in the designer. A load error skips the
  // saving and is shown at the end.
  TVisualLabel label;
  QString error = label.LoadFromLocation(location);
  if (error.isEmpty()) {
    if (TImportSettings* target = ImportSettingsOf(label)) {
      target->Assign(settings);
      // The copied settings now live in this label, so they point to it before it is saved.
      target->Owner = &label;
      error = label.SaveToLocation(location);
    }
  }
  if (!error.isEmpty()) ShowQuestion(QString(), error, QString(), dbYes, 0, 0, dtError);
}

TDesignerImportCommands::TDesignerImportCommands(IDesignerWindow& window)
    : QObject(window.Widget()), window_(window) {
  setObjectName(QStringLiteral("DesignerImportCommands"));
  QWidget* widget = window.Widget();
  actImportData = new QAction(QStringLiteral("Import"), widget);
  actImportData->setObjectName(QStringLiteral("actImportData"));
  actImportData->setToolTip(QStringLiteral("Import data (Ctrl+L)"));
  actImportData->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
  actImportData->setShortcutContext(Qt::WindowShortcut);
  widget->addAction(actImportData);
  connect(actImportData, &QAction::triggered, this, [this] {
    const TVisualLabel* label = window_.CurrentLabel();
    if (!label) return;
    const TImportSettings* settings = ImportSettingsOf(*label);
    // The second argument suppresses the editor's own question whether to import now, because the
    // import follows below anyway.
    if (!settings || !settings->HasImportSources(true)) EditImportSettings(false, true, false);
    // Fetched again: the editor may have replaced the label's content, and the earlier pointers
    // must not be used after that. If the user cancelled, there is still no source and nothing is
    // imported.
    label = window_.CurrentLabel();
    settings = label ? ImportSettingsOf(*label) : nullptr;
    if (settings && settings->HasImportSources(true)) ImportPrintData();
  });
  actImportSettings = new QAction(QStringLiteral("Import settings"), widget);
  actImportSettings->setObjectName(QStringLiteral("actImportSettings"));
  actImportSettings->setToolTip(QStringLiteral("Import settings"));
  widget->addAction(actImportSettings);
  connect(actImportSettings, &QAction::triggered, this,
          [this] { EditImportSettings(false, false, false); });

  // The import commands lead the bar above the print-data table.
  TKestrelpadGrid* grid = window.PrintDataGrid();
  // The bar belongs two levels above the grid, at the top of that panel's box layout. With another
  // structure the bar is left out, while the actions still work through the window.
  QWidget* panel = grid && grid->parentWidget() ? grid->parentWidget()->parentWidget() : nullptr;
  if (auto* column = panel ? qobject_cast<QBoxLayout*>(panel->layout()) : nullptr) {
    auto* bar = panel->findChild<QToolBar*>(QStringLiteral("tbPrintOnEnter"));
    if (!bar) {
      bar = new QToolBar(panel);
      bar->setObjectName(QStringLiteral("tbPrintOnEnter"));
      column->insertWidget(0, bar);
    }
    // Inserting before the first action keeps the order Import, Import settings, separator, then
    // what was there. On an empty bar first is null, which makes insertAction append, and no
    // separator is needed.
    QAction* first = bar->actions().isEmpty() ? nullptr : bar->actions().first();
    bar->insertAction(first, actImportData);
    bar->insertAction(first, actImportSettings);
    if (first) bar->insertSeparator(first);
  }
  if (TDesignerPrinting* printing = TDesignerPrinting::Of(window))
    printing->OnImportPrintData = [this] { ImportPrintData(); };
}

// Loads into a separate context and touches the current print data only once the result is known
// to be usable. Without a label, a current import context or import settings it does nothing.
void TDesignerImportCommands::ImportPrintData() {
  TVisualLabel* label = window_.CurrentLabel();
  TImportContext* current = window_.CurrentImportContext();
  TImportSettings* labelSettings = label ? ImportSettingsOf(*label) : nullptr;
  if (!label || !current || !labelSettings) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  window_.ActivatePrintDataActions();
  ClearProgressCancel();
  // Reset before the settings are copied into load, so that the copy is taken from a label without
  // an earlier choice.
  labelSettings->ImportSettingsIndexSelectedByUser = -1;
  TImportContext load;
  load.ImportSettings = std::make_unique<TImportSettings>();
  CopyLabelImportSettings(*label, *load.ImportSettings);
  QString error;
  if (load.ImportSettings->HasImportSources(false)) {
    error = ImportData(load, HandleOfWindow(window_.Widget()), true);
    const bool loaded = load.PrintData && load.PrintData->Count() > 0;
    // A cancelled import keeps what it had read: stopped after 40 records, the 40 are merged and
    // the cancel message follows; stopped at 0 records, the current data stays. With another error
    // nothing is merged.
    if (error.isEmpty() || (error == kOperationCanceledByUser && loaded)) {
      if (!current->ImportSettings) current->ImportSettings = std::make_unique<TImportSettings>();
      current->ImportSettings->Assign(*load.ImportSettings);
      if (!current->PrintData) current->PrintData = std::make_unique<TDataRecords>();
      const TImportPrintDataSettings* rules = load.ImportSettings->PrintDataSettings.get();
      // Without print-data settings the old records are cleared, just as with ralpdClearAndAdd.
      // This has to come before the merge, or the new records would go too.
      if (!rules || rules->PrintDataMergeRules == ralpdClearAndAdd) current->PrintData->Clear();
      // The label takes over the loaded fields first, so that the list fetched next, which sets
      // the table's columns, already includes them.
      labelSettings->AssignDataFieldsLoadedFromSource(*load.ImportSettings);
      std::vector<TFieldProps*> fields = labelSettings->GetAllFields(-1, nullptr, false);
      SetPrintDataTableFields(&fields);
      MergePrintData(load, *current);
      current->PrintDataChanged = true;
      RefreshPrintDataTable();
      // The label counts as changed only if the call reports that it stored something; a plain
      // import does not mark it.
      if (labelSettings->SaveLoadPathAndSheetNumberIfNeeded(*load.ImportSettings, -1))
        label->SimulateChange(TLabelChangeTypes(lctVisual));
      // Called while the wait cursor is still set and before the window is refreshed.
      if (OnPrintDataImported) OnPrintDataImported();
    }
  }
  window_.RefreshAfterChange();
  window_.UpdateDynamicDataNotice();
  // The progress form and the wait cursor go before the messages below, which wait for the user.
  Progress::CloseForm();
  QApplication::restoreOverrideCursor();
  if (error == kOperationCanceledByUser)
    ShowQuestion(QString(), LangConst("cMsg257"), QString(), dbYes, 0, 0, dtInfo);
  else if (!error.isEmpty())
    ShowQuestion(QString(), error, QString(), dbYes, 0, 0, dtError);
}

// Rebuilds the grid from the current print data. The columns come from the program-wide print-data
// table if there is one, else from the records' own fields.
void TDesignerImportCommands::RefreshPrintDataTable() {
  TImportContext* context = window_.CurrentImportContext();
  TKestrelpadGrid* grid = window_.PrintDataGrid();
  if (!context || !grid || !context->PrintData) return;
  const TAllTablesMain* tables = AllTablesMain();
  std::vector<TFieldProps*> fields = tables && tables->DataToPrint
                                         ? tables->DataToPrint->TableFields
                                         : context->PrintData->GetAllFields();
  grid->CreatePrintDataTable(context->PrintData.get(), fields, false, false);
}

void TDesignerImportCommands::OfferDataSource() {
  if (!window_.CurrentLabel()) return;
  if (ShowQuestion(QString(), LangConst("cMsg565"), QString(), dbYesNo, 60, 0, dtAuto) == mrOk)
    EditImportSettings(true, true, false);
}

// Collects all changes in a working copy. Cancelling any of the questions on the way returns
// before the label is touched. A label without a source first goes through the choice of how to
// add one; a label with sources goes straight to the settings window.
void TDesignerImportCommands::EditImportSettings(bool NoMissingSourceMessage, bool NoImportQuestion,
                                                 bool GoToBatchPrintingTab) {
  TVisualLabel* label = window_.CurrentLabel();
  const TImportSettings* labelSettings = label ? ImportSettingsOf(*label) : nullptr;
  if (!label || !labelSettings) return;
  TResult rights;
  // A copy owned by the label, so that the label keeps its settings until the result is accepted.
  TImportSettings working(label);
  working.Assign(*labelSettings);
  bool isNew = false;
  bool copied = false;
  if (!labelSettings->HasImportSources(true)) {
    if (!NoMissingSourceMessage)
      ShowQuestion(QString(), LangConst("cMsg554"), QString(), dbYes, 0, 0, dtAuto);
    if (!window_.CanDesign()) return ReportInsufficientRights(false, rights);
    const int how = AskHowToAddImportSettings();
    const TDesignerTemplateList& open = window_.Document().Labels();
    switch (how) {
      case 0: {
        auto source = std::make_unique<TImportDataSource>(&working);
        if (const TAllImportSettingsTypes* kinds = AllImportSettingsTypesMain()) {
          source->SetImportSettingsType(kinds->edtOffice);
          source->Name = kinds->edtOffice->Caption;
        }
        working.Items.push_back(std::move(source));
        break;
      }
      case 1: {
        QStringList names;
        for (int i = 0; i < open.Count(); ++i) names.append(open.Templates[i]->GetName());
        int chosen = -1;
        // The names stand in the order of the open labels, so chosen is also the index into them.
        // Picking the current label asks again: with index 1 current, 1 repeats the question and 2
        // leaves the loop. Cancel or an index out of range gives up.
        for (;;) {
          if (ShowSelectQuestion(QString(), LangConst("cMsg557"), names, chosen, dbYesCancel, 0, 0,
                                 dtNoIcon) != mrOk ||
              chosen < 0 || chosen >= open.Count())
            return;
          if (chosen != open.CurrentIndex) break;
        }
        if (const TImportSettings* other = ImportSettingsOf(*open.Templates[chosen]))
          working.Assign(*other);
        copied = true;
        break;
      }
      case 2:
      case 3: {
        // A label file, or a shared import settings file to link to.
        const bool shared = how == 3;
        QString chosen;
        if (!UserInteraction().SelectFileToOpen(
                QString(), QString(),
                shared ? QStringLiteral("Import settings|*.json|") + LangConst("cMsg291") + QStringLiteral("|*.*")
                       : LabelFileFilter(),
                HandleOfWindow(window_.Widget()), chosen))
          return;
        if (shared) {
          // Only the link is stored, with folder macros in place of the full path. The linked
          // content is fetched below.
          working.LinkedImportSettingsLocation = CollapseFolderMacros(chosen);
        } else {
          TVisualLabel other;
          if (!other.LoadFromLocation(chosen).isEmpty()) return;
          if (const TImportSettings* otherSettings = ImportSettingsOf(other)) working.Assign(*otherSettings);
        }
        copied = true;
        break;
      }
      default:
        return;
    }
    // Assign has copied settings from another label in some of the cases, so the owner is set
    // again for all of them.
    working.Owner = label;
    isNew = true;
  } else if (!window_.CanDesign()) {
    return ReportInsufficientRights(false, rights);
  }
  // Runs for labels that already had sources as well, so an existing link is also resolved before
  // the window opens.
  LoadLinkedImportSettings(working);

  TResult result;
  // The window is skipped only for copied settings on the way to an import: isNew, copied and
  // NoImportQuestion all true. An empty new source still opens it, since the user has yet to fill
  // it in.
  const bool showWindow = !(isNew && copied && NoImportQuestion);
  if (showWindow) {
    QString location;
    result = TfrmImportSettings::Execute(&working, location, window_.Widget(), label->DynamicData(),
                                         GoToBatchPrintingTab);
  }
  if (result.IsOk()) {
    // The label takes the settings as one undo step.
    TVisualLabel content;
    content.Assign(label);
    // The settings go into a full copy of the label, with that copy as owner, because the document
    // takes a whole label as replacement.
    if (TImportSettings* target = ImportSettingsOf(content)) {
      target->Assign(working);
      target->Owner = &content;
    }
    window_.Document().ReplaceCurrentLabelContent(content);
    // Fetched again, as the label's content has just been replaced.
    const TVisualLabel* now = window_.CurrentLabel();
    const TImportSettings* settings = now ? ImportSettingsOf(*now) : nullptr;
    // The columns are rebuilt only for new settings or when the window reports changed fields;
    // other edits leave the table alone.
    if (isNew || result.Val.toString() == QLatin1String("AreDataFieldsChanged")) {
      std::vector<TFieldProps*> fields =
          settings ? settings->GetAllFields(-1, nullptr, false) : std::vector<TFieldProps*>();
      SetPrintDataTableFields(&fields);
      RefreshPrintDataTable();
    }
    if (showWindow && !NoImportQuestion && settings && settings->HasImportSources(true) &&
        ShowQuestion(QString(), LangConst("cMsg600"), QString(), dbYesNo, 0, 0, dtAuto) == mrOk)
      ImportPrintData();
  }
  // Reached after a cancelled settings window too; the early returns above skip it.
  window_.ActivatePrintDataActions();
  window_.RefreshAfterChange();
}

}  // namespace kp
