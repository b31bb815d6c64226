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
