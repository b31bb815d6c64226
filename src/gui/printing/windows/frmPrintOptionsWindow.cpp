/*
 * Edits the user's print settings in place: each change of a check box, the rule list or the
 * printer box is written to the current user settings at once, so closing has nothing left to save
 * or undo. LoadFromSettings fills the controls at construction and again whenever the window
 * becomes active. While it runs, loading_ keeps the change handlers from writing back. The two
 * action buttons only end the dialog with their own result codes, which Execute hands to the
 * caller.
 */
#include "gui/printing/windows/frmPrintOptionsWindow.h"

#include "gui/shell/DialogParent.h"
#include "gui/shell/WindowRoutines.h"

#include "foundation/UserInteraction.h"
#include "model/ModelContext.h"
#include "model/requests/PrintChoices.h"
#include "model/settings/UserSettings.h"
#include "print/settings/CupsQueue.h"
#include "print/settings/PrintSettings.h"
#include "print/settings/PrinterList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kp {

namespace {

// The rule list's entries after the first, in the order of TPrinterSelectMethod.
constexpr int kSelectedHereEntry = 1 + psmSelected;

// Prefers the printer list's own reader, when a list exists and has one set, and otherwise asks
// CUPS for the names.
QStringList ReadPrintersAfresh() {
  if (TPrinterList* list = PrinterList(); list && list->ReadPrinterNames)
    return list->ReadPrinterNames();
  return CupsPrinterNames();
}

}  // namespace

// Turns Qt's rejected result into mrCancel and passes other codes on, so the caller can tell which
// action button ended the dialog.
int TfrmPrintOptionsWindow::Execute(TVisualLabel* currentLabel, QWidget* owner) {
  TfrmPrintOptionsWindow window(currentLabel, owner);
  const int result = window.exec();
  return result == QDialog::Rejected ? mrCancel : result;
}

TfrmPrintOptionsWindow::TfrmPrintOptionsWindow(TVisualLabel* currentLabel, QWidget* parent)
    : QDialog(parent), currentLabel_(currentLabel) {
  setObjectName(QStringLiteral("frmPrintOptionsWindow"));
  setWindowTitle(QStringLiteral("Print options and actions (all labels)"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  // Both must be set before LoadFromSettings runs at the end of the constructor. They are called
  // anew at each load, and an empty one is skipped there.
  ReadInstalledPrinters = ReadPrintersAfresh;
  DefaultPrinterName = [] { return TPrintSettings::GetDefaultPrinterName(); };

  // Builds a check box bound to one boolean setting through a member pointer. The settings object
  // is looked up at each toggle and not kept, and with none present the toggle changes only the
  // box.
  const auto box = [this](const char* caption, bool TUserSettings::*setting) {
    auto* check = new QCheckBox(QString::fromUtf8(caption), this);
    connect(check, &QCheckBox::toggled, this, [this, setting](bool on) {
      if (loading_) return;
      if (TUserSettings* user = CurrentUserSettings()) user->*setting = on;
    });
    return check;
  };
  chbClearMarksForPrintingAfterPrinting_ =
      box("Clear print marks after printing", &TUserSettings::ClearMarksForPrintingAfterPrinting);
  chbPrintAllOpenLabels_ = box("Print all open labels", &TUserSettings::PrintAllOpenLabels);
  chbGroupPagesByLabelTemplate_ = box("Group pages by label", &TUserSettings::GroupByLabelTemplate);
  chbPauseBeforePrintingEachRecord_ =
      box("Pause before printing each record", &TUserSettings::PauseBeforePrintingEachRecord);
  chbPauseBeforePrintingEachRecord_->setToolTip(
      QStringLiteral("Pauses after printing each record and asks the user to continue or cancel. "
                     "Useful for step-by-step control of the printing process."));
  chbPrintSelectedDesignOnly_ =
      box("Print selected design only", &TUserSettings::PrintSelectedDesignOnly);

  cbPrinterSelectMethod_ = new QComboBox(this);
  cbPrinterSelectMethod_->addItems(
      {QStringLiteral("Use the printer selection rule defined in label properties"),
       QStringLiteral("Last used or default"), QStringLiteral("Always default"),
       QStringLiteral("Selected here")});
  // Connected after the entries are added: adding them selects the first one, and RuleChosen would
  // then reach for cbSelectedPrinter_ before it exists.
  connect(cbPrinterSelectMethod_, &QComboBox::currentIndexChanged, this,
          &TfrmPrintOptionsWindow::RuleChosen);
  cbSelectedPrinter_ = new QComboBox(this);
  // Editable so that a name missing from the list can be shown and typed; NoInsert keeps typed
  // text from becoming a list entry.
  cbSelectedPrinter_->setEditable(true);
  cbSelectedPrinter_->setInsertPolicy(QComboBox::NoInsert);
  connect(cbSelectedPrinter_, &QComboBox::currentTextChanged, this,
          &TfrmPrintOptionsWindow::PrinterTextChanged);

  auto* options = new QVBoxLayout;
  for (QCheckBox* check : {chbClearMarksForPrintingAfterPrinting_, chbPrintAllOpenLabels_,
                           chbGroupPagesByLabelTemplate_, chbPauseBeforePrintingEachRecord_,
                           chbPrintSelectedDesignOnly_})
    options->addWidget(check);
  options->addSpacing(8);
  options->addWidget(new QLabel(QStringLiteral("Printer selection behavior:"), this));
  options->addWidget(cbPrinterSelectMethod_);
  options->addWidget(cbSelectedPrinter_);

  btnPrintPdf_ = new QPushButton(QStringLiteral("Print external PDF file..."), this);
  btnPrintJob_ = new QPushButton(QStringLiteral("Print Kestrelpad print job..."), this);
  connect(btnPrintPdf_, &QPushButton::clicked, this, [this] { done(mrPrintExternalPdfFile); });
  connect(btnPrintJob_, &QPushButton::clicked, this, [this] { done(mrPrintKestrelpadPrintJob); });
  auto* actionsGroup = new QGroupBox(QStringLiteral("Actions"), this);
  auto* actions = new QHBoxLayout(actionsGroup);
  actions->addWidget(btnPrintPdf_);
  actions->addWidget(btnPrintJob_);
  actions->addStretch();

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
  close->setAutoDefault(false);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(options);
  layout->addWidget(actionsGroup);
  layout->addStretch();
  layout->addWidget(buttons);
  setMinimumWidth(420);
  LoadFromSettings();
}

// Reloads on activation, so settings or printers changed while another window was active show up
// on return.
bool TfrmPrintOptionsWindow::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) LoadFromSettings();
  return QDialog::event(event);
}

