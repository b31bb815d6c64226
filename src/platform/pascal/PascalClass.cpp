/*
 * Builds a host class from declarations written in script syntax and answers the compiler's member
 * lookups. AddConstructor, AddMethod and AddProperty all go through AddMember, which has
 * TPascalCompiler parse the heading against the owning library and then binds the host functions
 * to it. FindMember and DefaultProperty walk from the class up through its parents, so the nearest
 * declaration wins.
 */
#include "platform/pascal/PascalClass.h"

#include "platform/pascal/PascalCompiler.h"
#include "platform/pascal/PascalLibrary.h"

namespace kp {

TPascalClass::TPascalClass(QString name, const TPascalClass* parent, TPascalLibrary* library)
    : name_(std::move(name)), parent_(parent), library_(library) {
  // The class owns the type that stands for it, and the two point at each other; the address of
  // type_ is handed out, so the class must stay where it was built.
  type_.kind = TPascalTypeKind::Class;
  type_.name = name_;
  type_.cls = this;
}

bool TPascalClass::InheritsFrom(const TPascalClass* ancestor) const {
  for (const TPascalClass* c = this; c; c = c->parent_)
    if (c == ancestor) return true;
  return false;
}

QString TPascalClass::AddConstructor(const QString& declaration, TPascalNativeFunction function) {
  return AddMember(TPascalMemberKind::Constructor, declaration, std::move(function), {});
}

QString TPascalClass::AddMethod(const QString& declaration, TPascalNativeFunction function) {
  return AddMember(TPascalMemberKind::Method, declaration, std::move(function), {});
}

QString TPascalClass::AddProperty(const QString& declaration, TPascalNativeFunction getter,
                                  TPascalNativeFunction setter) {
  return AddMember(TPascalMemberKind::Property, declaration, std::move(getter), std::move(setter));
}

QString TPascalClass::AddMember(TPascalMemberKind kind, const QString& declaration,
                                TPascalNativeFunction function, TPascalNativeFunction setter) {
  TPascalHeading heading;
  const QString error = TPascalCompiler::ParseHeading(*library_, declaration, heading);
  if (!error.isEmpty()) return error;
  // The heading's own word must agree with the Add function used: "property Count: Integer" given
  // to AddMethod is refused. A method may be a function or a procedure.
  const bool fits =
      (kind == TPascalMemberKind::Constructor &&
       heading.kind == TPascalHeading::Kind::Constructor) ||
      (kind == TPascalMemberKind::Property && heading.kind == TPascalHeading::Kind::Property) ||
      (kind == TPascalMemberKind::Method && (heading.kind == TPascalHeading::Kind::Function ||
                                             heading.kind == TPascalHeading::Kind::Procedure));
  if (!fits) return QStringLiteral("Wrong kind of declaration: %1").arg(declaration);
  if (!function) return QStringLiteral("No function given for %1").arg(heading.name);
  auto member = std::make_unique<TPascalMember>();
  member->kind = kind;
  member->name = heading.name;
  member->signature = std::move(heading.signature);
  // A constructor heading names no result, so its result is set to this class.
  if (kind == TPascalMemberKind::Constructor) member->signature.result = &type_;
  member->function = std::move(function);
  member->setter = std::move(setter);
  member->isDefault = heading.isDefault;
  member->owner = this;
  // The raw pointers kept here and in byName_ stay valid as members_ grows, because each member
  // has its own allocation; they must be taken before the move below.
  if (member->isDefault) defaultProperty_ = member.get();
  byName_.insert(member->name.toLower(), member.get());
  members_.push_back(std::move(member));
  return QString();
}

const TPascalMember* TPascalClass::FindMember(const QString& name) const {
  const QString key = name.toLower();
  for (const TPascalClass* c = this; c; c = c->parent_)
    if (const TPascalMember* m = c->byName_.value(key, nullptr)) return m;
  return nullptr;
}

const TPascalMember* TPascalClass::DefaultProperty() const {
  for (const TPascalClass* c = this; c; c = c->parent_)
    if (c->defaultProperty_) return c->defaultProperty_;
  return nullptr;
}

}  // namespace kp
