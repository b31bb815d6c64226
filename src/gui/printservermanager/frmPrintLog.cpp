/*
 * Lists the saved print jobs in a modal dialog, where a user with all rights can filter, search,
 * reopen and clear them. A change of a filter empties the model and starts a short single-shot
 * timer, and the timer runs FillLog, the one place that reads the database; Refresh calls it
 * directly. The button, the shortcut and the double click all lead to OpenLoggedJob, which works
 * with the job id behind the focused row, because sorting moves jobs between rows. The program
 * reaches the window through the shell context once InstallPrintLogWindow has run.
 */
#include "gui/printservermanager/frmPrintLog.h"

#include "foundation/LangConst.h"
#include "foundation/Result.h"
#include "gui/printing/dialog/frmPreview.h"
#include "gui/printservermanager/LogPeriodFilter.h"
#include "gui/shell/DialogParent.h"
#include "gui/shell/ProgramForms.h"
#include "gui/shell/ShellContext.h"
#include "model/ModelContext.h"
#include "model/settings/FolderMacros.h"
#include "model/settings/UserSettings.h"
#include "model/users/AccessRights.h"
#include "model/users/User.h"
#include "print/job/PrintLogDatabase.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace kp {

namespace {

// With no current user the answer is no, so the window and the clearing are refused rather than
// opened without an owner of the rights.
bool MayUse() {
  const TUser* user = CurrentUser();
  return user && user->HasRole(urAllRights);
}

}  // namespace

// The rights are checked before the window is built. The window lives on the stack and exec()
// returns only when it is closed, so an empty text means that it was shown and is already gone.
QString TfrmPrintLog::Execute(TWindowHandle host) {
  if (!MayUse()) {
    TResult result;
    ReportInsufficientRights(false, result);
    return result.ErrS;
  }
  TfrmPrintLog window(host);
  window.exec();
  return {};
}

