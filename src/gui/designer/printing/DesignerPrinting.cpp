/*
 * Carries out the designer's print, preview and print menu commands and keeps the printer
 * resolution box. A print run drops an open cell edit, settles which labels to print, and for each
 * one shows it, imports if asked to, copies the records and runs the print operation, whose
 * callback clears the print marks. The print options live in the user settings, and the menu's
 * check marks are set from there. The resolution box is filled from the last used printer after a
 * short delay, unless the user has set a value by hand, and its value goes to the current label.
 */
#include "gui/designer/printing/DesignerPrinting.h"

#include "designer/LabelDocument.h"
#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "foundation/ProgramCriticalSection.h"
#include "foundation/Result.h"
#include "foundation/UserInteraction.h"
#include "gui/datawindows/KestrelpadGrid.h"
#include "gui/designer/surface/LabelDesigner.h"
#include "gui/designer/window/DesignerWindow.h"
#include "gui/printing/dialog/frmPreview.h"
#include "gui/printing/windows/frmPrintOptionsWindow.h"
#include "gui/shell/DialogParent.h"
#include "model/ModelContext.h"
#include "model/data/DataRecords.h"
#include "model/settings/UserSettings.h"
#include "print/job/PrintHelper.h"
#include "print/job/TemplateCache.h"
#include "print/settings/PrintSettings.h"
#include "printdata/ImportContext.h"
#include "printdata/TemplateImportSettings.h"
#include "render/VisualDesign.h"
#include "render/VisualLabel.h"
#include "template/Design.h"
#include "template/PrintDataEntrySettings.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <memory>

