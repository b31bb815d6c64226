/*
 * Lets the user edit four event scripts, each through its own button. A TEvent value ties a button
 * to its script: ScriptOf reads it, SetScript writes it and ButtonOf finds the button to refresh.
 * The print preparation script belongs to the label, the other three to the current design. A
 * click runs EditEventScript, which writes an accepted script, tells the owner and reloads the
 * buttons.
 */
#include "gui/labelproperties/pages/LabelEventsPage.h"

#include "gui/labelproperties/pages/LabelPageContext.h"

#include "gui/importsettings/ImportSettingsContext.h"
#include "gui/importsettings/pages/PageWidgets.h"
#include "render/VisualLabel.h"
#include "template/Design.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

namespace kp {

TLabelEventsPage::TLabelEventsPage(const TLabelPageContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
  setObjectName(QStringLiteral("tsEvents"));
  panPrintEvents = new QWidget(this);
  panPrintEvents->setObjectName(QStringLiteral("panPrintEvents"));
  auto* printEvents = new QVBoxLayout(panPrintEvents);
  printEvents->setContentsMargins(0, 0, 0, 0);
  // Builds one group and hands its button back through the reference parameter, so the matching
  // member is set by the call. The parent decides which groups ShowFor hides together.
  const auto group = [this](QWidget* parent, const char* name, const QString& caption,
                            const QString& note, const char* buttonName, QPushButton*& button,
                            TEvent event) {
    auto* box = new QGroupBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(NewNote(note, box));
    button = new QPushButton(box);
    button->setObjectName(QString::fromLatin1(buttonName));
    layout->addWidget(button, 0, Qt::AlignLeft);
    // The event is captured by value, because the parameter is gone by the time the button is
    // clicked.
    connect(button, &QPushButton::clicked, this, [this, event] { EditEventScript(event); });
    return box;
  };
  gbOnPrintPrepare =
      group(panPrintEvents, "gbOnPrintPrepare", QStringLiteral("On print data preparation"),
            QStringLiteral("Runs when preparing print data for all designs before "
                           "preview or printing."),
            "btnOnPrintPrepare_EditScript", btnOnPrintPrepare_EditScript, evPrintPrepare);
  gbOnBeforePrint =
      group(panPrintEvents, "gbOnBeforePrint", QStringLiteral("Before print"),
            QStringLiteral("Runs before printing this design."), "btnOnBeforePrint_EditScript",
            btnOnBeforePrint_EditScript, evBeforePrint);
  gbOnAfterPrint = group(panPrintEvents, "gbOnAfterPrint", QStringLiteral("After print"),
                         QStringLiteral("Runs after printing this design."),
                         "btnOnAfterPrint_EditScript", btnOnAfterPrint_EditScript, evAfterPrint);
  printEvents->addWidget(gbOnPrintPrepare);
  printEvents->addWidget(gbOnBeforePrint);
  printEvents->addWidget(gbOnAfterPrint);
  // Placed on the page itself and not in panPrintEvents, so that it can be shown while the print
  // events are hidden.
  gbBeforeFormShow =
      group(this, "gbBeforeFormShow", QStringLiteral("Before form display"),
            QStringLiteral("Runs before the form is displayed."), "btnOnBeforeFormShow_EditScript",
            btnOnBeforeFormShow_EditScript, evBeforeFormShow);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(gbBeforeFormShow);
  layout->addWidget(panPrintEvents);
  layout->addStretch(1);
}

// The default branch stands for evBeforeFormShow, as it does in ScriptOf and SetScript. A new
// event needs its own case in all three and a place in the list in Load, or it would share the
// form script.
QPushButton* TLabelEventsPage::ButtonOf(TEvent event) const {
  switch (event) {
    case evPrintPrepare:
      return btnOnPrintPrepare_EditScript;
    case evBeforePrint:
      return btnOnBeforePrint_EditScript;
    case evAfterPrint:
      return btnOnAfterPrint_EditScript;
    default:
      return btnOnBeforeFormShow_EditScript;
  }
}

QString TLabelEventsPage::ScriptOf(TEvent event) const {
  // Handled before the design is tested, since this script lives in the label and can be read with
  // no design present. A missing label or design gives an empty script.
  if (event == evPrintPrepare)
    return context_.Label ? context_.Label->OnPrintPrepareScript() : QString();
  if (!context_.Design) return {};
  switch (event) {
    case evBeforePrint:
      return context_.Design->OnBeforePrintScript();
    case evAfterPrint:
      return context_.Design->OnAfterPrintScript();
    default:
      return context_.Design->OnBeforeFormShowScript();
  }
}

// Mirrors ScriptOf and must send each event to the same place. If the label or design it needs is
// missing, the script is dropped without a message.
void TLabelEventsPage::SetScript(TEvent event, const QString& script) {
  if (event == evPrintPrepare) {
    if (context_.Label) context_.Label->SetOnPrintPrepareScript(script);
    return;
  }
  if (!context_.Design) return;
  if (event == evBeforePrint)
    context_.Design->SetOnBeforePrintScript(script);
  else if (event == evAfterPrint)
    context_.Design->SetOnAfterPrintScript(script);
  else
    context_.Design->SetOnBeforeFormShowScript(script);
}

void TLabelEventsPage::Load() {
  for (TEvent event : {evPrintPrepare, evBeforePrint, evAfterPrint, evBeforeFormShow}) {
    const QString script = ScriptOf(event);
    // Two languages are told apart here: a text recognised as JavaScript is marked so, and
    // everything else counts as Pascal.
    UpdateContentButton(*ButtonOf(event), script,
                        GetContentTypeOfText(script) == ctJavaScript ? ctJavaScript : ctPascal);
  }
}

// Exactly one of the two parts is visible after this call; the scripts themselves are not touched.
void TLabelEventsPage::ShowFor(bool formDesign) {
  panPrintEvents->setVisible(!formDesign);
  gbBeforeFormShow->setVisible(formDesign);
}

// Works on a copy of the script, so leaving the editor without accepting changes nothing.
void TLabelEventsPage::EditEventScript(TEvent event) {
  TScriptEdit script{ScriptOf(event), false, QString(), false};
  if (!EditScript(script, this)) return;
  SetScript(event, script.Script);
  // Runs after the script is stored, so the owner sees the new text, and before Load, so the
  // buttons show whatever the owner changed. The test is needed because calling an empty
  // std::function throws.
  if (AfterScriptEdit) AfterScriptEdit();
  Load();
}

}  // namespace kp