TfrmPrintLog::TfrmPrintLog(TWindowHandle host)
    : QDialog(WindowFromHandle(host ? host : GetDialogParentHandle())), host_(host) {
  setObjectName(QStringLiteral("frmPrintLog"));
  setWindowTitle(QStringLiteral("Print history"));
  // The registration holds a plain pointer to this window; the destructor takes it back so that
  // the slot does not outlive the dialog.
  SetProgramForm(pfPrintLog, this);
  resize(1100, 620);
  auto* root = new QVBoxLayout(this);
  lblNotice_ = new QLabel(QStringLiteral(
      "Saving print jobs to Print history is disabled.\nTo enable it, go to Menu > Settings > "
      "Print and enable Save print jobs to Print history."));
  lblNotice_->setObjectName(QStringLiteral("lblNotice"));
  lblNotice_->setStyleSheet(QStringLiteral("QLabel { background: #fff6c8; padding: 8px; }"));
  const TUserSettings* user = CurrentUserSettings();
  lblNotice_->setVisible(user && !user->LogPrintJobsToTheJournal);
  root->addWidget(lblNotice_);

  auto* body = new QHBoxLayout;
  root->addLayout(body, 1);
  auto* filters = new QWidget;
  filters->setMaximumWidth(240);
  auto* left = new QVBoxLayout(filters);
  left->setContentsMargins(0, 0, 0, 0);
  left->addWidget(new QLabel(QStringLiteral("Event type:")));
  chbInformation_ = new QCheckBox(QStringLiteral("Information"));
  chbInformation_->setObjectName(QStringLiteral("chbInformation"));
  chbError_ = new QCheckBox(QStringLiteral("Error"));
  chbError_->setObjectName(QStringLiteral("chbError"));
  // The boxes are checked before their signals are connected. The other way round, setChecked
  // would run FilterChanged while model_ and logTimer_ are still null.
  for (QCheckBox* box : {chbInformation_, chbError_}) {
    box->setChecked(true);
    left->addWidget(box);
    connect(box, &QCheckBox::toggled, this, [this] { FilterChanged(); });
  }
  period_ = new TLogPeriodFilter(QStringLiteral("cbPeriod"));
  period_->OnChange = [this] { FilterChanged(); };
  left->addWidget(period_);
  left->addWidget(new QLabel(QStringLiteral("Text:")));
  edText_ = new QLineEdit;
  edText_->setObjectName(QStringLiteral("edText"));
  left->addWidget(edText_);
  connect(edText_, &QLineEdit::textChanged, this, [this] { FilterChanged(); });
  auto* btnRefresh = new QPushButton(QStringLiteral("Refresh"));
  btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
  left->addWidget(btnRefresh);
  left->addStretch(1);
  auto* btnClear = new QPushButton(QStringLiteral("Clear history"));
  btnClear->setObjectName(QStringLiteral("btnClearHistory"));
  left->addWidget(btnClear);
  body->addWidget(filters);

  auto* right = new QVBoxLayout;
  auto* toolbar = new QHBoxLayout;
  btnPreview_ = new QPushButton(QStringLiteral("Preview"));
  btnPreview_->setObjectName(QStringLiteral("btnPreview"));
  btnPreview_->setToolTip(QStringLiteral("Preview (Ctrl+Shift+P)"));
  // The action belongs to the dialog, so the shortcut works wherever the focus is. It is not
  // disabled along with the button, which is why OpenLoggedJob tests for a job itself.
  auto* previewShortcut = new QAction(this);
  previewShortcut->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
  addAction(previewShortcut);
  connect(previewShortcut, &QAction::triggered, this, [this] { OpenLoggedJob(); });
  toolbar->addWidget(btnPreview_);
  toolbar->addStretch(1);
  edSearch_ = new QLineEdit;
  edSearch_->setObjectName(QStringLiteral("edSearch"));
  edSearch_->setPlaceholderText(QStringLiteral("Search"));
  edSearch_->setClearButtonEnabled(true);
  edSearch_->setMinimumWidth(240);
  toolbar->addWidget(edSearch_);
  right->addLayout(toolbar);
  model_ = new TPrintLogModel(this);
  grid_ = new QTableView;
  grid_->setObjectName(QStringLiteral("gridLog"));
  grid_->setModel(model_);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setSelectionBehavior(QAbstractItemView::SelectItems);
  grid_->setSortingEnabled(true);
  grid_->horizontalHeader()->setSortIndicatorShown(true);
  // Section -1 means that no column is sorted until a header is clicked; FillLog tests for the
  // same value before it sorts.
  grid_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  grid_->verticalHeader()->hide();
  grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 8);
  grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // The widths are meant for 96 dpi and scaled to the screen: 100 at 144 dpi gives 100 * 144 / 96
  // = 150 pixels. Multiplying first keeps the integer division from losing the factor.
  for (int column = 0; column < TPrintLogModel::kColumnCount; ++column)
    grid_->setColumnWidth(column, TPrintLogModel::Width(column) * logicalDpiX() / 96);
  right->addWidget(grid_, 1);
  body->addLayout(right, 1);

  // Each start() begins the 100 ms anew, so key strokes at 0, 60 and 120 ms cause a single read at
  // about 220 ms.
  logTimer_ = new QTimer(this);
  logTimer_->setSingleShot(true);
  logTimer_->setInterval(100);
  connect(logTimer_, &QTimer::timeout, this, [this] { FillLog(); });
  connect(btnRefresh, &QPushButton::clicked, this, [this] { FillLog(); });
  connect(btnClear, &QPushButton::clicked, this, [this] { ClearHistory(); });
  connect(btnPreview_, &QPushButton::clicked, this, [this] { OpenLoggedJob(); });
  connect(grid_, &QTableView::doubleClicked, this, [this] { OpenLoggedJob(); });
  connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this] { UpdatePreviewEnabled(); });
  connect(edSearch_, &QLineEdit::textChanged, this, [this] {
    model_->Search(edSearch_->text());
    if (model_->rowCount() > 0) grid_->setCurrentIndex(model_->index(0, 0));
    UpdatePreviewEnabled();
  });
  // First activation: the last 5 minutes, read once the window shows.
  UpdatePreviewEnabled();
  logTimer_->start();
  grid_->setFocus();
}