namespace kp {

namespace {

constexpr int kCheckedImageIndex = 57;
constexpr int kUncheckedImageIndex = 58;
// Exactly 100 marked records still copy without a progress window; 101 show it.
constexpr int kProgressShownAbove = 100;
constexpr int kManualDpiDash = 1234;  // what the box's "-" stands for
// Both limits are themselves accepted: 50 and 999999 pass, 49 does not.
constexpr int kMinDpi = 50;
constexpr int kMaxDpi = 999999;
constexpr const char* kImageIndexProperty = "ImageIndex";

// The options are off without user settings.
bool Option(bool TUserSettings::*option) {
  const TUserSettings* user = CurrentUserSettings();
  return user && user->*option;
}

// The records of the current print data in the order the table shows them: its sort order,
// only the rows the filter shows, only the selected rows when more than one is selected.
std::vector<TDataRec*> RecordsInGridOrder(TKestrelpadGrid& grid, TDataRecords& data) {
  std::vector<TDataRec*> records;
  // A table bound to another record list has no order to offer for this one, so the records come
  // in list order, with neither filter nor selection applied.
  if (grid.DataModel()->Records() != &data) {
    for (const auto& record : data.Items) records.push_back(record.get());
    return records;
  }
  return grid.RecordsInGridOrder();
}

}  // namespace

TDesignerPrinting::TDesignerPrinting(IDesignerWindow& window)
    : QObject(window.Widget()), window_(window) {
  // Of() looks for this name among the window's direct children, so the two names have to stay the
  // same.
  setObjectName(QStringLiteral("DesignerPrinting"));
  timerSetPrinterDPI = new QTimer(this);
  timerSetPrinterDPI->setSingleShot(true);
  // Each new request restarts the 300 ms, so switching quickly through several tabs reads the
  // printer's resolution once, for the last label.
  timerSetPrinterDPI->setInterval(300);
  connect(timerSetPrinterDPI, &QTimer::timeout, this, [this] {
    timerSetPrinterDPI->stop();
    ApplyPrinterDPI(true);
  });
  BuildCommands();
  BuildPrinterDpiBox();
  WatchPrintDataGrid();
  connect(window_.LabelTabs(), &QTabBar::currentChanged, this, [this] {
    UpdatePrintCommandStates();
    ScheduleApplyPrinterDPI();
  });
  UpdatePrintCommandStates();
  ScheduleApplyPrinterDPI();
}

// Null when the window has no such child.
TDesignerPrinting* TDesignerPrinting::Of(const IDesignerWindow& window) {
  return window.Widget()->findChild<TDesignerPrinting*>(QStringLiteral("DesignerPrinting"),
                                                        Qt::FindDirectChildrenOnly);
}

QAction* TDesignerPrinting::NewOption(const QString& name, const QString& caption) {
  auto* action = new QAction(caption, window_.Widget());
  action->setObjectName(name);
  action->setCheckable(true);
  window_.Widget()->addAction(action);
  return action;
}

void TDesignerPrinting::BuildCommands() {
  window_.SetActionHandler(QStringLiteral("actPrint"), [this] { PrintLabels(false); });
  window_.SetActionHandler(QStringLiteral("actPreview"), [this] { PrintLabels(true); });
  window_.SetActionHandler(QStringLiteral("actPrintMenu"), [this] { ExecutePrintMenu(); });
  if (QAction* menu = window_.Action(QStringLiteral("actPrintMenu")))
    menu->setToolTip(QStringLiteral("Print options and actions (all labels)"));

  actPrintAllOpenLabels = NewOption(QStringLiteral("actPrintAllOpenLabels"), LangConst("cMsg699"));
  actClearMarksForPrintingAfterPrinting =
      NewOption(QStringLiteral("actClearMarksForPrintingAfterPrinting"),
                QStringLiteral("Clear print marks after printing"));
  actGroupByLabelTemplate =
      NewOption(QStringLiteral("actGroupByLabelTemplate"), QStringLiteral("Group by label"));
  // triggered does not come from setChecked, so UpdatePrintOptionImages can set the check marks
  // without flipping the options again.
  connect(actPrintAllOpenLabels, &QAction::triggered, this,
          [this] { ToggleOption(&TUserSettings::PrintAllOpenLabels); });
  connect(actClearMarksForPrintingAfterPrinting, &QAction::triggered, this,
          [this] { ToggleOption(&TUserSettings::ClearMarksForPrintingAfterPrinting); });
  connect(actGroupByLabelTemplate, &QAction::triggered, this,
          [this] { ToggleOption(&TUserSettings::GroupByLabelTemplate); });

  actPrintExtPdf = new QAction(QStringLiteral("Print external PDF file..."), window_.Widget());
  actPrintExtPdf->setObjectName(QStringLiteral("actPrintExtPdf"));
  window_.Widget()->addAction(actPrintExtPdf);
  connect(actPrintExtPdf, &QAction::triggered, this, [this] { PrintExternalPdfFile(); });
  actPrintPrintJob = new QAction(QStringLiteral("Print Kestrelpad print job..."), window_.Widget());
  actPrintPrintJob->setObjectName(QStringLiteral("actPrintPrintJob"));
  window_.Widget()->addAction(actPrintPrintJob);
  connect(actPrintPrintJob, &QAction::triggered, this, [this] { PrintPrintJob(); });

  pmenuPrintMenu = new QMenu(window_.Widget());
  pmenuPrintMenu->setObjectName(QStringLiteral("pmenuPrintMenu"));
  pmenuPrintMenu->addAction(actPrintAllOpenLabels);
  pmenuPrintMenu->addAction(actClearMarksForPrintingAfterPrinting);
  pmenuPrintMenu->addAction(actGroupByLabelTemplate);
  pmenuPrintMenu->addSeparator();
  if (QAction* import = window_.Action(QStringLiteral("actImportDataBeforePrinting"))) {
    pmenuPrintMenu->addAction(import);
    pmenuPrintMenu->addSeparator();
  }
  pmenuPrintMenu->addAction(actPrintExtPdf);
  connect(pmenuPrintMenu, &QMenu::aboutToShow, this,
          [this] { window_.ActivatePrintDataActions(); });
  // The arrow of the print options button drops the menu; the button opens the window.
  if (QAction* menu = window_.Action(QStringLiteral("actPrintMenu"))) {
    // The menu hangs on the action itself, and the tool button showing the action needs its own
    // popup mode to split into button and arrow.
    menu->setMenu(pmenuPrintMenu);
    if (auto* button = qobject_cast<QToolButton*>(window_.LabelToolBar()->widgetForAction(menu)))
      button->setPopupMode(QToolButton::MenuButtonPopup);
  }
  UpdatePrintOptionImages();
}

// The click has already flipped the action's own check mark, but the user setting decides: the
// mark is set from it afterwards. Without user settings it goes back to off.
void TDesignerPrinting::ToggleOption(bool TUserSettings::*option) {
  if (TUserSettings* user = CurrentUserSettings()) user->*option = !(user->*option);
  UpdatePrintOptionImages();
}

void TDesignerPrinting::UpdatePrintOptionImages() {
  const std::pair<QAction*, bool> options[] = {
      {actGroupByLabelTemplate, Option(&TUserSettings::GroupByLabelTemplate)},
      {actPrintAllOpenLabels, Option(&TUserSettings::PrintAllOpenLabels)},
      {actClearMarksForPrintingAfterPrinting,
       Option(&TUserSettings::ClearMarksForPrintingAfterPrinting)}};
  for (const auto& [action, checked] : options) {
    action->setChecked(checked);
    action->setProperty(kImageIndexProperty, checked ? kCheckedImageIndex : kUncheckedImageIndex);
  }
}

// Only these two need a label; printing a PDF file or a print job works without one.
void TDesignerPrinting::UpdatePrintCommandStates() {
  const bool hasLabel = window_.CurrentLabel() != nullptr;
  for (const char* name : {"actPrint", "actPreview"})
    if (QAction* action = window_.Action(QString::fromLatin1(name))) action->setEnabled(hasLabel);
}

void TDesignerPrinting::BuildPrinterDpiBox() {
  cboxPrinterDPI = new QComboBox(window_.Widget());
  cboxPrinterDPI->setObjectName(QStringLiteral("cboxPrinterDPI"));
  cboxPrinterDPI->setEditable(true);
  cboxPrinterDPI->addItems({QStringLiteral("203"), QStringLiteral("300"), QStringLiteral("600"),
                            QStringLiteral("1200"), QStringLiteral("2400")});
  cboxPrinterDPI->setCurrentIndex(0);
  cboxPrinterDPI->setToolTip(QStringLiteral("Printer resolution (DPI)"));
  cboxPrinterDPI->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  cboxPrinterDPI->setMinimumContentsLength(7);
  // Beside the zoom tool bar, when the window has one.
  auto* zoom = window_.Widget()->findChild<QWidget*>(QStringLiteral("panZoomToolbar"));
  // The box is created as a child of the widget whose layout takes it: the zoom bar if it has a
  // layout, otherwise the window, with the label tool bar taking it in.
  auto* box = new QWidget(zoom && zoom->layout() ? zoom : window_.Widget());
  box->setObjectName(QStringLiteral("panPrinterDPI"));
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(4, 0, 4, 0);
  layout->addWidget(new QLabel(QStringLiteral("Printer DPI:"), box));
  layout->addWidget(cboxPrinterDPI);
  if (zoom && zoom->layout()) {
    if (auto* row = qobject_cast<QBoxLayout*>(zoom->layout()))
      row->addWidget(box, 0, Qt::AlignRight);
    else
      zoom->layout()->addWidget(box);
  } else {
    window_.LabelToolBar()->addWidget(box);
  }
  // A value picked or typed here counts as set by hand. Until a PrintLabels run reaches its end,
  // the timer then applies the box's text and does not replace it with the printer's resolution.
  const auto chosen = [this] {
    DPIIsSetManual = true;
    ApplyPrinterDPI(false);
  };
  connect(cboxPrinterDPI, &QComboBox::activated, this, chosen);
  connect(cboxPrinterDPI->lineEdit(), &QLineEdit::editingFinished, this, chosen);
}

// Sets up two ways to print on Enter: the end of a cell edit, caught from the delegates below, and
// the key on a check box cell, which opens no editor and is caught in eventFilter.
void TDesignerPrinting::WatchPrintDataGrid() {
  btnPrintOnEnter = new QAction(QStringLiteral("Print on Enter"), window_.Widget());
  btnPrintOnEnter->setObjectName(QStringLiteral("btnPrintOnEnter"));
  btnPrintOnEnter->setCheckable(true);
  btnPrintOnEnter->setToolTip(QStringLiteral("Print when pressing [Enter]"));
  window_.Widget()->addAction(btnPrintOnEnter);
  TKestrelpadGrid* grid = window_.PrintDataGrid();
  // Above the table, in the print-data panel.
  QWidget* panel = grid->parentWidget() ? grid->parentWidget()->parentWidget() : nullptr;
  if (auto* column = panel ? qobject_cast<QBoxLayout*>(panel->layout()) : nullptr) {
    auto* bar = new QToolBar(panel);
    bar->setObjectName(QStringLiteral("tbPrintOnEnter"));
    bar->setIconSize(QSize(16, 16));
    bar->addAction(btnPrintOnEnter);
    column->insertWidget(0, bar);
  }
  grid->installEventFilter(this);
  for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(grid),
                                  static_cast<QAbstractItemView*>(grid->FrozenView())}) {
    if (!view || !view->itemDelegate()) continue;
    connect(view->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
              // An edit ended by reverting must not print. CancelPrintDataEdit closes editors with
              // this very hint, so without the check PrintLabels would set off another print run.
              // Any other hint counts as a finished entry.
              if (!btnPrintOnEnter->isChecked() || hint == QAbstractItemDelegate::RevertModelCache)
                return;
              // After the grid has stored the value.
              QTimer::singleShot(0, this, [this] { PrintLabels(false); });
            });
  }
}

