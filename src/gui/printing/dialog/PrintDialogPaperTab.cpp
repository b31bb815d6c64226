/*
 * Holds the three inner tabs for the page, the label arrangement and the bleed, with two set-up
 * links and a toggle beneath them. The tab has one bound control of its own, the toggle. Values
 * and states reach the inner tabs through it: ShowValues of the base class ends in ShowOwnValues,
 * which calls ShowValues on each inner tab, and ShowStates passes the same states on. The links
 * run the set-up commands directly on the shared model.
 */
#include "gui/printing/dialog/PrintDialogPaperTab.h"

#include "gui/printing/dialog/PrintDialogArrangementTab.h"
#include "gui/printing/dialog/PrintDialogBleedTab.h"
#include "gui/printing/dialog/PrintDialogMarkButton.h"
#include "gui/printing/dialog/PrintDialogPageTab.h"
#include "gui/printing/dialog/PrintDialogSetUp.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kp {

TPrintDialogPaperTab::TPrintDialogPaperTab(TPrintDialogModel& model, QWidget* parent)
    : TPrintDialogTab(model, parent) {
  setObjectName(QStringLiteral("tsPaper"));
  auto* layout = new QVBoxLayout(this);
  pcPrintOpt = new QTabWidget(this);
  pcPrintOpt->setObjectName(QStringLiteral("pcPrintOpt"));
  layout->addWidget(pcPrintOpt, 1);
  // The order of the addTab calls fixes the tab numbers, here 0, 1 and 2. ShowStates sets icons
  // and hints by the numbers 0 and 1, so a tab added in front would need those changed too.
  tsPrintOpt_Page = new TPrintDialogPageTab(model, pcPrintOpt);
  pcPrintOpt->addTab(tsPrintOpt_Page, QStringLiteral("Page"));
  tsPrintOpt_LabelArrangement = new TPrintDialogArrangementTab(model, pcPrintOpt);
  pcPrintOpt->addTab(tsPrintOpt_LabelArrangement, QStringLiteral("Label arrangement"));
  tsPrintOpt_Bleed = new TPrintDialogBleedTab(model, pcPrintOpt);
  pcPrintOpt->addTab(tsPrintOpt_Bleed, QStringLiteral("Bleed"));

  // The text is put into rich text as it is, so it must not contain characters that have a meaning
  // in markup. The target "#" leads nowhere; it only makes the label emit linkActivated.
  const auto link = [this](const char* name, const QString& text, const QString& hint) {
    auto* label =
        new QLabel(QStringLiteral("<a href=\"#\">") + text + QStringLiteral("</a>"), this);
    label->setObjectName(QString::fromLatin1(name));
    label->setToolTip(hint);
    // Lets the links be reached and activated with the keyboard as well as the mouse.
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    return label;
  };
  lblSetLayoutFromCatalog =
      link("lblSetLayoutFromCatalog", QStringLiteral("Set up sheet labels"),
           QStringLiteral("Configure printing for sheet labels (Avery, etc.)"));
  lblSetParametersForPrintingOnARollOfLabels =
      link("lblSetParametersForPrintingOnARollOfLabels", QStringLiteral("Set up roll labels"),
           QStringLiteral("Configure printing for roll-based label printers (thermal, etc.)"));
  connect(lblSetLayoutFromCatalog, &QLabel::linkActivated, this,
          [this] { SetUpSheetLabels(model_); });
  connect(lblSetParametersForPrintingOnARollOfLabels, &QLabel::linkActivated, this,
          [this] { SetUpRollLabels(model_); });
  auto* links = new QHBoxLayout;
  links->addWidget(lblSetLayoutFromCatalog);
  links->addSpacing(16);
  links->addWidget(lblSetParametersForPrintingOnARollOfLabels);
  links->addStretch(1);
  layout->addLayout(links);

  // Bound to its field, so the base class fills it and ShowOwnValues can leave it out.
  toggleswitchUseLabelsLayoutFromTemplate =
      NewFlag(QStringLiteral("Use label print settings"), this,
              TPrintDialogField::UseLabelPrintSettings, "toggleswitchUseLabelsLayoutFromTemplate");
  toggleswitchUseLabelsLayoutFromTemplate->setToolTip(
      QStringLiteral("Label print settings are defined in Label properties."));
  layout->addWidget(toggleswitchUseLabelsLayoutFromTemplate);
}

// Each inner tab counts its own quiet, and this tab's quiet does not cover them. They must
// therefore be filled through ShowValues, or their controls would hand the shown values back as
// edits.
void TPrintDialogPaperTab::ShowOwnValues() {
  tsPrintOpt_Page->ShowValues();
  tsPrintOpt_LabelArrangement->ShowValues();
  tsPrintOpt_Bleed->ShowValues();
}

void TPrintDialogPaperTab::ShowStates(const TPrintDialogStates& states) {
  pcPrintOpt->setTabIcon(0, TPrintDialogMarkButton::Picture(style(), states.pageTabMark));
  pcPrintOpt->setTabIcon(1, TPrintDialogMarkButton::Picture(style(), states.arrangementTabMark));
  pcPrintOpt->setTabToolTip(0, states.pageTabHint);
  pcPrintOpt->setTabToolTip(1, states.arrangementTabHint);
  tsPrintOpt_Page->ShowStates(states);
  tsPrintOpt_LabelArrangement->ShowStates(states);
  tsPrintOpt_Bleed->ShowStates(states);
  // The toggle and both links go together: when printJob is set, none of them is offered.
  toggleswitchUseLabelsLayoutFromTemplate->setVisible(!states.printJob);
  lblSetLayoutFromCatalog->setVisible(!states.printJob);
  lblSetParametersForPrintingOnARollOfLabels->setVisible(!states.printJob);
}

}  // namespace kp
