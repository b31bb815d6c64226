// The designer windows' seams: the program's global data that the field trees offer, the field
// source of the open designer window, the currency-symbol picker of formula insertion, and the
// sub-editors of the element property dialog. The program's composition installs what it has
// before the windows show (a test the ones it needs); the designer window's field tree puts its
// source in while it exists. Main thread only: installed and read there.
#pragma once

#include "foundation/ContentType.h"

#include <QString>

#include <functional>

namespace kp {

class TDataRec;
class TGlobalData;
class TVisualLabelElement;
struct TDesignerFieldsSource;

// Picks a currency symbol in a font (the insert-icon dialog's currency page): true with the
// symbol, the font possibly changed; false when cancelled.
using TCurrencySymbolPicker = std::function<bool(QString& fontName, QString& symbol)>;

// The sub-editors the element property dialog opens; the designer installs the formula and
// script designers.
struct TPropertyDialogEditors {
  // Edits a formula or script of the type (ctUnknown: from its marker) for the element: true
  // with the new text. Without one a plain multi-line input is used.
  std::function<bool(QString& text, TContentType type, TVisualLabelElement& element,
                     TDataRec* dynamicData)>
      EditFormula;
  // The display-format editor on a formula: the new formula (unchanged on cancel). Without one
  // "Customize display format" is hidden.
  std::function<QString(const QString& formula)> EditDisplayFormat;
  // The formula designer on a formula of the element, whose Apply and OK hand the new text (with
  // its marker) to onApply at once; the currency-symbol font is the element's. None: the data
  // source page uses EditFormula.
  std::function<void(const QString& text, const QString& currencyFont, TVisualLabelElement& element,
                     TDataRec* dynamicData,
                     const std::function<void(const QString& text)>& onApply)>
      DesignFormula = {};
};

// Each may be empty.
struct TDesignerContext {
  // The global data whose variables the field trees list; none: no such group.
  std::function<TGlobalData*()> FieldTreeGlobalData = {};
  // The source of the open designer window's field tree, which every field tree asks; none while
  // no designer window is open. Not owned.
  const TDesignerFieldsSource* OpenDesignerFieldsSource = nullptr;
  // None: the currency part of a formula cannot be picked.
  TCurrencySymbolPicker CurrencySymbolPicker = {};
  // The element property dialog's sub-editors.
  TPropertyDialogEditors Editors = {};
};

const TDesignerContext& DesignerContext();
void InstallDesignerContext(const TDesignerContext& context);

}  // namespace kp