bool TDesignerPrinting::eventFilter(QObject* watched, QEvent* event) {
  TKestrelpadGrid* grid = window_.PrintDataGrid();
  if (watched == grid && event->type() == QEvent::KeyPress && btnPrintOnEnter->isChecked()) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const QModelIndex index = grid->currentIndex();
    // While an editor is open the key belongs to it, and the closeEditor connection does the
    // printing. Cells that cannot be checked pass the key on to the grid.
    if (enter && !grid->IsEditing() && index.isValid() &&
        (index.flags() & Qt::ItemIsUserCheckable)) {
      const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
      // The new state is stored first, so that the records copied for printing already have it. A
      // partly checked cell counts as unchecked and becomes checked.
      grid->model()->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
      PrintLabels(false);
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

// Drops what is typed but not yet stored, so the model keeps its old value. closeEditor is a
// protected slot of the view, which is why it is invoked by name. The frozen view can hold an
// editor of its own and gets the same treatment.
void TDesignerPrinting::CancelPrintDataEdit() {
  TKestrelpadGrid* grid = window_.PrintDataGrid();
  for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(grid),
                                  static_cast<QAbstractItemView*>(grid->FrozenView())}) {
    if (!view) continue;
    if (QWidget* editor = view->indexWidget(view->currentIndex()))
      QMetaObject::invokeMethod(
          view, "closeEditor", Q_ARG(QWidget*, editor),
          Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::RevertModelCache));
  }
}

