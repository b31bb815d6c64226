// A host class as scripts see it: constructors, methods and properties bound to host
// functions, with single inheritance between classes.
#pragma once

#include "platform/pascal/PascalCall.h"
#include "platform/pascal/PascalType.h"

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

namespace kp {

class TPascalLibrary;

enum class TPascalMemberKind : quint8 { Constructor, Method, Property };

struct TPascalMember {
  TPascalMemberKind kind = TPascalMemberKind::Method;
  QString name;
  // Methods and constructors: their parameters and result. Properties: the index parameters
  // and the property type as result.
  TPascalSignature signature;
  TPascalNativeFunction function;  // method, constructor or property reader
  TPascalNativeFunction setter;    // property writer; none for read-only properties
  bool isDefault = false;          // the array property that obj[i] reaches
  const TPascalClass* owner = nullptr;
};

class TPascalClass {
 public:
  TPascalClass(QString name, const TPascalClass* parent, TPascalLibrary* library);
  TPascalClass(const TPascalClass&) = delete;
  TPascalClass& operator=(const TPascalClass&) = delete;

  const QString& Name() const { return name_; }
  const TPascalClass* Parent() const { return parent_; }
  const TPascalType* Type() const { return &type_; }
  bool InheritsFrom(const TPascalClass* ancestor) const;

  // Members are declared as a script would declare them; each returns an error text.
  // "constructor Create(const Msg: string);" – the function returns the new object.
  QString AddConstructor(const QString& declaration, TPascalNativeFunction function);
  // "function GetValue(const Name: string): TJSONValue;" – runs with the object as Self.
  QString AddMethod(const QString& declaration, TPascalNativeFunction function);
  // "property Count: Integer" or "property Items[Index: Integer]: TJSONValue; default". The
  // setter receives the index arguments followed by the new value.
  QString AddProperty(const QString& declaration, TPascalNativeFunction getter,
                      TPascalNativeFunction setter = {});

  // Searches this class, then its ancestors (names compare without regard to case).
  const TPascalMember* FindMember(const QString& name) const;
  const TPascalMember* DefaultProperty() const;

 private:
  QString AddMember(TPascalMemberKind kind, const QString& declaration,
                    TPascalNativeFunction function, TPascalNativeFunction setter);

  QString name_;
  const TPascalClass* parent_;
  TPascalLibrary* library_;
  TPascalType type_;
  std::vector<std::unique_ptr<TPascalMember>> members_;
  QHash<QString, const TPascalMember*> byName_;
  const TPascalMember* defaultProperty_ = nullptr;
};

}  // namespace kp
