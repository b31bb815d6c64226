// What a compiler can name besides the script's own declarations: host functions, types,
// classes and variables, and the allowed units. A library falls back to its parent (the
// system library with the run-time routines) for names it does not have.
#pragma once

#include "platform/pascal/PascalCall.h"
#include "platform/pascal/PascalClass.h"
#include "platform/pascal/PascalType.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <memory>
#include <vector>

namespace kp {

struct TPascalNativeEntry {
  QString name;
  TPascalSignature signature;
  TPascalNativeFunction function;
  // No effect on script variables: the compiler may append to a text in place around it.
  bool pure = false;
};

struct TPascalConstant {
  QString name;
  const TPascalType* type = nullptr;
  TPascalValue value;
};

struct TPascalHostVariable {
  QString name;
  const TPascalType* type = nullptr;
};

class TPascalLibrary {
 public:
  explicit TPascalLibrary(std::shared_ptr<const TPascalLibrary> parent);
  TPascalLibrary(const TPascalLibrary&) = delete;
  TPascalLibrary& operator=(const TPascalLibrary&) = delete;

  const TPascalLibrary* Parent() const { return parent_.get(); }

  // Registration; each returns an error text (empty on success). Later registrations of the
  // same name replace earlier ones for programs compiled afterwards.
  QString AddFunction(const QString& declaration, TPascalNativeFunction function,
                      bool pure = false);
  QString AddType(const QString& name, const QString& declaration);
  // The parent must already be known (empty means TObject).
  TPascalClass* AddClass(const QString& name, const QString& parentName, QString* error);
  QString AddVariable(const QString& name, const QString& typeName);
  void AllowUnit(const QString& unitName);
  // A unit that a "uses" clause names in vain, with the reason the compiler gives.
  void RefuseUnit(const QString& unitName, const QString& reason);
  void AddConstant(const QString& name, const TPascalType* type, const TPascalValue& value);
  // Takes ownership of a type built by a registration.
  const TPascalType* Adopt(std::unique_ptr<TPascalType> type);

  // Look-ups by name, this library first, then its parent.
  const TPascalNativeEntry* FindFunction(const QString& name) const;
  const TPascalType* FindType(const QString& name) const;
  const TPascalClass* FindClass(const QString& name) const;
  const TPascalConstant* FindConstant(const QString& name) const;
  bool IsUnitAllowed(const QString& unitName) const;
  // The reason a refused unit is not available; empty for units nobody refused.
  QString RefusedUnitReason(const QString& unitName) const;
  // Host variables of this library and its parents, in registration order.
  std::vector<const TPascalHostVariable*> Variables() const;

 private:
  std::shared_ptr<const TPascalLibrary> parent_;
  std::vector<std::unique_ptr<TPascalNativeEntry>> functionStore_;
  QHash<QString, const TPascalNativeEntry*> functions_;
  std::vector<std::unique_ptr<TPascalType>> typeStore_;
  QHash<QString, const TPascalType*> types_;
  std::vector<std::unique_ptr<TPascalClass>> classStore_;
  QHash<QString, const TPascalClass*> classes_;
  std::vector<std::unique_ptr<TPascalHostVariable>> variableStore_;
  QHash<QString, const TPascalHostVariable*> variables_;
  QHash<QString, TPascalConstant> constants_;
  QSet<QString> units_;
  QHash<QString, QString> refusedUnits_;
};

// The process-wide library of the run-time routines, the classes unit (TObject, TStrings,
// TStringList, the exception classes) and the units every script may name.
std::shared_ptr<const TPascalLibrary> PascalSystemLibrary();

}  // namespace kp