void TDesignerPrinting::PrintLabels(bool ShowSettingsBeforePrint) {
  if (!window_.CurrentLabel()) return;
  // Comes before any records are copied, so that a half-typed value cannot get into the print.
  CancelPrintDataEdit();
  TUserSettings* user = CurrentUserSettings();
  if (!user) return;
  bool printAll = user->PrintAllOpenLabels;
  // The choice starts at the first entry. Answer 0 prints all open labels, answer 1 only the
  // current one while the option stays on, and answer 2 turns the option off and prints nothing.
  if (printAll) {
    int selected = 0;
    const QStringList items = {LangConst("cMsg699"), LangConst("cMsg700"), LangConst("cMsg701")};
    if (ShowSelectQuestion(QString(), LangConst("cMsg702") + u':', items, selected, dbYesCancel, 0,
                           0, dtNoIcon, {}, {}, HandleOfWindow(window_.Widget())) != mrOk)
      return;
    if (selected == 2) {
      user->PrintAllOpenLabels = false;
      UpdatePrintOptionImages();
      return;
    }
    printAll = selected == 0;
  }

  const TLabelDocument& document = window_.Document();
  // Printing all labels switches tabs, so the starting tab is kept to go back to.
  const int remembered = document.CurrentIndex();
  std::vector<int> indexes;
  if (printAll)
    for (int i = 0; i < document.Count(); ++i) indexes.push_back(i);
  else
    indexes.push_back(remembered);

  TPrintResult result;
  for (std::size_t n = 0; n < indexes.size(); ++n) {
    // The import, the record copy and the callback all work on the window's current label and
    // print data, so the label has to be shown before them.
    if (document.CurrentIndex() != indexes[n]) window_.ShowLabel(indexes[n]);
    TVisualLabel* label = window_.CurrentLabel();
    if (!label) break;
    const TImportSettings* labelImport = ImportSettingsOf(*label);
    // With separate print data for each template, each label's own setting decides. With shared
    // data the user setting decides, and only for the first label: three open labels then import
    // once, not three times.
    const bool import = user->UseDifferentPrintDataForEachTemplate
                            ? labelImport && labelImport->ImportDataBeforePrinting
                            : user->ImportDataBeforePrinting && n == 0;
    // The import has to run before the records are collected, or the copies would hold the old
    // data.
    if (import && OnImportPrintData) OnImportPrintData();

    auto records = std::make_unique<TDataRecords>();
    QString error;
    GetRecordsToPrint(*records, error);
    // An interrupted copy ends the whole run as canceled. The partly filled list is dropped, and
    // labels printed in earlier rounds stay printed.
    if (!error.isEmpty()) {
      result.Clear();
      result.NonPrintJobError = kOperationCanceledByUser;
      break;
    }
    // The copied records move into the configuration, so the local pointer is empty from here on.
    const TPrintHelper::TPrintConfig config =
        TPrintHelper::TPrintConfig::Init()
            .WithPrintData(std::move(records))
            .WithShowSettingsBeforePrint(ShowSettingsBeforePrint)
            .WithVisualLabel(label)
            .WithShowModal(user->ClearMarksForPrintingAfterPrinting || printAll)
            .WithEmbeddedPrintDataUsage(label->EmbeddedPrintDataUsage())
            .WithImportDataUsage(label->ImportDataUsage())
            .WithDataEntryUsage(label->DataEntryUsage())
            .WithRepeatDataEntry(label->PrintDataEntrySettings().RepeatDataEntry())
            .WithPauseBeforePrintingEachRecord(user->PauseBeforePrintingEachRecord)
            .WithHostWindowHandle(HandleOfWindow(window_.Widget()))
            .WithOnAfterPrint([this](TDataRecords* printData, const TPrintJobResult& job) {
              DoAfterPrint(printData, job);
            });
    result = TPrintHelper::RunPrintOperation(config);
    // The first error or cancellation stops the labels that are still to come.
    if (!result.ErrS().isEmpty()) break;
  }

  const QString error = result.ErrS();
  // The starting tab comes back only after a run without error; otherwise the label at which the
  // run stopped stays in view. The range check also covers a start without a current tab.
  if (document.CurrentIndex() != remembered && error.isEmpty() && remembered >= 0 &&
      remembered < document.Count())
    window_.ShowLabel(remembered);
  if (!error.isEmpty()) {
    // A real error is shown with its text. A cancellation gets a message when printing directly or
    // for all labels; after a preview of a single label it passes silently, as the user has just
    // closed the dialog.
    if (error != kOperationCanceledByUser) {
      TResult shown = result.GetTResult();
      shown.ErrMsgType = dtError;
      ShowResultQuestion(QString(), shown, {}, dbYes, 0, 0, {}, {},
                         HandleOfWindow(window_.Widget()));
    } else if (!ShowSettingsBeforePrint || printAll) {
      ShowQuestion(QString(), LangConst("cMsg257"), {}, dbYes, 0, 0, dtInfo, {}, {},
                   HandleOfWindow(window_.Widget()));
    }
  }
  // A value set by hand ends with the run, and the box is filled again from the printer last used.
  DPIIsSetManual = false;
  ScheduleApplyPrinterDPI();
  window_.UpdateLabelKindLayout();
}

