// The formula editors' seams: the data field picker, the currency-symbol picker and the
// routine that adds a part to a formula live in the designer's libraries above this one, which
// install them before the editors show (a test the ones it needs). Main thread only.
#pragma once

#include <QString>

#include <functional>

class QEvent;
class QWidget;

namespace kp {

class TVisualDesign;

// Each may be empty.
struct TFormulaEditorsContext {
  // Picks a data field for the design; current comes in as the template variable name to
  // preselect and goes out as the chosen one. False when cancelled. None: the name is asked
  // for in an input question.
  std::function<bool(QString& templateVarName, TVisualDesign* design, QWidget* parent)>
      PickDataField;
  // Picks a currency symbol in a font: true with the symbol, the font possibly changed.
  std::function<bool(QString& fontName, QString& symbol)> PickCurrencySymbol;
  // Adds a data field (0), a text (1) or a currency symbol (2) to a formula, asking where:
  // the error text, "OperationCanceledByUser" when cancelled, empty on success.
  std::function<QString(QString& formulaText, int kind, QString& currencyFontName)>
      AddPartToFormula;
};

const TFormulaEditorsContext& FormulaEditorsContext();
void InstallFormulaEditorsContext(const TFormulaEditorsContext& context);

// The editors' helpers over the seams.
// The data field: through the picker, else an input question. False when cancelled.
bool PickFormulaDataField(QString& templateVarName, TVisualDesign* design, QWidget* parent);
// A click, Enter or Space on a read-only data field edit: the event that opens its picker.
bool IsDataFieldEditActivation(const QEvent& event);
// Starts the desktop's character map program; shows a message when none is installed.
void OpenCharacterMap(QWidget* parent);

}  // namespace kp
