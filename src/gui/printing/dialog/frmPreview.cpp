/*
 * Shows the pages of a print job beside the tabs that edit its settings, and prints the job or
 * saves it to a file. The window owns the job; model_ works on it through a plain pointer and
 * reports back through the hooks of HookModel. Applying and drawing wait for single-shot timers,
 * so a burst of changes ends in one run. SetPrintObject must come before ProcessFirstActivate,
 * which prepares the window once for each job. Page changes go to ShowCurrentPage, which places
 * the page box, and then by timer to DrawCurrentPage, which fills it.
 */
#include "gui/printing/dialog/frmPreview.h"

#include "foundation/Conversions.h"
#include "foundation/Exceptions.h"
#include "foundation/Images.h"
#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "foundation/ProgramCriticalSection.h"
#include "gui/printing/dialog/PreviewPageBox.h"
#include "gui/printing/dialog/PrintDialogGeneralTab.h"
#include "gui/printing/dialog/PrintDialogMarkButton.h"
#include "gui/printing/dialog/PrintDialogPaperTab.h"
#include "gui/printing/dialog/PrintDialogParametersTab.h"
#include "gui/shell/DialogParent.h"
#include "gui/shell/ProgramForms.h"
#include "model/ModelContext.h"
#include "model/data/DataRecords.h"
#include "model/settings/UsageInfo.h"
#include "model/settings/UserSettings.h"
#include "print/job/PrintHelper.h"
#include "print/job/PrintObject.h"
#include "print/job/PrintPool.h"
#include "print/job/PrintWindows.h"
#include "render/VisualLabel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <optional>