// Fills Records with copies, never with the records of the print data themselves. An empty list
// without an error text means there was nothing to take: no print data, no matching mark or no
// focused record row.
void TDesignerPrinting::GetRecordsToPrint(TDataRecords& Records, QString& ErrorText) {
  ErrorText.clear();
  TImportContext* context = window_.CurrentImportContext();
  TDataRecords* data = context ? context->PrintData.get() : nullptr;
  if (!data || data->Count() == 0) return;
  TKestrelpadGrid& grid = *window_.PrintDataGrid();
  int marked = 0;
  for (const auto& record : data->Items)
    if (record->SelectedForPrint) ++marked;
  const TImportPrintDataSettings* merge =
      context->ImportSettings ? context->ImportSettings->PrintDataSettings.get() : nullptr;
  const bool merged = merge && merge->PrintDataMergeRules != ralpdClearAndAdd;

  // Marks decide as soon as one record is marked, several rows are selected or the import merges
  // into existing data. With several rows selected and none marked the result is therefore empty;
  // the focused record does not step in.
  if (marked > 0 || grid.IsMoreThanOneRowSelected() || merged) {
    const bool showProgress = marked > kProgressShownAbove;
    // A cancel request left from an earlier run would otherwise stop this one at its first record.
    ClearProgressCancel();
    if (showProgress) {
      Progress::Execute(QString(), LangConst("cMsg072"), true, -1, false, 0,
                        HandleOfWindow(window_.Widget()));
      // Positions count from 0, so 150 marked records give a range of 0 to 149.
      Progress::SetMaxMinPos(marked - 1, 0, true);
    }
    for (TDataRec* record : RecordsInGridOrder(grid, *data)) {
      // The marks were counted over all records, but the grid order leaves out rows hidden by the
      // filter: of 150 marked records with 40 visible, 40 are copied.
      if (!record->SelectedForPrint) continue;
      if (ProgressCancelRequested()) {
        // Leaving by break rather than return lets the progress window close below. The copies
        // made so far stay in Records, and PrintLabels drops them because of the error text.
        ErrorText = LangConst("cMsg257");
        break;
      }
      auto copy = std::make_unique<TDataRec>();
      copy->Assign(record);
      Records.Add(std::move(copy));
      if (showProgress) Progress::IncPos(1);
    }
    if (showProgress) Progress::CloseForm();
    return;
  }
  // With no marks, no multiple selection and no merging, the focused record is printed, although
  // it is not marked. Row 0 is the header and has no record.
  const int row = grid.FocusedCell().y();
  if (row < 1) return;
  // The display row is turned into the real row first, and the 1 taken off is the header: real row
  // 5 belongs to model row 4.
  if (TDataRec* record = grid.DataModel()->RecordOfRow(grid.GetRealRowFromDisplayRow(row) - 1)) {
    auto copy = std::make_unique<TDataRec>();
    copy->Assign(record);
    Records.Add(std::move(copy));
  }
}

