/*
 * Holds the values that pass between a script engine and the API calls, and reads them leniently.
 * The typed readers of TScriptArgs go through At, which answers a position out of range with a
 * shared empty value, so they need no checks of their own. Lists of records are kept as a plain
 * pointer, with a second, owning pointer only when the call made the list.
 */
#include "scripthost/ScriptValues.h"

#include "model/data/FieldTypes.h"
#include "scripthost/ListOfRecords.h"

namespace kp {

TScriptValue::TScriptValue() = default;
TScriptValue::TScriptValue(QVariant value) : given_(true), value_(std::move(value)) {}
TScriptValue::TScriptValue(const QString& text) : TScriptValue(QVariant(text)) {}
TScriptValue::TScriptValue(const QStringList& list) : TScriptValue(QVariant(list)) {}
TScriptValue::TScriptValue(int number) : TScriptValue(QVariant(number)) {}
TScriptValue::TScriptValue(qint64 number) : TScriptValue(QVariant(number)) {}
TScriptValue::TScriptValue(double number) : TScriptValue(QVariant(number)) {}
TScriptValue::TScriptValue(bool value) : TScriptValue(QVariant(value)) {}

// records_ is declared before ownedRecords_, so get() runs before the pointer is moved away.
TScriptValue::TScriptValue(std::unique_ptr<TListOfRecords> records)
    : given_(true), records_(records.get()), ownedRecords_(std::move(records)) {}

// The caller keeps ownership and must keep the list alive as long as this value is read.
TScriptValue TScriptValue::Borrowed(TListOfRecords* records) {
  TScriptValue value;
  value.given_ = true;
  value.records_ = records;
  return value;
}

TScriptValue::TScriptValue(TScriptRoutine routine) : given_(true), routine_(std::move(routine)) {}

// The moves and the destructor are defined here because the owning pointer needs the complete
// TListOfRecords.
TScriptValue::TScriptValue(TScriptValue&&) noexcept = default;
TScriptValue& TScriptValue::operator=(TScriptValue&&) noexcept = default;
TScriptValue::~TScriptValue() = default;

std::unique_ptr<TListOfRecords> TScriptValue::TakeRecords() {
  // After a handover Records() gives null; a borrowed list stays readable and the result is null.
  if (ownedRecords_) records_ = nullptr;
  return std::move(ownedRecords_);
}

TScriptArgs::TScriptArgs(std::size_t count) : values_(count) {}

bool TScriptArgs::Has(int index) const {
  return index >= 0 && index < Count() && !At(index).IsNone();
}

void TScriptArgs::Set(int index, TScriptValue value) {
  // Writing is strict where reading is not: at() throws std::out_of_range for a bad index,
  // negative ones included.
  values_.at(std::size_t(index)) = std::move(value);
}

const TScriptValue& TScriptArgs::At(int index) const {
  static const TScriptValue none;
  return index >= 0 && index < Count() ? values_[std::size_t(index)] : none;
}

QString TScriptArgs::Text(int index) const { return At(index).Value().toString(); }

QString TScriptArgs::TextOr(int index, const QString& missing) const {
  return Has(index) ? Text(index) : missing;
}

int TScriptArgs::Int(int index) const { return static_cast<int>(Int64(index)); }

int TScriptArgs::IntOr(int index, int missing) const { return Has(index) ? Int(index) : missing; }

// QVariant gives 0 for a value it cannot convert, such as the text "abc".
qint64 TScriptArgs::Int64(int index) const { return At(index).Value().toLongLong(); }

double TScriptArgs::Float(int index) const { return At(index).Value().toDouble(); }

bool TScriptArgs::Bool(int index) const { return At(index).Value().toBool(); }

const QVariant& TScriptArgs::Variant(int index) const { return At(index).Value(); }

QStringList TScriptArgs::TextList(int index) const { return At(index).Value().toStringList(); }

TListOfRecords* TScriptArgs::Records(int index) const { return At(index).Records(); }

const TScriptRoutine& TScriptArgs::Routine(int index) const { return At(index).Routine(); }

QString ScriptValueText(const QVariant& value) {
  if (IsVariantEmpty(value)) return {};
  bool hasText = true;
  const QString text = VariantToText(value, &hasText);
  return hasText ? text : QString();
}

}  // namespace kp