TfrmPrintLog::~TfrmPrintLog() {
  // The slot is emptied only if it still names this window; another one registered since then
  // stays.
  if (ProgramForm(pfPrintLog) == this) SetProgramForm(pfPrintLog, nullptr);
}

// The rows go at once, so that none from the old filter stays on view while the timer runs.
void TfrmPrintLog::FilterChanged() {
  model_->Clear();
  logTimer_->start();
}

QString TfrmPrintLog::FillLog() {
  // A read started by hand replaces a pending timed one, which would only repeat it.
  logTimer_->stop();
  // The focused job is remembered by id before Fill replaces the rows. Without a current cell the
  // column is -1 and is raised to 0.
  const qint64 focusedId = model_->IdOfRow(grid_->currentIndex().row());
  const int focusedColumn = std::max(0, grid_->currentIndex().column());
  TPrintLogFilter filter;
  filter.Information = chbInformation_->isChecked();
  filter.Errors = chbError_->isChecked();
  filter.BeginText = period_->BeginText();
  filter.EndText = period_->EndText();
  filter.Text = edText_->text();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Read errors are not shown: the rows read so far stay.
  const QString error = model_->Fill(filter, GetPrintLogDatabaseFileName());
  // Fill knows nothing of the header or the search box, so the sort and the search are applied
  // again before the job's row is looked up. If the job is gone, the first row gets the focus.
  const int sortColumn = grid_->horizontalHeader()->sortIndicatorSection();
  if (sortColumn >= 0 && sortColumn < TPrintLogModel::kColumnCount)
    model_->sort(sortColumn, grid_->horizontalHeader()->sortIndicatorOrder());
  if (!edSearch_->text().isEmpty()) model_->Search(edSearch_->text());
  const int row = focusedId >= 0 ? model_->RowOfId(focusedId) : -1;
  if (row >= 0)
    grid_->setCurrentIndex(model_->index(row, focusedColumn));
  else if (model_->rowCount() > 0)
    grid_->setCurrentIndex(model_->index(0, 0));
  QApplication::restoreOverrideCursor();
  UpdatePreviewEnabled();
  return error;
}

void TfrmPrintLog::UpdatePreviewEnabled() {
  btnPreview_->setEnabled(model_->IdOfRow(grid_->currentIndex().row()) >= 0);
}

void TfrmPrintLog::OpenLoggedJob() {
  const qint64 id = model_->IdOfRow(grid_->currentIndex().row());
  if (id < 0) return;
  QString error;
  const QString location = model_->JobLocation(id, error);
  if (error.isEmpty() && location.isEmpty()) return;  // the row has vanished
  // From here on, a failed lookup and a failed opening share one variable and so one message box.
  if (error.isEmpty())
    error = TfrmPreview::OpenPrintJob(ExpandFolderMacros(location), HandleOfWindow(this));
  if (!error.isEmpty())
    ShowQuestion(QString(), error, QString(), dbYes, 0, 0, dtError, {}, {}, HandleOfWindow(this));
}

void TfrmPrintLog::ClearHistory() {
  TResult result;
  if (!MayUse()) return ReportInsufficientRights(false, result);
  if (ShowQuestion(QString(), LangConst("cMsg532"), QString(), dbYesCancel, 0, 2, dtWarn, {}, {},
                   HandleOfWindow(this)) != mrOk)
    return;
  // The rights are tested again because the question may have stood open for a long time, and the
  // user or the roles may have changed meanwhile.
  if (!MayUse()) return ReportInsufficientRights(false, result);
  PurgePrintLog();
  model_->Clear();
  logTimer_->start();
}

void InstallPrintLogWindow() {
  // The context is copied, one entry is set and the whole is put back, so the entries that other
  // windows installed stay.
  TShellContext context = ShellContext();
  context.PrintLogExecute = &TfrmPrintLog::Execute;
  InstallShellContext(context);
}

}  // namespace kp