// Runs as the callback of each print operation. PrintData holds the copies made for the job, so
// the originals are found again by their record index; one that is no longer there is passed over.
void TDesignerPrinting::DoAfterPrint(TDataRecords* PrintData,
                                     const TPrintJobResult& PrintJobResult) {
  if (Option(&TUserSettings::ClearMarksForPrintingAfterPrinting) && PrintJobResult.IsOK() &&
      PrintData) {
    TImportContext* context = window_.CurrentImportContext();
    if (TDataRecords* data = context ? context->PrintData.get() : nullptr) {
      for (const auto& printed : PrintData->Items)
        if (TDataRec* record = data->FindByRecordIndex(printed->RecordIndex))
          record->SelectedForPrint = false;
    }
    // The marks were changed in the records directly, past the model, so the table has to be told
    // to repaint.
    RefreshPrintDataTable();
  }
  window_.ActivatePrintDataActions();
}

// Repaints without resetting the model, so focus, selection and scroll position stay. The frozen
// columns are a separate view and need their own update.
void TDesignerPrinting::RefreshPrintDataTable() {
  TKestrelpadGrid* grid = window_.PrintDataGrid();
  grid->viewport()->update();
  if (grid->FrozenView()) grid->FrozenView()->viewport()->update();
  grid->horizontalHeader()->viewport()->update();
}

void TDesignerPrinting::ExecutePrintMenu() {
  const int answer =
      TfrmPrintOptionsWindow::Execute(window_.CurrentLabel(), window_.Widget()->window());
  window_.UpdateDynamicDataNotice();
  // Brought up to date before the chosen command runs, whatever the answer was.
  UpdatePrintOptionImages();
  if (answer == TfrmPrintOptionsWindow::mrPrintKestrelpadPrintJob)
    PrintPrintJob();
  else if (answer == TfrmPrintOptionsWindow::mrPrintExternalPdfFile)
    PrintExternalPdfFile();
}

void TDesignerPrinting::PrintExternalPdfFile() {
  QString file;
  if (!UserInteraction().SelectFileToOpen(QString(), QString(), QStringLiteral("PDF|*.pdf"),
                                          HandleOfWindow(window_.Widget()), file) ||
      file.isEmpty())
    return;
  // Neither a label nor records go in here, so this works with no label open; the print settings
  // are shown first.
  const TPrintResult result = TPrintHelper::RunPrintOperation(
      TPrintHelper::TPrintConfig::Init().WithExternalPdfFile(file).WithShowSettingsBeforePrint(
          true));
  // Closing the print dialog without printing is no error to report.
  const QString error = result.ErrS();
  if (!error.isEmpty() && error != kOperationCanceledByUser)
    ShowResultQuestion(QString(), result.GetTResult(), {}, dbYes, 0, 0, {}, {},
                       HandleOfWindow(window_.Widget()));
  RefreshPrintDataTable();
}

