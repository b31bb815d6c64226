/*
 * Edits the script that yields a design's printer commands, along with its type. Load takes the
 * script from the context's design into PrinterScript and derives the type from the text itself.
 * After that, ChangeType converts PrinterScript when another type is chosen, and EditText opens
 * the editor that suits the type. Nothing here writes to the design; an accepted edit is announced
 * through the context's ApplyToLabel callback.
 */
#include "gui/labelproperties/pages/PrinterCommandsPage.h"

#include "gui/labelproperties/pages/LabelPageContext.h"

#include "gui/importsettings/ImportSettingsContext.h"
#include "gui/importsettings/pages/PageWidgets.h"
#include "scripting/content/ContentEvaluation.h"
#include "template/Design.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kp {

namespace {

QString TypeHelpText() {
  const QString brace = QStringLiteral("\"{}\"");
  return QStringLiteral(
             "Formula\r\n"
             "     To display values of data fields and text using a formula.\r\n"
             "     You can use functions in the formula (arithmetic operations, formatting, "
             "etc.).\r\n\r\n"
             "Mixed text\r\n"
             "      To display static text along with data fields and formulas. Formulas are "
             "enclosed in curly brackets %1.\r\n\r\n"
             "JavaScript\r\n"
             "      To display values of data fields and text, using the functions and "
             "constructions of the JavaScript language.\r\n\r\n"
             "Pascal script\r\n"
             "      To display values of data fields and text, using the functions and "
             "constructions of the Pascal language.")
      .arg(brace);
}

}  // namespace

TPrinterCommandsPage::TPrinterCommandsPage(const TLabelPageContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
  setObjectName(QStringLiteral("tsPrinterLanguageScript"));
  cboxPrinterLanguageScriptType = new QComboBox(this);
  cboxPrinterLanguageScriptType->setObjectName(QStringLiteral("cboxPrinterLanguageScriptType"));
  // TypeOfIndex and IndexOfType spell out this order, so all three must be changed together.
  cboxPrinterLanguageScriptType->addItems({QStringLiteral("Formula"), QStringLiteral("Mixed text"),
                                           QStringLiteral("JavaScript"),
                                           QStringLiteral("Pascal script")});
  btnPrinterLanguageFormula = new QPushButton(this);
  btnPrinterLanguageFormula->setObjectName(QStringLiteral("btnPrinterLanguageFormula"));
  btnPrinterLanguageScriptType_Help = NewHelpButton(TypeHelpText(), this);
  btnPrinterLanguageScriptType_Help->setObjectName(
      QStringLiteral("btnPrinterLanguageScriptType_Help"));
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("Type:"), this));
  row->addWidget(cboxPrinterLanguageScriptType);
  row->addWidget(btnPrinterLanguageScriptType_Help);
  row->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addWidget(btnPrinterLanguageFormula, 0, Qt::AlignLeft);
  layout->addWidget(
      NewNote(QStringLiteral("The commands (ZPL, CPCL, TSPL, EPL, DPL, etc.) that the "
                             "label sends to the printer for each label."),
              this));
  layout->addStretch(1);
  connect(cboxPrinterLanguageScriptType, &QComboBox::currentIndexChanged, this, [this] {
    // Load selects the type of a script that is already in that type; without the flag, this would
    // convert it from the previous script's type.
    if (!loading_) ChangeType();
  });
  connect(btnPrinterLanguageFormula, &QPushButton::clicked, this, [this] { EditText(); });
}

// The default branch covers index -1, when no item is selected.
TContentType TPrinterCommandsPage::TypeOfIndex(int index) {
  switch (index) {
    case 0:
      return ctFormula;
    case 1:
      return ctTextWithFormulas;
    case 2:
      return ctJavaScript;
    case 3:
      return ctPascal;
    default:
      return ctText;
  }
}

// Reverses TypeOfIndex for the four listed types. Any other type, such as ctText, is shown as
// Formula, so it comes back from TypeOfIndex as ctFormula.
int TPrinterCommandsPage::IndexOfType(TContentType type) {
  switch (type) {
    case ctTextWithFormulas:
      return 1;
    case ctJavaScript:
      return 2;
    case ctPascal:
      return 3;
    default:
      return 0;
  }
}

// Without a design the page keeps its previous script and type.
void TPrinterCommandsPage::Load() {
  if (!context_.Design) return;
  PrinterScript = context_.Design->PrinterScript();
  loading_ = true;
  cboxPrinterLanguageScriptType->setCurrentIndex(IndexOfType(GetContentTypeOfText(PrinterScript)));
  loading_ = false;
  // Taken from the box, not from the text, so that the next conversion starts from the type the
  // user sees: a plain text script counts as a formula.
  oldTemplateScriptContentType = TypeOfIndex(cboxPrinterLanguageScriptType->currentIndex());
  UpdateButton();
}

void TPrinterCommandsPage::UpdateButton() {
  UpdateContentButton(*btnPrinterLanguageFormula, PrinterScript,
                      TypeOfIndex(cboxPrinterLanguageScriptType->currentIndex()));
}

void TPrinterCommandsPage::ChangeType() {
  const TContentType type = TypeOfIndex(cboxPrinterLanguageScriptType->currentIndex());
  // The old type must still be the previous one here; updating it first would make the conversion
  // run from the new type to itself. A change from Formula to JavaScript and then to Pascal
  // converts twice, each time from the latest result.
  PrinterScript = ConvertContentType(oldTemplateScriptContentType, type, PrinterScript);
  oldTemplateScriptContentType = type;
  UpdateButton();
}

// Works on a copy in text, so PrinterScript stays unchanged until the editor is accepted and the
// text really differs.
void TPrinterCommandsPage::EditText() {
  const TContentType type = TypeOfIndex(cboxPrinterLanguageScriptType->currentIndex());
  QString text = PrinterScript;
  bool accepted = false;
  if (type == ctFormula) {
    accepted = EditFormula(text, context_.DynamicData, this);
  } else if (type == ctTextWithFormulas) {
    // Mixed text is edited as a formula text and keeps its own marker.
    QString inner = SetContentTypeMarker(StripContentTypeMarker(text), ctFormula, true);
    accepted = EditFormula(inner, context_.DynamicData, this);
    // Puts the mixed text marker back in place of the formula one. This also runs after a cancel,
    // where accepted is false and the text is dropped.
    text = SetContentTypeMarker(StripContentTypeMarker(inner), ctTextWithFormulas, true);
  } else {
    // Stripping first leaves a single marker, the one for the type chosen in the box, whatever the
    // script carried before.
    TScriptEdit script{SetContentTypeMarker(StripContentTypeMarker(text), type, true), false,
                       QString(), false};
    accepted = EditScript(script, this);
    text = script.Script;
  }
  // Both sides are trimmed, so adding a blank line at the end is no change and does not call
  // ApplyToLabel. The markers are part of the comparison.
  if (!accepted || text.trimmed() == PrinterScript.trimmed()) return;
  PrinterScript = text.trimmed();
  UpdateButton();
  // Called last, when PrinterScript already holds the new text; the callback is optional.
  if (context_.ApplyToLabel) context_.ApplyToLabel();
}

}  // namespace kp
