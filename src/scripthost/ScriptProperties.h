// The property paths a script reads and writes on its caller: "element.<name>.<property>" (and
// a bare property of the calling element), a data source's user name, password and location,
// and the print context's labels, pages and print result.
#pragma once

#include "scripthost/ScriptRunState.h"

#include <QString>
#include <QVariant>

#include <vector>

namespace kp {

// One step of a property path: "labels[2]" is key "labels", index 2.
struct TPathSegment {
  QString Key;
  int Index = -1;
};

class TScriptProperties : public virtual TScriptRunState {
 public:
  // Unassigned for a path that yields nothing or a run without caller.
  QVariant GetProperty(const QString& propertyPath);
  void SetProperty(const QString& propertyPath, const QVariant& propertyVal, bool isTestMode);
  static std::vector<TPathSegment> ParsePropertyPath(const QString& path);
  // Reads the property (newValue unassigned or empty) or writes it.
  QVariant ResolveProperty(const std::vector<TPathSegment>& segments, const QVariant& newValue,
                           const QString& propertyPath);

  // The script API's functions on property paths.
  QVariant FuncGetProperty(const QString& propertyName);
  void FuncSetProperty(const QString& propertyName, const QVariant& propertyVal);

 protected:
  ~TScriptProperties() = default;
};

}  // namespace kp
