/*
 * Stores what a host registers for scripts and resolves names case-insensitively, first in one
 * library and then up its chain of parents. Vectors of unique_ptr own the functions, types,
 * classes and variables, while hash tables keyed by the lower-cased name point at them; replacing
 * a name therefore swaps the table's pointer and leaves the older object alive for whoever still
 * holds it. Declarations are parsed against the library being filled, so the names they mention
 * must be registered first. PascalSystemLibrary builds the root of the chain once and shares it.
 */
#include "platform/pascal/PascalLibrary.h"

#include "platform/pascal/PascalCompiler.h"
#include "platform/pascal/PascalException.h"
#include "platform/pascal/PascalRtl.h"
#include "platform/pascal/PascalStringList.h"

#include <limits>

namespace kp {

TPascalLibrary::TPascalLibrary(std::shared_ptr<const TPascalLibrary> parent)
    : parent_(std::move(parent)) {}

QString TPascalLibrary::AddFunction(const QString& declaration, TPascalNativeFunction function,
                                    bool pure) {
  TPascalHeading heading;
  const QString error = TPascalCompiler::ParseHeading(*this, declaration, heading);
  // A failure returns before anything is inserted, so a rejected declaration leaves the function
  // table unchanged.
  if (!error.isEmpty()) return error;
  if (heading.kind != TPascalHeading::Kind::Function &&
      heading.kind != TPascalHeading::Kind::Procedure)
    return QStringLiteral("A function or procedure declaration expected: %1").arg(declaration);
  if (!function) return QStringLiteral("No function given for %1").arg(heading.name);
  auto entry = std::make_unique<TPascalNativeEntry>();
  entry->name = heading.name;
  entry->signature = std::move(heading.signature);
  entry->function = std::move(function);
  entry->pure = pure;
  functions_.insert(entry->name.toLower(), entry.get());
  functionStore_.push_back(std::move(entry));
  return QString();
}

QString TPascalLibrary::AddType(const QString& name, const QString& declaration) {
  const TPascalType* type = nullptr;
  const QString error = TPascalCompiler::ParseTypeDeclaration(*this, name, declaration, type);
  if (!error.isEmpty()) return error;
  // Only the bare pointer is kept here, so the type must be owned elsewhere, for instance through
  // Adopt.
  types_.insert(name.toLower(), type);
  return QString();
}

TPascalClass* TPascalLibrary::AddClass(const QString& name, const QString& parentName,
                                       QString* error) {
  const TPascalClass* parent = nullptr;
  // An empty parent name means TObject, except when TObject itself is being added: that class gets
  // no parent and ends the inheritance chain. The look-up covers parent libraries too, so a host
  // class can derive from a system one.
  if (!parentName.isEmpty() || name.compare(QLatin1String("TObject"), Qt::CaseInsensitive) != 0) {
    const QString parentKey = parentName.isEmpty() ? QStringLiteral("TObject") : parentName;
    parent = FindClass(parentKey);
    if (!parent) {
      if (error) *error = QStringLiteral("Unknown class '%1'").arg(parentKey);
      return nullptr;
    }
  }
  auto cls = std::make_unique<TPascalClass>(name, parent, this);
  TPascalClass* raw = cls.get();
  classes_.insert(name.toLower(), raw);
  classStore_.push_back(std::move(cls));
  if (error) error->clear();
  return raw;
}

QString TPascalLibrary::AddVariable(const QString& name, const QString& typeName) {
  // Registered types and classes are tried before the built-in ones, so a library type can take
  // over a built-in name.
  const TPascalType* type = FindType(typeName.toLower());
  if (!type) type = TPascalBuiltinTypes::Find(typeName);
  if (!type) return QStringLiteral("Unknown type '%1'").arg(typeName);
  auto v = std::make_unique<TPascalHostVariable>();
  v->name = name;
  v->type = type;
  variables_.insert(name.toLower(), v.get());
  variableStore_.push_back(std::move(v));
  return QString();
}

void TPascalLibrary::AllowUnit(const QString& unitName) { units_.insert(unitName.toLower()); }

void TPascalLibrary::RefuseUnit(const QString& unitName, const QString& reason) {
  refusedUnits_.insert(unitName.toLower(), reason);
}

void TPascalLibrary::AddConstant(const QString& name, const TPascalType* type,
                                 const TPascalValue& value) {
  constants_.insert(name.toLower(), TPascalConstant{name, type, value});
}

const TPascalType* TPascalLibrary::Adopt(std::unique_ptr<TPascalType> type) {
  typeStore_.push_back(std::move(type));
  return typeStore_.back().get();
}

const TPascalNativeEntry* TPascalLibrary::FindFunction(const QString& name) const {
  const QString key = name.toLower();
  for (const TPascalLibrary* l = this; l; l = l->parent_.get())
    if (const TPascalNativeEntry* e = l->functions_.value(key, nullptr)) return e;
  return nullptr;
}

const TPascalType* TPascalLibrary::FindType(const QString& name) const {
  const QString key = name.toLower();
  // Within one library a type hides a class of the same name, yet a class in a nearer library
  // still hides a type in a parent.
  for (const TPascalLibrary* l = this; l; l = l->parent_.get()) {
    if (const TPascalType* t = l->types_.value(key, nullptr)) return t;
    if (const TPascalClass* c = l->classes_.value(key, nullptr)) return c->Type();
  }
  return nullptr;
}

const TPascalClass* TPascalLibrary::FindClass(const QString& name) const {
  const QString key = name.toLower();
  for (const TPascalLibrary* l = this; l; l = l->parent_.get())
    if (const TPascalClass* c = l->classes_.value(key, nullptr)) return c;
  return nullptr;
}

const TPascalConstant* TPascalLibrary::FindConstant(const QString& name) const {
  const QString key = name.toLower();
  for (const TPascalLibrary* l = this; l; l = l->parent_.get()) {
    auto it = l->constants_.constFind(key);
    // The pointer leads into the hash table itself, not to a separately owned object, so adding
    // constants to that library later may change or move what it points to.
    if (it != l->constants_.constEnd()) return &it.value();
  }
  return nullptr;
}

// Permission adds up along the chain: a library cannot withdraw a unit its parent allows, and the
// refused units are not consulted here.
bool TPascalLibrary::IsUnitAllowed(const QString& unitName) const {
  const QString key = unitName.toLower();
  for (const TPascalLibrary* l = this; l; l = l->parent_.get())
    if (l->units_.contains(key)) return true;
  return false;
}

QString TPascalLibrary::RefusedUnitReason(const QString& unitName) const {
  const QString key = unitName.toLower();
  for (const TPascalLibrary* l = this; l; l = l->parent_.get()) {
    const auto found = l->refusedUnits_.constFind(key);
    if (found != l->refusedUnits_.constEnd()) return found.value();
  }
  return QString();
}

std::vector<const TPascalHostVariable*> TPascalLibrary::Variables() const {
  std::vector<const TPascalHostVariable*> result =
      parent_ ? parent_->Variables() : std::vector<const TPascalHostVariable*>();
  for (const auto& v : variableStore_) result.push_back(v.get());
  return result;
}

std::shared_ptr<const TPascalLibrary> PascalSystemLibrary() {
  // The initializer runs once, on the first call, and C++ makes concurrent first callers wait for
  // it.
  static const std::shared_ptr<const TPascalLibrary> system = [] {
    auto library = std::make_shared<TPascalLibrary>(nullptr);
    // TObject has to come first, because AddClass looks it up as the default parent of classes
    // added after it.
    library->AddClass(QStringLiteral("TObject"), QString(), nullptr);
    using BT = TPascalBuiltinTypes;
    library->AddConstant(QStringLiteral("True"), BT::Boolean(), TPascalValue(true));
    library->AddConstant(QStringLiteral("False"), BT::Boolean(), TPascalValue(false));
    library->AddConstant(QStringLiteral("MaxInt"), BT::Integer(),
                         TPascalValue(qint64(std::numeric_limits<qint32>::max())));
    library->AddConstant(QStringLiteral("MaxLongInt"), BT::Integer(),
                         TPascalValue(qint64(std::numeric_limits<qint32>::max())));
    library->AddConstant(QStringLiteral("sLineBreak"), BT::String(),
                         TPascalValue(QStringLiteral("\r\n")));
    RegisterPascalExceptionClasses(*library);
    RegisterPascalStringListClasses(*library);
    RegisterPascalRtl(*library);
    // IsUnitAllowed compares whole names, so the short and the System-prefixed spelling each need
    // an entry.
    for (const char* unit : {"System", "SysUtils", "Classes", "DateUtils", "Math", "StrUtils",
                             "Variants", "System.SysUtils", "System.Classes", "System.DateUtils",
                             "System.Math", "System.StrUtils", "System.Variants"})
      library->AllowUnit(QLatin1String(unit));
    // From here on the library is handed out as const, which bars further registration through the
    // shared pointer.
    return std::shared_ptr<const TPascalLibrary>(std::move(library));
  }();
  return system;
}

}  // namespace kp