namespace kp {

namespace {

constexpr TColor kWhite = 0xFFFFFF;

// Falls back to 96 when the widget has no screen or the screen reports nothing positive.
// EffectiveZoom divides by the result, so it must not be zero.
double ScreenPpi(const QWidget* widget) {
  const QScreen* screen = widget->screen();
  const double ppi = screen ? screen->logicalDotsPerInchX() : 96;
  return ppi > 0 ? ppi : 96;
}

// The caption's program part outside the interactive main window mode.
QString CaptionPrefix() {
  const QWidget* main = ProgramForm(pfMain);
  if (main && main->isVisible()) return QString();
  return QStringLiteral("Kestrelpad ");
}

}  // namespace

// The window registers itself under pfPreview, which is how Instance() finds it later. The
// controls have to exist before ConnectHandlers, and the model's hooks come last because they
// update those controls.
TfrmPreview::TfrmPreview(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmPreview"));
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  setMinimumSize(1100, 800);
  SetProgramForm(pfPreview, this);
  timerApplyChanges = new QTimer(this);
  timerApplyChanges->setSingleShot(true);
  // Starting a running timer begins its interval anew, so settings are applied half a second after
  // the last change of a series, not after each one.
  timerApplyChanges->setInterval(500);
  timerShowCurrentPage = new QTimer(this);
  timerShowCurrentPage->setSingleShot(true);
  timerShowCurrentPage->setInterval(50);
  timerPrinterChange = new QTimer(this);
  timerPrinterChange->setSingleShot(true);
  timerPrinterChange->setInterval(50);
  BuildControls();
  ConnectHandlers();
  HookModel();
}

// The hooks are emptied before the job is taken from the model, so that this cannot call back into
// a window being destroyed. The model lets go of its pointer before the job is deleted, and the
// deletion happens under the program lock, as the replacement in SetPrintObject does.
TfrmPreview::~TfrmPreview() {
  timerApplyChanges->stop();
  timerShowCurrentPage->stop();
  model_.SetHooks({});
  model_.SetJob(nullptr);
  ClearProgramForm(pfPreview, this);
  const TProgramLock lock(ProgramCriticalSection());
  printObject_.reset();
}

// Returns the registered window or creates one, which registers itself in its constructor. The new
// window has no parent, so somebody has to delete it: ShowPreviewModal does so after a modal run,
// and PrintFromDialog after printing from a modeless one.
TfrmPreview* TfrmPreview::Instance() {
  if (auto* form = dynamic_cast<TfrmPreview*>(ProgramForm(pfPreview))) return form;
  return new TfrmPreview();
}

// ---- building the window ----

void TfrmPreview::BuildControls() {
  auto* root = new QVBoxLayout(this);
  auto* body = new QHBoxLayout();
  root->addLayout(body, 1);
  body->addWidget(BuildPreviewArea(), 1);

  pcMain = new QTabWidget(this);
  pcMain->setObjectName(QStringLiteral("pcMain"));
  pcMain->setFixedWidth(470);
  tsGeneral = new TPrintDialogGeneralTab(model_, this);
  tsPaper = new TPrintDialogPaperTab(model_, this);
  tsParameters = new TPrintDialogParametersTab(model_, this);
  pcMain->addTab(tsGeneral, QStringLiteral("General"));
  pcMain->addTab(tsPaper, QStringLiteral("Print settings"));
  pcMain->addTab(tsParameters, QStringLiteral("Other"));
  body->addWidget(pcMain);
  // The controls start as the model does.
  tsGeneral->ShowValues();
  tsPaper->ShowValues();
  tsParameters->ShowValues();

  auto* bar = new QHBoxLayout();
  // What the marks say, in words, where "Print" shows whether it can go.
  lblProblems = new QLabel(this);
  lblProblems->setObjectName(QStringLiteral("lblProblems"));
  lblProblems->setWordWrap(true);
  lblProblems->setTextInteractionFlags(Qt::TextSelectableByMouse);
  bar->addWidget(lblProblems, 1);
  btnActions = new QToolButton(this);
  btnActions->setObjectName(QStringLiteral("btnActions"));
  btnActions->setText(QStringLiteral("Actions"));
  btnActions->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(btnActions);
  actSaveAsPrintJob = menu->addAction(QStringLiteral("Save as Kestrelpad print job"));
  actSaveAsPrintJob->setObjectName(QStringLiteral("actSaveAsPrintJob"));
  actSimulatePrint = menu->addAction(QStringLiteral("Simulate print (nothing sent to printer)"));
  actSimulatePrint->setObjectName(QStringLiteral("actSimulatePrint"));
  actSimulatePrint->setCheckable(true);
  menu->addSeparator();
  actApplySettingsToAnotherPrinter =
      menu->addAction(QStringLiteral("Apply current print settings to another printer..."));
  actApplySettingsToAnotherPrinter->setObjectName(
      QStringLiteral("actApplySettingsToAnotherPrinter"));
  actDeletePrintSettings = menu->addAction(QStringLiteral("Delete current print settings"));
  actDeletePrintSettings->setObjectName(QStringLiteral("actDeletePrintSettings"));
  btnActions->setMenu(menu);
  btnApply = new QPushButton(QStringLiteral("Apply"), this);
  btnApply->setObjectName(QStringLiteral("btnApply"));
  btnCancel = new QPushButton(QStringLiteral("Close"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnPrint = new QPushButton(QStringLiteral("Print"), this);
  btnPrint->setObjectName(QStringLiteral("btnPrint"));
  btnPrint->setDefault(true);
  bar->addWidget(btnActions);
  bar->addWidget(btnApply);
  bar->addWidget(btnCancel);
  bar->setSpacing(6);
  bar->addSpacing(1);
  bar->addWidget(btnPrint);
  root->addLayout(bar);
}

// Builds the left side: the page panel with its scroll bars, the line with the grouping field and
// file path, and the bar for paging, legend and zoom. Nothing is connected here except the event
// filters and the page box's OnPaint.
QWidget* TfrmPreview::BuildPreviewArea() {
  auto* area = new QWidget(this);
  auto* layout = new QVBoxLayout(area);
  layout->setContentsMargins(0, 0, 0, 0);

  auto* boxRow = new QGridLayout();
  panPreviewBox = new QWidget(area);
  panPreviewBox->setObjectName(QStringLiteral("panPreviewBox"));
  panPreviewBox->setAutoFillBackground(true);
  QPalette palette = panPreviewBox->palette();
  palette.setColor(QPalette::Window, QColor(160, 160, 160));
  panPreviewBox->setPalette(palette);
  // The filter sees the panel's resize and wheel events, which do not reach the dialog's own
  // handlers in the form needed: the panel can change size without the dialog doing so.
  panPreviewBox->installEventFilter(this);
  pboxPreview = new TPreviewPageBox(panPreviewBox);
  pboxPreview->setObjectName(QStringLiteral("pboxPreview"));
  pboxPreview->installEventFilter(this);
  // A paint request only starts the draw timer. Several requests within 50 ms therefore lead to
  // one drawing, made outside the paint call.
  pboxPreview->OnPaint = [this] { timerShowCurrentPage->start(); };
  memoTemplatePreview = new QPlainTextEdit(area);
  memoTemplatePreview->setObjectName(QStringLiteral("memoTemplatePreview"));
  memoTemplatePreview->setReadOnly(true);
  memoTemplatePreview->setFont(QFont(QStringLiteral("Monospace")));
  memoTemplatePreview->hide();
  sbScrollPreviewHor = new QScrollBar(Qt::Horizontal, area);
  sbScrollPreviewHor->setObjectName(QStringLiteral("sbScrollPreviewHor"));
  sbScrollPreviewVer = new QScrollBar(Qt::Vertical, area);
  sbScrollPreviewVer->setObjectName(QStringLiteral("sbScrollPreviewVer"));
  // The bars run from 0 to 100 whatever the page size, with 50 as the centred position.
  // ScrollPreview turns the value into an offset from -50 to 50, and PlacePreviewPage scales that
  // to pixels.
  for (QScrollBar* bar : {sbScrollPreviewHor, sbScrollPreviewVer}) {
    bar->setRange(0, 100);
    bar->setValue(50);
    bar->hide();
  }
  boxRow->addWidget(panPreviewBox, 0, 0);
  // The text view shares the grid cell with the page panel. UpdateControlStates shows one of the
  // two, depending on whether the template is a normal one.
  boxRow->addWidget(memoTemplatePreview, 0, 0);
  boxRow->addWidget(sbScrollPreviewVer, 0, 1);
  boxRow->addWidget(sbScrollPreviewHor, 1, 0);
  layout->addLayout(boxRow, 1);

  auto* info = new QHBoxLayout();
  lblGroupingField = new QLabel(area);
  lblGroupingField->setObjectName(QStringLiteral("lblGroupingField"));
  lblPathToFile = new QLabel(area);
  lblPathToFile->setObjectName(QStringLiteral("lblPathToFile"));
  lblPathToFile->setTextInteractionFlags(Qt::TextSelectableByMouse);
  info->addWidget(lblGroupingField);
  info->addWidget(lblPathToFile, 1);
  layout->addLayout(info);

  auto* bar = new QHBoxLayout();
  btnPreviousPage = new QToolButton(area);
  btnPreviousPage->setObjectName(QStringLiteral("btnPreviousPage"));
  btnPreviousPage->setArrowType(Qt::LeftArrow);
  btnPreviousPage->setToolTip(QStringLiteral("Previous page"));
  edNowPage = new QLineEdit(area);
  edNowPage->setObjectName(QStringLiteral("edNowPage"));
  edNowPage->setFixedWidth(60);
  edNowPage->setToolTip(QStringLiteral("Current page"));
  lblNowPage = new QLabel(area);
  lblNowPage->setObjectName(QStringLiteral("lblNowPage"));
  btnNextPage = new QToolButton(area);
  btnNextPage->setObjectName(QStringLiteral("btnNextPage"));
  btnNextPage->setArrowType(Qt::RightArrow);
  btnNextPage->setToolTip(QStringLiteral("Next page"));
  bar->addWidget(btnPreviousPage);
  bar->addWidget(edNowPage);
  bar->addWidget(lblNowPage);
  bar->addWidget(btnNextPage);
  bar->addSpacing(20);

  panLegend = new QWidget(area);
  panLegend->setObjectName(QStringLiteral("panLegend"));
  auto* legend = new QHBoxLayout(panLegend);
  legend->setContentsMargins(0, 0, 0, 0);
  chbLegendNonPrintable = new QCheckBox(QStringLiteral("Non-printable margins"), panLegend);
  chbLegendNonPrintable->setObjectName(QStringLiteral("chbLegendNonPrintable"));
  chbLegendNonPrintable->setChecked(true);
  chbLegendNonPrintable->setStyleSheet(QStringLiteral("QCheckBox { color: rgb(100, 149, 237); }"));
  chbLegendMargins = new QCheckBox(QStringLiteral("Margins"), panLegend);
  chbLegendMargins->setObjectName(QStringLiteral("chbLegendMargins"));
  chbLegendMargins->setStyleSheet(QStringLiteral("QCheckBox { color: rgb(128, 128, 128); }"));
  legend->addWidget(chbLegendMargins);
  legend->addWidget(chbLegendNonPrintable);
  bar->addWidget(panLegend);
  bar->addStretch(1);

  panZoom = new QWidget(area);
  panZoom->setObjectName(QStringLiteral("panZoom"));
  auto* zoom = new QHBoxLayout(panZoom);
  zoom->setContentsMargins(0, 0, 0, 0);
  btnZoomOut = new QToolButton(panZoom);
  btnZoomOut->setObjectName(QStringLiteral("btnZoomOut"));
  btnZoomOut->setText(QStringLiteral("\u2212"));
  btnZoomOut->setToolTip(QStringLiteral("Zoom out"));
  btnZoomFit = new QToolButton(panZoom);
  btnZoomFit->setObjectName(QStringLiteral("btnZoomFit"));
  btnZoomFit->setText(QStringLiteral("Fit"));
  btnZoomFit->setCheckable(true);
  btnZoomIn = new QToolButton(panZoom);
  btnZoomIn->setObjectName(QStringLiteral("btnZoomIn"));
  btnZoomIn->setText(QStringLiteral("+"));
  btnZoomIn->setToolTip(QStringLiteral("Zoom in"));
  lblZoom = new QToolButton(panZoom);
  lblZoom->setObjectName(QStringLiteral("lblZoom"));
  lblZoom->setAutoRaise(true);
  lblZoom->setToolTip(QStringLiteral("Current zoom"));
  zoom->addWidget(btnZoomOut);
  zoom->addWidget(btnZoomFit);
  zoom->addWidget(btnZoomIn);
  zoom->addWidget(lblZoom);
  bar->addWidget(panZoom);
  layout->addLayout(bar);
  return area;
}

// Connects the timers, menu actions, buttons and preview controls. Each lambda has the window as
// its context object, so the connections end with the window.
void TfrmPreview::ConnectHandlers() {
  connect(timerPrinterChange, &QTimer::timeout, this, [this] {
    timerPrinterChange->stop();
    model_.PrinterChanged();
  });
  connect(timerApplyChanges, &QTimer::timeout, this, [this] {
    timerApplyChanges->stop();
    // The timer is no longer active at this point, so the states no longer hold "Print" back on
    // its account. ApplyChanges follows, and the model reports what came of it through its hooks.
    UpdateControlStates();
    ApplyChanges();
  });
  connect(timerShowCurrentPage, &QTimer::timeout, this, [this] { DrawCurrentPage(); });

  connect(actSimulatePrint, &QAction::toggled, this,
          [this](bool on) { model_.SetSimulatePrint(on); });
  connect(actSaveAsPrintJob, &QAction::triggered, this, [this] { SaveAsPrintJob(); });
  connect(actApplySettingsToAnotherPrinter, &QAction::triggered, this, [this] {
    int index = -1;
    const QStringList printers = model_.PrinterNamesToApplyTo();
    // The index starts at -1 and is checked against the list even after a confirmation, because
    // confirming without a selection must not index into the names.
    if (ShowSelectQuestion(QString(), GetLangConst(QStringLiteral("cMsg246")), printers, index,
                           dbYesCancel, 0, 0, dtNoIcon, {}, {}, HandleOfWindow(this)) != mrOk ||
        index < 0 || index >= printers.size())
      return;
    model_.ApplySettingsToPrinter(printers[index]);  // failures are not shown
  });
  connect(actDeletePrintSettings, &QAction::triggered, this, [this] {
    const QString error = model_.DeleteCurrentPrintSettings();
    if (!error.isEmpty())
      ShowQuestion(QString(), error, QString(), dbYes, 0, 0, dtError, {}, {}, HandleOfWindow(this));
  });
  connect(btnPrint, &QPushButton::clicked, this, [this] { PrintFromDialog(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] {
    // The reason is stored before reject(), since ShowPreviewModal copies PrintResult as soon as
    // exec() returns.
    PrintResult.NonPrintJobError = kOperationCanceledByUser;
    reject();
  });
  connect(btnApply, &QPushButton::clicked, this, [this] { UpdateControlStates(); });

  // Preview.
  connect(btnNextPage, &QToolButton::clicked, this, [this] { NextPage(); });
  connect(btnPreviousPage, &QToolButton::clicked, this, [this] { PreviousPage(); });
  // The signal comes from typing only, so the text that ShowCurrentPage writes does not lead back
  // here. An empty field is left alone to let the user clear it and type anew. Other input is
  // clamped to the job: with 5 pages, 9 becomes index 8, then 4, and the field shows 5.
  connect(edNowPage, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (text.trimmed().isEmpty()) return;
    CurrentPage = std::clamp(StrToIntLenient(text) - 1, 0, std::max(model_.PageCount() - 1, 0));
    ShowCurrentPage();
  });
  // Steps start from the zoom on screen, not from zoom_, which is negative while the page is
  // fitted. A page fitted at 50 % goes to 60 %, and the view leaves the fitted mode.
  connect(btnZoomIn, &QToolButton::clicked, this, [this] { SetZoom(EffectiveZoom() * 1.2); });
  connect(btnZoomOut, &QToolButton::clicked, this, [this] { SetZoom(EffectiveZoom() / 1.2); });
  connect(btnZoomFit, &QToolButton::clicked, this, [this] {
    previewPageOffset_ = {};
    SetZoom(-1);
    // The click has already toggled this checkable button. If the page was fitted before,
    // SetZoom(-1) returns without doing anything, and the button would stay unchecked without this
    // line.
    btnZoomFit->setChecked(true);
  });
  connect(lblZoom, &QToolButton::clicked, this, [this] {
    // The question works in whole percent, so an answer of 150 is passed on as 1.5. SetZoom then
    // limits it to its range.
    QString answer = QString::number(std::lround(EffectiveZoom() * 100));
    if (ShowInputQuestion(QString(), answer, QStringLiteral("Zoom (%):"), dbYesCancel, 0, 0,
                          dtNoIcon) == mrOk &&
        !answer.trimmed().isEmpty())
      SetZoom(StrToIntLenient(answer) / 100.0);
  });
  connect(sbScrollPreviewHor, &QScrollBar::valueChanged, this, [this] { ScrollPreview(); });
  connect(sbScrollPreviewVer, &QScrollBar::valueChanged, this, [this] { ScrollPreview(); });
  connect(chbLegendNonPrintable, &QCheckBox::toggled, this, [this] { DrawCurrentPage(); });
  connect(chbLegendMargins, &QCheckBox::toggled, this, [this] { DrawCurrentPage(); });
}

// Gives the model its ways back into the window. Two hooks only start timers, which keeps the
// model free of timing; the other three update the window at once. The hooks capture this, and the
// destructor removes them.
void TfrmPreview::HookModel() {
  TPrintDialogModel::THooks hooks;
  hooks.changed = [this] { ShowModel(); };
  hooks.applyScheduled = [this] { timerApplyChanges->start(); };
  hooks.printerChangeDue = [this] { timerPrinterChange->start(); };
  hooks.pageDue = [this](bool followSelectedTemplate) {
    // Following the selected template may move the page. Without the flag the current page stays
    // and is only placed and drawn again.
    if (followSelectedTemplate) CurrentPage = model_.PageOfSelectedTemplate(CurrentPage);
    ShowCurrentPage();
  };
  hooks.busy = [this](bool on, bool blockInput) {
    if (on) {
      // Override cursors form a stack in Qt, so each busy call with on set needs one with it
      // cleared. The same holds for blockInput, which has to be given alike in both calls or the
      // window stays disabled.
      QApplication::setOverrideCursor(Qt::WaitCursor);
      if (blockInput) setEnabled(false);
    } else {
      if (blockInput) setEnabled(true);
      QApplication::restoreOverrideCursor();
    }
  };
  model_.SetHooks(std::move(hooks));
}

void TfrmPreview::ShowModel() {
  tsGeneral->ShowValues();
  tsPaper->ShowValues();
  tsParameters->ShowValues();
  // Signals are blocked because the toggled handler would write the value straight back into the
  // model that is just being shown.
  actSimulatePrint->blockSignals(true);
  actSimulatePrint->setChecked(model_.SimulatePrint());
  actSimulatePrint->blockSignals(false);
  UpdateControlStates();
  UpdateCaption();
}

// ---- the job ----

void TfrmPreview::SetPrintObject(std::unique_ptr<TPrintObject> job) {
  // Both timers act on the job, so a pending apply or drawing meant for the old one must not fire
  // for the new one.
  timerApplyChanges->stop();
  timerShowCurrentPage->stop();
  {
    const TProgramLock lock(ProgramCriticalSection());
    // The model gets the new pointer first, because the assignment below deletes the old job. The
    // other order would leave the model pointing to a deleted object for a moment.
    model_.SetJob(job.get());
    printObject_ = std::move(job);
  }
  FirstActivate = true;
  PreviewLastCursor = {-1, -1};
  previewPageOffset_ = {};
}

// Prepares the window for a job that has just been set and does nothing on later calls, so both
// the show event and the code that opens the window may call it. Without a job it returns with the
// flag still set, and the preparation happens once there is one.
void TfrmPreview::ProcessFirstActivate() {
  if (!FirstActivate || !printObject_) return;
  // The flag is cleared when the method ends, also when an exception leaves it, so a failed start
  // is not repeated by the next show event.
  struct TClear {
    bool& flag;
    ~TClear() { flag = false; }
  } clear{FirstActivate};
  PrintResult.Clear();
  TemplateType = model_.PageTemplateType(0);
  panPreviewBox->setVisible(TemplateType == ttNormal);
  memoTemplatePreview->setVisible(TemplateType != ttNormal);
  pboxPreview->resize(1, 1);
  CurrentPage = 0;
  model_.Start();
  pcMain->setCurrentWidget(tsGeneral);
  tsPaper->pcPrintOpt->setCurrentIndex(0);
  // Set once more because the model's page hook can move the current page while the model starts.
  CurrentPage = 0;
  // As the template list's change handler: the printers, then the page.
  model_.ChooseTemplate(model_.TemplateIndex());
  switch (model_.StartTab()) {
    case TPrintDialogStartTab::Page:
      pcMain->setCurrentWidget(tsPaper);
      tsPaper->pcPrintOpt->setCurrentIndex(0);
      break;
    case TPrintDialogStartTab::LabelArrangement:
      pcMain->setCurrentWidget(tsPaper);
      tsPaper->pcPrintOpt->setCurrentIndex(1);
      break;
    case TPrintDialogStartTab::General:
      break;
  }
  btnPrint->setFocus();
  // For a printer language template the panel with the page box is hidden, so the drawing that
  // fills the text view is started here.
  if (TemplateType == ttPrinterLanguage) timerShowCurrentPage->start();
}

// ---- the change-and-apply cycle ----

void TfrmPreview::ScheduleApplyChanges() { model_.ScheduleApply(); }

bool TfrmPreview::ApplyPending() const { return timerApplyChanges->isActive(); }

void TfrmPreview::ApplyChanges() { model_.Apply(); }

// The prefix only decides, by being empty or not, whether the program's name goes before the
// caption. It is left out while the main window is visible.
void TfrmPreview::UpdateCaption() {
  caption_ = model_.Caption(CurrentPage);
  setWindowTitle(CaptionPrefix().isEmpty() ? caption_
                                           : QStringLiteral("Kestrelpad \u00b7 ") + caption_);
}

// The tabs' own states come before the tab icons: setting an icon lays the current tab out at
// once, and a control hidden after that keeps its space until the next layout pass.
void TfrmPreview::UpdateControlStates() {
  // One snapshot of the states feeds all the controls below, so they cannot disagree with each
  // other.
  const TPrintDialogStates states = model_.States(TemplateType);
  tsPaper->setEnabled(states.mayChangeSettings);
  tsParameters->setEnabled(states.mayChangeSettings);
  panPreviewBox->setVisible(states.normalTemplate);
  memoTemplatePreview->setVisible(!states.normalTemplate);
  pcMain->setTabVisible(pcMain->indexOf(tsPaper), states.paperTabShown);
  pcMain->setTabVisible(pcMain->indexOf(tsParameters), states.parametersTabShown);
  // "Print" waits for the pending apply, and for the error marks to go.
  btnPrint->setEnabled(btnPrint->isVisible() || !isVisible()
                           ? !timerApplyChanges->isActive() && !states.errorMarkShown
                           : false);
  // The problems stand one per line, in red when at least one error mark is shown and in brown
  // when there are only lesser ones.
  lblProblems->setText(states.problems.join(u'\n'));
  lblProblems->setStyleSheet(states.errorMarkShown ? QStringLiteral("QLabel { color: #c00000; }")
                                                   : QStringLiteral("QLabel { color: #9a5b00; }"));
  tsGeneral->ShowStates(states);
  tsParameters->ShowStates(states);
  chbLegendNonPrintable->setVisible(states.legendNonPrintableShown);
  chbLegendMargins->setVisible(states.legendMarginsShown);
  panLegend->setVisible(states.legendShown);
  lblPathToFile->setVisible(states.writesFiles);
  panZoom->setVisible(states.normalTemplate);
  pcMain->setTabIcon(pcMain->indexOf(tsPaper),
                     TPrintDialogMarkButton::Picture(style(), states.paperTabMark));
  pcMain->setTabToolTip(pcMain->indexOf(tsPaper), states.paperTabHint);
  tsPaper->ShowStates(states);
}

// The texts are returned either way; the flag only suppresses the message. Without a job the
// result is empty, the same as for a job without errors.
QString TfrmPreview::ShowFillingPrintPagesErrors(bool DontShowMessage) {
  const QString errors = printObject_ ? printObject_->GetFillingPrintPagesErrors() : QString();
  if (!DontShowMessage && !errors.isEmpty())
    ShowQuestion(QString(), errors, QString(), dbYes, 0, 0, dtError);
  return errors;
}

// ---- the preview ----

double TfrmPreview::EffectiveZoom() const {
  const TDrawParams* params = model_.PageDrawParams(CurrentPage);
  if (params == nullptr || previewPageSize_.x() <= 0) return zoom_ > 0 ? zoom_ : 1;
  return params->DpiX / ScreenPpi(this) * previewPageSize_.x() / params->PageWidth;
}

// A negative value means fitting the page to the panel; other values are limited to 0.01 to 100,
// that is 1 % to 10000 %. Only normal templates can be zoomed. The value is also remembered in the
// user settings, if there are any.
void TfrmPreview::SetZoom(double value) {
  if (TemplateType != ttNormal || value == zoom_) return;
  if (value >= 0) value = std::clamp(value, 0.01, 100.0);
  // Checked again after the limit: at a zoom of 100 a request for 120 becomes 100 too, and needs
  // neither saving nor drawing.
  if (value == zoom_) return;
  zoom_ = value;
  if (TUserSettings* user = CurrentUserSettings()) user->LastPreviewZoom = zoom_;
  ShowCurrentPage();
}

// Computes position and size of the page box inside its panel, without drawing. It also brings
// CurrentPage into range and sets TemplateType from that page, so callers rely on it before they
// use either. For templates that are not normal the box keeps its last place.
void TfrmPreview::PlacePreviewPage() {
  const int pages = model_.PageCount();
  if (pages == 0) return;
  CurrentPage = std::clamp(CurrentPage, 0, pages - 1);
  TemplateType = model_.PageTemplateType(CurrentPage);
  if (TemplateType != ttNormal) return;
  const TDrawParams* params = model_.PageDrawParams(CurrentPage);
  if (params == nullptr) return;
  const double w = params->PageWidth, h = params->PageHeight;
  const double bw = panPreviewBox->width(), bh = panPreviewBox->height();
  QRectF place;
  if (zoom_ < 0) {
    previewPageOffset_ = {};
    // The page gets 30 pixels less than the panel in each direction. A height that fills this
    // room, 800 in a panel of 830, starts at 15 and leaves the same below.
    const QSizeF fitted = FitSizeKeepingAspect(QSizeF(w, h), QSizeF(bw - 30, bh - 30));
    place = QRectF((bw - fitted.width()) / 2, (bh - fitted.height()) / 2, fitted.width(),
                   fitted.height());
  } else {
    const double ppi = ScreenPpi(this);
    // Turns page dots into screen pixels, the reverse of EffectiveZoom: 96 / 300 * 0.5 * 1200
    // gives 192. Each direction has its own resolution, so a page with unequal ones keeps its true
    // proportions.
    const double sw = ppi / params->DpiX * zoom_ * w;
    const double sh = ppi / std::max(params->DpiY, 1) * zoom_ * h;
    // Gives the start of the box along one direction. A page that fits is centred and ignores the
    // offset. A larger one can be scrolled 50 pixels past its edges: for size 1000 in a box of
    // 600, offset 0 gives -200, which is centred, offset -50 gives 50, and offset 50 gives -450,
    // so the page ends at 550.
    const auto axis = [](double size, double box, double offset, double maximum) {
      if (size <= box) return (box - size) / 2;
      const double s = (size - box + 100) / 2 * (-1 - 2 * offset / maximum);
      return s + 50;
    };
    place = QRectF(axis(sw, bw, previewPageOffset_.x(), sbScrollPreviewHor->maximum()),
                   axis(sh, bh, previewPageOffset_.y(), sbScrollPreviewVer->maximum()), sw, sh);
  }
  // The unrounded size is kept for EffectiveZoom. The widget gets whole pixels and at least one,
  // so that a tiny zoom does not make it vanish.
  previewPageSize_ = {place.width(), place.height()};
  pboxPreview->setGeometry(int(place.x()), int(place.y()), std::max(int(place.width()), 1),
                           std::max(int(place.height()), 1));
}

void TfrmPreview::ScrollPreview() {
  // Half the maximum is subtracted to make the middle zero: values 0, 50 and 100 become -50, 0 and
  // 50.
  previewPageOffset_ = {sbScrollPreviewHor->value() - sbScrollPreviewHor->maximum() / 2.0,
                        sbScrollPreviewVer->value() - sbScrollPreviewVer->maximum() / 2.0};
  PlacePreviewPage();
  // The box moves at once while the drawing waits for the timer, so dragging a bar is not slowed
  // down by a full drawing at every step.
  timerShowCurrentPage->start();
}

// The common end of every page, zoom and size change. It places the page box, brings page number,
// zoom text and scroll bars in line with it, and starts the draw timer. It does not draw, so
// calling it several times in a row costs little.
void TfrmPreview::ShowCurrentPage() {
  if (!printObject_) return;
  timerShowCurrentPage->stop();
  lblNowPage->setText(QStringLiteral(" / ") + QString::number(model_.PageCount()));
  // Comes before the rest because it may correct CurrentPage and TemplateType, which the lines
  // below use.
  PlacePreviewPage();
  if (TemplateType == ttNormal) {
    if (zoom_ < 0) {
      for (QScrollBar* bar : {sbScrollPreviewHor, sbScrollPreviewVer}) {
        // Centring a bar would otherwise call ScrollPreview through valueChanged, and with it
        // another placing of the page.
        bar->blockSignals(true);
        bar->setValue(bar->maximum() / 2);
        bar->blockSignals(false);
        bar->hide();
      }
    } else {
      const QRect box = pboxPreview->geometry();
      // A bar is shown only when the box reaches beyond the panel in its direction. The wheel
      // handler goes by this visibility to choose between scrolling and turning pages.
      sbScrollPreviewHor->setVisible(box.left() < 0 || box.right() > panPreviewBox->width());
      sbScrollPreviewVer->setVisible(box.top() < 0 || box.bottom() > panPreviewBox->height());
    }
    btnZoomFit->setChecked(zoom_ < 0);
    lblZoom->setText(QString::number(std::lround(EffectiveZoom() * 100)) + QStringLiteral(" %"));
  } else {
    sbScrollPreviewHor->hide();
    sbScrollPreviewVer->hide();
  }
  edNowPage->blockSignals(true);
  edNowPage->setText(QString::number(CurrentPage + 1));
  edNowPage->blockSignals(false);
  UpdateCaption();
  timerShowCurrentPage->start();
}

// Draws the current page into the page box, or its text into the text view, and refreshes the
// control states. It normally runs from the draw timer, and directly when a legend box is
// switched.
void TfrmPreview::DrawCurrentPage() {
  timerShowCurrentPage->stop();
  // A drawing can be asked for while one is still running, for instance if events are processed in
  // between. The second one is put off by the timer instead of being nested.
  if (isShowingCurrentPage_) {
    timerShowCurrentPage->start();
    return;
  }
  if (!printObject_) return;
  TPrintObject& job = *printObject_;
  // Only the part of the page box inside its panel is drawn: at a high zoom the box is many
  // times the size of the screen.
  const QRect visible = pboxPreview->VisiblePart();
  // A job without pages shows an empty white picture. Leaving here also protects the clamp below,
  // whose upper bound would be -1.
  if (job.PrintPages.empty()) {
    QImage white(visible.size(), QImage::Format_RGB32);
    white.fill(Qt::white);
    pboxPreview->SetPicture(white, visible.topLeft());
    return;
  }
  // The job is not drawn while it prints. ShowCurrentPage starts the timer again, so this repeats
  // about every 50 ms until printing is over.
  if (job.NowPrinting) {
    ShowCurrentPage();
    return;
  }
  job.CurrentLabelLocationOld.clear();
  isShowingCurrentPage_ = true;
  // Clears the flag on every way out, including the early return below and exceptions. A flag left
  // set would put off all later drawings for good.
  struct TDone {
    bool& flag;
    ~TDone() { flag = false; }
  } done{isShowingCurrentPage_};
  try {
    CurrentPage = std::clamp(CurrentPage, 0, model_.PageCount() - 1);
    const TPrintPage& page = *job.PrintPages[std::size_t(CurrentPage)];
    lblGroupingField->setText(model_.GroupingFieldText(CurrentPage));
    lblPathToFile->setText(model_.PathToFileText(CurrentPage));
    // A page of another template selects that template (and its printer); the page stays.
    if (model_.TemplateOfPageToSelect(CurrentPage) >= 0) {
      // Selecting the template can move the current page through the model's hooks, so the page
      // the user went to is saved and put back. The drawing itself is left to the next timer run,
      // when the template matches.
      const int keep = CurrentPage;
      model_.TakeTemplateOfPage(CurrentPage);
      CurrentPage = keep;
      ShowCurrentPage();
      return;
    }
    TemplateType = model_.PageTemplateType(CurrentPage);
    if (TemplateType == ttNormal) {
      const TDrawParams* params = model_.PageDrawParams(CurrentPage);
      TColor back = kWhite;
      QColor backColor = Qt::white;
      // With one label per page the background takes the panel's colour, so that the label stands
      // out from its surroundings. Pages of an external PDF stay on white.
      if (!job.ExternalPdf && params && params->IsOneLabelPerPage()) {
        backColor = panPreviewBox->palette().color(QPalette::Window);
        // TColor has red in the lowest byte and blue in the third, unlike QRgb. The panel's 160,
        // 160, 160 becomes 0xA0A0A0.
        back = TColor(backColor.red() | (backColor.green() << 8) | (backColor.blue() << 16));
      }
      QImage picture(visible.size(), QImage::Format_ARGB32_Premultiplied);
      picture.fill(backColor);
      if (params && !picture.isNull()) {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        // The picture covers only the visible part, so the page's origin is moved by that part's
        // corner. If the box is scrolled to show from pixel 300 on, the page starts at -300 in the
        // picture.
        painter.translate(-visible.topLeft());
        int printed = 0;
        // Pixels per page dot: a zoom of 0.5 on a 96 dpi screen with a 300 dpi page gives 0.16,
        // and 1200 dots become 192 pixels, the width of the box.
        const float scale = float(EffectiveZoom() * ScreenPpi(this) / params->DpiX);
        job.DrawPage(painter, true, CurrentPage, printed, scale, 0, 0, back, false,
                     chbLegendNonPrintable->isChecked(), chbLegendMargins->isChecked());
      }
      ++pageDrawings_;
      pboxPreview->SetPicture(std::move(picture), visible.topLeft());
    } else if (TemplateType == ttPrinterLanguage && !page.Labels.empty()) {
      memoTemplatePreview->setPlainText(model_.PrinterLanguageText(CurrentPage));
      ++pageDrawings_;
    }
    // Comes after the drawing because TemplateType may have changed with the page, and the states
    // depend on it.
    UpdateControlStates();
  } catch (...) {
    // The error goes to the log and not to a message, which could come up again with every redraw.
    // It is also caught here because exceptions must not pass through Qt's event loop.
    AddToLog(QStringLiteral("Drawing the preview page: ") + CurrentExceptionMessage(), lmtError);
  }
}

void TfrmPreview::GoToPage(int page) {
  // The inner maximum keeps the upper bound at 0 for a job without pages, since std::clamp needs a
  // range that is not reversed.
  CurrentPage = std::clamp(page, 0, std::max(model_.PageCount() - 1, 0));
  UpdateCaption();
  ShowCurrentPage();
}

void TfrmPreview::NextPage() {
  // Stays on the last page instead of wrapping around; PreviousPage does the same on the first.
  if (CurrentPage < model_.PageCount() - 1) ++CurrentPage;
  UpdateCaption();
  ShowCurrentPage();
}

void TfrmPreview::PreviousPage() {
  if (CurrentPage > 0) --CurrentPage;
  UpdateCaption();
  ShowCurrentPage();
}

// ---- printing and print job files ----

QString TfrmPreview::MissingPrinterText() const {
  const int templates = printObject_ ? static_cast<int>(printObject_->PrintTemplates.size()) : 0;
  for (int i = 0; i < templates; ++i)
    if (const TPrintSettings* s = model_.Settings(i); s && s->PrinterName().trimmed().isEmpty())
      return QStringLiteral("No printer is selected. Choose one in the \"Printer\" list.");
  return {};
}

// Checks, prints and closes the window. The first two questions can end it early with the window
// still open; once printing has begun, the window closes whether or not the job succeeded, and
// PrintResult holds the outcome.
void TfrmPreview::PrintFromDialog() {
  if (!printObject_) return;
  TPrintObject& job = *printObject_;
  // Without a printer nothing can print: the user chooses one here, in the dialog.
  if (const QString missing = MissingPrinterText(); !missing.isEmpty()) {
    ShowQuestion(QString(), missing, QString(), dbYes, 0, 0, dtError);
    return;
  }
  // Whoever opened the dialog, the user sits at it: printing asks for files and shows progress
  // as it does in the designer, also for a preview of the command line or the REST API.
  job.EnableUI = true;
  PrintResult.Clear();
  TPrintResult result;
  const QString errors = job.GetFillingPrintPagesErrors();
  if (!errors.isEmpty() && job.EnableUI) {
    if (ShowQuestion(QString(), errors, LangConst("cMsg064"), dbYesNo, 0, 0, dtError) != mrOk) {
      // The user chose not to print with these errors. They are kept in PrintResult, and the
      // window stays open for corrections.
      PrintResult.NonPrintJobError = errors;
      return;
    }
    // Having been confirmed once, the errors must not stop the job again further on.
    job.IgnoreNonPrintJobError = true;
  }
  timerShowCurrentPage->stop();
  // From here on the window is no longer found under pfPreview, so a preview requested during
  // printing gets a window of its own and does not replace the job being printed.
  ClearProgramForm(pfPreview, this);
  {
    const TProgramLock lock(ProgramCriticalSection());
    // The pool knows the job only while it prints. The lock covers the listing and the removal but
    // not the printing between them, which can take long.
    if (TPrintPool* pool = PrintPool()) pool->List(&job);
  }
  // Read before hiding, because the answer is needed again at the end to choose how the window
  // closes.
  const bool modal = isModal();
  if (!modal) hide();
  // Lays the pages out with the current settings first. If that fails, the result is no longer OK,
  // and the job is not sent to print.
  if (const std::optional<TResult> filled = model_.LayOutForPrint()) result.SetFromTResult(*filled);
  if (result.IsOK()) result = job.Print(TWindowHandle(winId()));
  if (!result.IsOK() && job.EnableUI) {
    // Cancelling is the user's own choice, so it gets a plain notice and not an error window.
    if (result.ErrS() == kOperationCanceledByUser)
      ShowQuestion(QString(), LangConst("cMsg257"), QString(), dbYes, 0, 0, dtInfo);
    else
      ShowResultQuestion(QString(), result.GetTResult());
  } else if (const QString written = WrittenFilesText(result); !written.isEmpty()) {
    // The files' places, as the command line names them.
    ShowQuestion(QString(), written, QString(), dbYes, 0, 0, dtInfo);
  }
  {
    const TProgramLock lock(ProgramCriticalSection());
    // Must come before the window closes: its destructor deletes the job, and the pool would keep
    // a pointer to it.
    if (TPrintPool* pool = PrintPool()) pool->Remove(&job);
  }
  // Set before close(), because closeEvent reads it to choose the usage name.
  isCloseOnPrintButton_ = true;
  PrintResult = result;
  if (modal) {
    accept();
  } else {
    close();
    // This method runs from a click on one of the window's own buttons, so the deletion waits for
    // the event loop. In the modal case ShowPreviewModal deletes the window after exec().
    deleteLater();
  }
}

// Lists the files a successful job wrote, one per line. A simulated or failed run gives an empty
// text. A file named by several print jobs appears once.
QString TfrmPreview::WrittenFilesText(const TPrintResult& result) {
  if (!result.IsOK() || result.SimulatePrint) return {};
  QStringList lines;
  for (const TPrintJobResult& entry : result.PrintJobs)
    for (const QString& file : entry.SavedFilePathList) {
      const QString line = QStringLiteral("Written: ") + QDir::toNativeSeparators(file);
      if (!lines.contains(line)) lines << line;
    }
  return lines.join(u'\n');
}

QString TfrmPreview::SavePrintJobTo(const QString& fileName) {
  return model_.SavePrintJob(fileName);
}

void TfrmPreview::SaveAsPrintJob() {
  if (!printObject_) return;
  const QString proposed = model_.ProposedPrintJobName();
  QString chosen;
  const QString extension = QStringLiteral(".kpjb");
  // Cancelling and confirming without a name both end here without a message. The filter is built
  // as a description and a pattern with a bar between them.
  if (UserInteraction().SelectFileToSave(
          QString(), proposed + extension, LangConst("cMsg106") + QStringLiteral("|*") + extension,
          extension, LangConst("cMsg276"), TWindowHandle(winId()), chosen) != mrOk ||
      chosen.isEmpty())
    return;
  const QString error = SavePrintJobTo(chosen);
  if (!error.isEmpty()) ShowQuestion(QString(), error, QString(), dbYes, 0, 0, dtNoIcon);
}

// Loads a print job file and opens it for printing in a modal preview. It returns an empty text on
// success and also when the user cancels, and otherwise the error to show; exceptions are turned
// into such a text as well.
QString TfrmPreview::OpenPrintJob(const QString& Location, TWindowHandle HostWindowHandle) {
  try {
    auto job = std::make_unique<TPrintObject>(nullptr, nullptr);
    const QString loaded = job->LoadFromFile(Location);
    // LoadFromFile answers with this marker, not an error, for a file in the older format. The
    // file's location is then run as a template, with the same dialog shown first.
    if (loaded == QLatin1String(TPrintObject::kOldPrintJobFormat)) {
      const TPrintResult result =
          TPrintHelper::RunPrintOperation(TPrintHelper::TPrintConfig::Init()
                                              .WithTemplateLocation(Location)
                                              .WithShowSettingsBeforePrint(true)
                                              .WithShowModal(true)
                                              .WithHostWindowHandle(HostWindowHandle));
      const QString error = result.ErrS();
      return error == kOperationCanceledByUser ? QString() : error;
    }
    if (!loaded.isEmpty()) return loaded;
    IPrintWindows* windows = PrintWindows();
    if (windows == nullptr)
      return QStringLiteral("The print settings and preview window cannot be shown here.");
    // A dialog that is showing keeps its job and only comes forward, as for any other job.
    if (windows->PreviewIsShowing()) {
      windows->PreviewBringToFront();
      return {};
    }
    // The plain pointer is taken before ownership moves to the preview window, and is used to name
    // the job for the print operation. It must not be used after that, because the window may have
    // been deleted together with the job.
    TPrintObject* ready = job.get();
    windows->SetPreviewPrintObject(std::move(job));
    const TPrintResult result =
        TPrintHelper::RunPrintOperation(TPrintHelper::TPrintConfig::Init()
                                            .WithPrintObject(ready)
                                            .WithShowSettingsBeforePrint(true)
                                            .WithShowModal(true)
                                            .WithHostWindowHandle(HostWindowHandle));
    const QString error = result.ErrS();
    return error == kOperationCanceledByUser ? QString() : error;
  } catch (...) {
    return CurrentExceptionMessage();
  }
}

// ---- window events ----

void TfrmPreview::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  RegisterUsage(QStringLiteral("previewForm::show"));
  // Does nothing if the window was already prepared before being shown, as in the modal case.
  ProcessFirstActivate();
  ShowCurrentPage();
}

void TfrmPreview::closeEvent(QCloseEvent* event) {
  timerShowCurrentPage->stop();
  RegisterUsage(isCloseOnPrintButton_ ? QStringLiteral("previewForm::closeOnPrintButton")
                                      : QStringLiteral("previewForm::close"));
  model_.ForgetOfflinePrinters();
  QDialog::closeEvent(event);
}

// The fitted size and the scroll bars depend on the room there is, so the page is placed again
// after every resize.
void TfrmPreview::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  ShowCurrentPage();
}

void TfrmPreview::keyPressEvent(QKeyEvent* event) {
  // The arrows stay with the fields that edit text; without a focused control they turn pages.
  const QWidget* focused = focusWidget();
  const bool editing =
      focused && (focused->inherits("QAbstractSpinBox") || focused->inherits("QLineEdit"));
  if (event->key() == Qt::Key_Left && !editing) {
    PreviousPage();
    return;
  }
  if (event->key() == Qt::Key_Right && !editing) {
    NextPage();
    return;
  }
  QDialog::keyPressEvent(event);
}

// Handles the wheel and the left button over the preview, and follows size changes of the panel.
// Wheel events end here; the others are passed on.
bool TfrmPreview::eventFilter(QObject* watched, QEvent* event) {
  if (watched == panPreviewBox && event->type() == QEvent::Resize) {
    ShowCurrentPage();
  } else if ((watched == panPreviewBox || watched == pboxPreview) &&
             event->type() == QEvent::Wheel) {
    const auto* wheel = static_cast<QWheelEvent*>(event);
    const bool forward = wheel->angleDelta().y() > 0;
    // The wheel zooms with Ctrl, scrolls sideways with Shift, scrolls vertically if that bar is
    // shown, and otherwise turns pages, with forward meaning back. Ctrl on a template that cannot
    // be zoomed falls through to the later cases.
    if ((wheel->modifiers() & Qt::ControlModifier) && TemplateType == ttNormal) {
      SetZoom(forward ? EffectiveZoom() * 1.2 : EffectiveZoom() / 1.2);
    } else if ((wheel->modifiers() & Qt::ShiftModifier) && sbScrollPreviewHor->isVisible()) {
      sbScrollPreviewHor->setValue(sbScrollPreviewHor->value() + (forward ? -1 : 1));
    } else if (sbScrollPreviewVer->isVisible()) {
      // One step of the bar is a hundredth of the scroll range: for a page of 1000 pixels in a
      // panel of 600 it moves the page by 5.
      sbScrollPreviewVer->setValue(sbScrollPreviewVer->value() + (forward ? -1 : 1));
    } else if (forward) {
      PreviousPage();
    } else {
      NextPage();
    }
    return true;
  } else if (watched == pboxPreview && event->type() == QEvent::MouseButtonPress) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton) {
      PreviewLastCursor = mouse->globalPosition().toPoint();
      pboxPreview->setCursor(Qt::SizeAllCursor);
    }
  } else if (watched == pboxPreview && event->type() == QEvent::MouseButtonRelease) {
    PreviewLastCursor = {-1, -1};
    pboxPreview->unsetCursor();
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace kp