// Fills the printer list, preselects the default printer and then lets a saved printer name
// override it. Without user settings the check boxes and the rule keep their present state.
void TfrmPrintOptionsWindow::LoadFromSettings() {
  // Clearing and refilling the printer box emits text changes. Unguarded, PrinterTextChanged would
  // overwrite SelectedPrinter before it is read further down.
  loading_ = true;
  cbSelectedPrinter_->clear();
  QStringList printers = ReadInstalledPrinters ? ReadInstalledPrinters() : QStringList();
  printers << TPrintSettings::GetBuiltInPrintersForShow();
  cbSelectedPrinter_->addItems(printers);
  if (DefaultPrinterName) {
    const int index = cbSelectedPrinter_->findText(DefaultPrinterName());
    if (index >= 0) cbSelectedPrinter_->setCurrentIndex(index);
  }
  if (const TUserSettings* user = CurrentUserSettings()) {
    chbClearMarksForPrintingAfterPrinting_->setChecked(user->ClearMarksForPrintingAfterPrinting);
    chbPrintAllOpenLabels_->setChecked(user->PrintAllOpenLabels);
    chbGroupPagesByLabelTemplate_->setChecked(user->GroupByLabelTemplate);
    chbPauseBeforePrintingEachRecord_->setChecked(user->PauseBeforePrintingEachRecord);
    chbPrintSelectedDesignOnly_->setChecked(user->PrintSelectedDesignOnly);
    // Entry 0 stands for the label's own rule, so a stored method is shown one place further down:
    // method 1 selects entry 2, "Always default". A value above psmSelected is capped and shows as
    // "Selected here".
    cbPrinterSelectMethod_->setCurrentIndex(
        user->UsePrinterSelectMethodFromLabel
            ? 0
            : 1 + std::min<int>(user->PrinterSelectMethod, psmSelected));
    // A printer that is no longer installed still shows as text.
    if (!user->SelectedPrinter.trimmed().isEmpty())
      cbSelectedPrinter_->setCurrentText(
          TPrintSettings::GetPrinterNameForShowFromName(user->SelectedPrinter));
  }
  // Needed as well as the call in RuleChosen, because setting an index that is already current
  // emits no signal.
  UpdatePrinterVisibility();
  for (QPushButton* button : {btnPrintPdf_, btnPrintJob_})
    button->setMinimumWidth(FitControlWidthToText(button, 0, true));
  loading_ = false;
}

// Reverses the mapping of LoadFromSettings: entry 2 clears the label flag and stores method 1.
// Entry 0 sets only the flag, so the earlier method stays stored. The visibility update also runs
// during loading, when nothing is written.
void TfrmPrintOptionsWindow::RuleChosen(int index) {
  if (!loading_ && index >= 0) {
    if (TUserSettings* user = CurrentUserSettings()) {
      user->UsePrinterSelectMethodFromLabel = index == 0;
      if (index > 0) user->PrinterSelectMethod = static_cast<std::uint8_t>(index - 1);
    }
  }
  UpdatePrinterVisibility();
}

// Runs for each edit of the text as well as for a choice from the list. The box holds display
// names, so the text is converted back to the printer name before it is stored.
void TfrmPrintOptionsWindow::PrinterTextChanged(const QString& text) {
  if (loading_) return;
  if (TUserSettings* user = CurrentUserSettings())
    user->SelectedPrinter = TPrintSettings::GetPrinterNameFromNameForShow(text.trimmed());
}

void TfrmPrintOptionsWindow::UpdatePrinterVisibility() {
  // setVisible(true) on a child of a hidden window would show it on its own; the flag waits.
  cbSelectedPrinter_->setHidden(cbPrinterSelectMethod_->currentIndex() != kSelectedHereEntry);
  // Fits the window to the shown or hidden printer box; before the first show there is nothing to
  // refit.
  if (isVisible()) adjustSize();
}

}  // namespace kp
