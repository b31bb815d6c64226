// What formulas need from the layers above them: the object a formula runs for, property paths
// resolved by the script host, and global data. Those layers implement the interfaces; the
// program's context installs them in the scripting context (ScriptingContext.h).
#pragma once

#include <QString>
#include <QVariant>

namespace kp {

// The object a formula is evaluated for (a label element, a trigger); formulas only hand it on.
class IFormulaCaller {
 public:
  virtual ~IFormulaCaller() = default;
};

// What the context functions of formulas change on a label element they run for (the visual
// label element implements it besides IFormulaCaller); other callers lack it.
class IFormulaLabelElement {
 public:
  virtual ~IFormulaLabelElement() = default;
  // The element's label is open in the designer.
  virtual bool IsEditorMode() const = 0;
  // The text the element's drawing shows as its error.
  virtual void SetErrorsInfo(const QString& text) = 0;
  // The characters after which the element's text may wrap.
  virtual void SetWrapCharacters(const QString& characters) = 0;
  // The symbology and the human-readable text switch that win over the element's own settings
  // until the next evaluation.
  virtual void SetBarcodeTypeSetUpFromFunction(int barcodeType) = 0;
  virtual void SetBarcodeShowTextSetUpFromFunction(bool showText) = 0;
};

// Property paths such as "element.text" of the object a formula runs for.
class IFormulaPropertyHost {
 public:
  virtual ~IFormulaPropertyHost() = default;
  // False, with an error text, when the path does not resolve for the caller.
  virtual bool GetProperty(IFormulaCaller* caller, const QString& path, QVariant& value,
                           QString& error) = 0;
  virtual bool SetProperty(IFormulaCaller* caller, const QString& path, const QVariant& value,
                           QString& error) = 0;
};

// Named values shared by every label, in the scopes "persistent" and "session".
class IFormulaGlobalData {
 public:
  virtual ~IFormulaGlobalData() = default;
  // The value of the field (its name may carry the scope prefix) in the scope; unassigned for
  // a name without a value and for any other scope.
  virtual QVariant GetValue(const QString& fieldName, const QString& scope) = 0;
};

// The implementations of the scripting context; none when none is installed.
IFormulaPropertyHost* FormulaPropertyHost();
IFormulaGlobalData* FormulaGlobalData();

// "persistent" or "session" when the name begins with that scope and ".", ignoring case; else
// the empty text.
QString FormulaFieldScope(const QString& fieldName);

}  // namespace kp
