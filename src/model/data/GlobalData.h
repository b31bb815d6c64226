// Named values that belong to no record or label and that every label, formula and script of
// the process sees: persistent ones kept in GlobalData.json, session ones until the program
// ends. Names carry their scope as a prefix ("persistent.LastBatch", "session.Operator").
#pragma once

#include "foundation/Conversions.h"
#include "foundation/JsonHelpers.h"
#include "model/data/DataRec.h"

#include <QString>
#include <QVariant>

namespace kp {

class TGlobalData {
 public:
  static inline const QString kPersistent = QStringLiteral("persistent");
  static inline const QString kSession = QStringLiteral("session");

  // The name with "<scope>." in front unless it starts with it (letter case ignored).
  static QString AddScope(const QString& name, const QString& scope);
  // The name without a leading "persistent." or "session." (letter case ignored).
  static QString RemoveScope(const QString& name);
  // "persistent" or "session" for a scoped name, else empty.
  static QString GetFieldScope(const QString& name);

  // The record of exactly "persistent" or "session"; none for any other text.
  TDataRec* GetScope(const QString& scope);

  // The value of the name in the scope (empty: persistent); unassigned when there is none or
  // the scope is unknown.
  QVariant GetValue(const QString& fieldName, const QString& scope);
  // Stores the value in the scope; an empty or unknown scope stores nothing. Not saved here.
  void SetValue(const QString& fieldName, const QVariant& fieldValue, const QString& scope);

  // The print-data folder + "GlobalData.json".
  static QString GetFileName();
  // An empty name means GetFileName. A file that exists but cannot be read in full is copied
  // aside (the copy named in the log) before anything writes over it. Error text.
  QString LoadFromFile(const QString& fileName = QString());
  QString SaveToFile(const QString& fileName = QString()) const;
  QString FromJSON(const Json& obj);
  QString FromJSON(const QString& jsonData);
  QString ToJSON(Json& obj) const;

  TDataRec Session;
  TDataRec Persistent;
  TDateTime ModifiedDate = 0;  // as read from the file; written back unchanged
  int Version = 0;

 private:
  // The catalogue's definition of the full name, marked as a global value.
  static TFieldProps* FieldOf(const QString& fullName);
};

}  // namespace kp