void TDesignerPrinting::PrintPrintJob() {
  QString file;
  if (!UserInteraction().SelectFileToOpen(QString(), QString(),
                                          LangConst("cMsg106") + QStringLiteral("|*.kpjb"),
                                          HandleOfWindow(window_.Widget()), file) ||
      file.isEmpty())
    return;
  // The chosen job opens in the preview window, and the returned text is empty when that worked.
  const QString error = TfrmPreview::OpenPrintJob(file, HandleOfWindow(window_.Widget()));
  if (!error.isEmpty())
    ShowQuestion(QString(), error, {}, dbYes, 0, 0, dtError, {}, {},
                 HandleOfWindow(window_.Widget()));
}

// While the start labels are opening, a request only stops the timer, so no label in that series
// has its printer looked up.
void TDesignerPrinting::ScheduleApplyPrinterDPI() {
  timerSetPrinterDPI->stop();
  if (!window_.IsOpeningStartLabels()) timerSetPrinterDPI->start();
}

// Works in two steps: the printer's resolution is put into the box if it is wanted, then the box's
// text is checked and handed to the label. Both ways in therefore pass the same check.
void TDesignerPrinting::ApplyPrinterDPI(bool FromPrinter) {
  TVisualLabel* label = window_.CurrentLabel();
  if (!label) return;
  if (FromPrinter && !DPIIsSetManual) {
    try {
      TTemplateCache* cache = TemplateCache();
      const TVisualDesign* design = label->GetDesign();
      if (cache && design && design->Source) {
        TPrintSettings settings(label);
        {
          // The lock covers the cache lookups and the taking over of the settings into the local
          // object; the rest works on that object without it.
          const TProgramLock lock(ProgramCriticalSection());
          const QString location = label->Location();
          TCachedTemplate* cached = cache->FindCachedTemplate(location);
          // A template not yet in the cache is loaded and then looked up again. If that fails too,
          // the settings stay as they were made from the label.
          if (!cached && cache->GetTemplate(location, label))
            cached = cache->FindCachedTemplate(location);
          if (cached) {
            const QString designName = design->Source->Name();
            const QString printer = cached->GetLastUsedPrinterName(designName);
            settings.Assign(cache->GetPrintSettings(location, designName, printer), false);
          }
        }
        settings.FillDrawParams();
        const bool builtIn = settings.PrinterType == printPDF || settings.PrinterType == printExcel;
        // For the PDF and Excel printers the stored value is a tenth of the resolution: a DpiX of
        // 60 gives 600. A result of 0 or less leaves the box as it is.
        const int dpi = settings.DrawParams.DpiX * (builtIn ? 10 : 1);
        if (dpi > 0) cboxPrinterDPI->setEditText(QString::number(dpi));
      }
    } catch (...) {
      // The box keeps its text.
      AddToLog(
          QStringLiteral("The printer resolution cannot be read: ") + CurrentExceptionMessage(),
          lmtInfo);
    }
  }
  const QString text = cboxPrinterDPI->currentText().trimmed();
  bool ok = false;
  // A lone dash stands for 1234. Any other text that is not a whole number leaves ok false and
  // fails the check below.
  int dpi = text == u'-' ? kManualDpiDash : text.toInt(&ok);
  if (text == u'-') ok = true;
  // Entries such as "abc" or "40" are replaced by the first item of the list, so the box and the
  // label both get 203.
  if (!ok || dpi < kMinDpi || dpi > kMaxDpi) {
    cboxPrinterDPI->setCurrentIndex(0);
    cboxPrinterDPI->setEditText(cboxPrinterDPI->itemText(0));
    dpi = cboxPrinterDPI->itemText(0).toInt();
  }
  label->PrinterDPI = static_cast<float>(dpi);
  // The drawing surface is told last, when the label already has its new resolution.
  if (TLabelDesigner* surface = window_.Surface()) surface->DoOnExternalChanges();
}

}  // namespace kp
