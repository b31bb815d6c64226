/*
 * Keeps the values of one print record as a flat list of entries and finds an entry by the address
 * of its field definition, through GetFieldValueIndex. GetValue and SetValue first divert built-in
 * fields that live in a member or come from the clock. Entries only point to their fields, so the
 * methods that add entries also take transient fields into the record's scope, by KeepField or
 * KeepFieldsOf. The last methods convert a stored value to the type its field declares; for
 * integers and Booleans a strict conversion is tried before a lenient one.
 */
#include "model/data/DataRec.h"

#include "foundation/Conversions.h"
#include "foundation/FormatSettings.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/FieldTypes.h"

#include <QDateTime>

#include <cmath>

namespace kp {

namespace {

// Compares by address with the catalogue's own field, so another definition with the same name
// does not match. Without a field or a catalogue the answer is false.
bool IsBuiltIn(const TFieldProps* field, TFieldProps* TAllFieldsMain::*member) {
  const TAllFieldsMain* catalogue = AllFieldsMain();
  return field && catalogue && catalogue->*member == field;
}

// True only for a variant that holds a string. An unassigned variant is not an empty text here and
// takes the callers' general path.
bool IsEmptyText(const QVariant& value) {
  return value.typeId() == QMetaType::QString && value.toString().isEmpty();
}

// The value as a 64-bit integer the way a variant converts: numbers (rounded half to even),
// Booleans, and texts holding an integer or a number.
bool TryValueToInt64(const QVariant& value, qint64& result) {
  if (value.typeId() == QMetaType::Bool) {
    result = value.toBool() ? 1 : 0;
    return true;
  }
  if (VariantIsFloat(value)) {
    const double d = std::nearbyint(value.toDouble());
    // Casting a double outside the 64-bit range is undefined, so the limit lies just under 2^63
    // (about 9.223e18). NaN and infinities fail here too.
    if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) return false;
    result = static_cast<qint64>(d);
    return true;
  }
  if (VariantIsNumber(value)) {
    bool ok = false;
    result = value.toLongLong(&ok);
    return ok;
  }
  if (value.typeId() != QMetaType::QString) return false;
  const QString text = value.toString();
  // The integer reading comes first because a double holds whole numbers exactly only up to 2^53:
  // "9007199254740993" would come back as 9007199254740992.
  if (TryStrToInt64(text, result)) return true;
  double d = 0;
  if (!TryStrToFloat(text, FormatSettings().decimalSeparator, d)) return false;
  // The parsed number takes the rounding and range check above, so a text of 2.5 gives 2 and one
  // of 3.5 gives 4.
  return TryValueToInt64(QVariant(d), result);
}

// The value as a Boolean the way a variant converts: Booleans, numbers (non-zero is true) and
// texts holding "true"/"false" (any case) or a number.
bool TryValueToBool(const QVariant& value, bool& result) {
  if (value.typeId() == QMetaType::Bool) {
    result = value.toBool();
    return true;
  }
  if (VariantIsNumber(value)) {
    result = value.toDouble() != 0;
    return true;
  }
  return value.typeId() == QMetaType::QString && TryStrToBool(value.toString(), result);
}

}  // namespace

TFieldValue* TDataRec::GetFieldValue(const TFieldProps* field) {
  const int index = GetFieldValueIndex(field);
  return index < 0 ? nullptr : &FieldsValues[static_cast<size_t>(index)];
}

const TFieldValue* TDataRec::GetFieldValue(const TFieldProps* field) const {
  const int index = GetFieldValueIndex(field);
  return index < 0 ? nullptr : &FieldsValues[static_cast<size_t>(index)];
}

int TDataRec::GetFieldValueIndex(const TFieldProps* field) const {
  // Entries without a field can exist; this keeps a null argument from matching one of them.
  if (!field) return -1;
  for (size_t i = 0; i < FieldsValues.size(); ++i)
    if (FieldsValues[i].Field == field) return static_cast<int>(i);
  return -1;
}

QVariant TDataRec::GetValue(const TFieldProps* field) const {
  if (IsBuiltIn(field, &TAllFieldsMain::IsSelectedForPrint)) return SelectedForPrint;
  const TFieldValue* value = GetFieldValue(field);
  QVariant result = value ? value->Value : QVariant();
  // The time is made on each read and not stored, so two reads may differ. A date set explicitly
  // wins.
  if (IsVariantEmpty(result) && IsBuiltIn(field, &TAllFieldsMain::CurrentDate))
    result = FormatDateTimeText(false, true, true, NowDateTime());
  return result;
}

void TDataRec::SetValue(TFieldProps* field, const QVariant& value) {
  if (IsBuiltIn(field, &TAllFieldsMain::IsSelectedForPrint)) {
    bool selected = false;
    if (TryValueToBool(value, selected)) SelectedForPrint = selected;
    return;
  }
  // Overwriting keeps the entry's place in the list and assigns Value alone. Its field was taken
  // into the scope when the entry was added.
  if (TFieldValue* existing = GetFieldValue(field)) {
    existing->Value = value;
    return;
  }
  KeepField(field);
  FieldsValues.emplace_back(field, value);
}

void TDataRec::KeepField(TFieldProps* field) {
  TTransientFields* owner = field ? field->TransientOwner.load() : nullptr;
  if (!owner) return;
  // The scope is made on first need, so a record holding only permanent fields has none.
  if (!fieldScope_) fieldScope_ = owner->NewScope();
  fieldScope_->Use(field);
}

void TDataRec::KeepFieldsOf(const TDataRec& source) {
  if (!source.fieldScope_ || source.fieldScope_ == fieldScope_) return;
  // Without a scope the record has no transient field of its own: it shares the source's.
  if (!fieldScope_) {
    fieldScope_ = source.fieldScope_;
    return;
  }
  // The record has a scope of its own, which may hold other fields, so the source's fields are
  // added one by one instead of replacing it.
  for (const TFieldValue& value : source.FieldsValues) KeepField(value.Field);
}

const QByteArray* TDataRec::GetValueBinary(const TFieldProps* field) const {
  const TFieldValue* value = GetFieldValue(field);
  return value ? &value->Binary() : nullptr;
}

QVariant TDataRec::GetError(const TFieldProps* field) const {
  const TFieldValue* value = GetFieldValue(field);
  return value ? value->Error() : QVariant();
}

void TDataRec::SetError(const TFieldProps* field, const QVariant& error) {
  if (TFieldValue* value = GetFieldValue(field)) value->SetError(error);
}

void TDataRec::ClearValue(const TFieldProps* field) {
  if (TFieldValue* value = GetFieldValue(field)) value->Clear();
}

void TDataRec::DeleteValue(const TFieldProps* field) {
  const int index = GetFieldValueIndex(field);
  // Removes the first entry of the field only; later entries move down by one, so indexes held by
  // a caller no longer fit.
  if (index >= 0) FieldsValues.erase(FieldsValues.begin() + index);
}

TFieldValue* TDataRec::CreateValueIfNotExists(TFieldProps* field) {
  if (TFieldValue* existing = GetFieldValue(field)) return existing;
  KeepField(field);
  return &FieldsValues.emplace_back(field);
}

void TDataRec::CopyStructure(const TDataRec* source) {
  FieldsValues.clear();
  RecordDetails.CLear();
  if (!source) return;
  FieldsValues.reserve(source->FieldsValues.size());
  for (const TFieldValue& value : source->FieldsValues) FieldsValues.emplace_back(value.Field);
  KeepFieldsOf(*source);
}

void TDataRec::ClearFieldsValues(bool dontFree) {
  if (!dontFree) {
    // The entries go but fieldScope_ stays with the record.
    FieldsValues.clear();
    return;
  }
  for (TFieldValue& value : FieldsValues) value.Clear();
}

void TDataRec::Assign(const TDataRec* source,
                      bool replaceFieldValuesOnlyIfSourceValuesExistsAndNotEmpty,
                      bool dontReplaceFieldValues) {
  // Assigning a record to itself must stop here: the full copy clears FieldsValues before reading
  // the source's.
  if (!source || source == this) return;
  KeepFieldsOf(*source);
  const auto append = [this](const TFieldValue& value) {
    FieldsValues.emplace_back().Assign(&value);
  };
  if (!replaceFieldValuesOnlyIfSourceValuesExistsAndNotEmpty && !dontReplaceFieldValues) {
    FieldsValues.clear();
    FieldsValues.reserve(source->FieldsValues.size());
    for (const TFieldValue& value : source->FieldsValues) append(value);
  } else {
    // With both options set, dontReplaceFieldValues wins, as it is tested first. Entries without a
    // field are skipped here, though the full copy takes them.
    for (const TFieldValue& value : source->FieldsValues) {
      if (!value.Field) continue;
      const int own = GetFieldValueIndex(value.Field);
      // A field the record lacks is added even when the source value is empty; the emptiness test
      // below guards only existing values.
      if (own < 0) {
        append(value);
        continue;
      }
      if (dontReplaceFieldValues) continue;
      // A value with binary content but no Value still counts as filled and replaces the own one.
      if (IsVariantEmpty(value.Value) && value.Binary().isEmpty()) continue;
      // Replacing changes the order: own fields A, B, C with a filled B in the source become A, C,
      // B.
      FieldsValues.erase(FieldsValues.begin() + own);
      append(value);
    }
  }
  RecordIndex = source->RecordIndex;
  SelectedForPrint = source->SelectedForPrint;
  RowState = source->RowState;
  Selected = source->Selected;
  ImportStatus = source->ImportStatus;
  TotalLabelsPerRecord = source->TotalLabelsPerRecord;
  ImportedFileFolderPath = source->ImportedFileFolderPath;
  RecordDetails.Assign(&source->RecordDetails);
}

bool TDataRec::IsValFilled(const TFieldProps* field) const {
  const QVariant value = GetValue(field);
  if (IsVariantEmpty(value)) return false;
  bool hasText = false;
  const QString text = VariantToText(value, &hasText);
  // A value that has a text form is judged by that text alone. The numeric tests below serve
  // values without one, where zero means not filled.
  if (hasText) return !text.isEmpty();
  bool ok = false;
  const int asInt = value.toInt(&ok);
  if (ok) return asInt != 0;
  const double asFloat = value.toDouble(&ok);
  return ok && asFloat != 0;
}

QVariant TDataRec::GetFieldValueFormatedByFieldType(const TFieldProps* field,
                                                    bool doNothingWithDate, bool doEmptyVarToNull,
                                                    bool doBoolToInt) const {
  // Reads the stored entry directly, not through GetValue, so the clock's time for an empty
  // CurrentDate and the SelectedForPrint member do not show up here.
  const TFieldValue* value = GetFieldValue(field);
  if (!value) return QVariant();
  // The static method takes the three flags in another order, with doNothingWithDate last. All are
  // bool, so the compiler would not notice a swap.
  return GetValueFormatedByFieldType(value->Value, field, doEmptyVarToNull, doBoolToInt,
                                     doNothingWithDate);
}

QVariant TDataRec::GetValueFormatedByFieldType(const QVariant& input, const TFieldProps* field,
                                               bool doEmptyVarToNull, bool doBoolToInt,
                                               bool doNothingWithDate) {
  const QVariant value = IsNullVariant(input) ? QVariant() : input;
  // Decided before the type is looked at, so null wins over the zero, false or empty defaults of
  // every type.
  if (doEmptyVarToNull && !value.isValid()) return NullVariant();
  // Without a field the value is treated as text and ends in the default branch.
  const TFieldDataType type = field ? field->FieldDataType() : ptString;
  switch (type) {
    case ptFloat:
      if (IsEmptyText(value)) return 0;
      return StrToFloatLenient(VariantToText(value), false);
    case ptDate: {
      const QString text = VariantToText(value);
      if (doNothingWithDate) return text;
      const TDateTime dateTime = TextToDateTime(text, false);
      // Zero counts as "no date read": the text is returned as it stands, so callers must expect
      // either a string or a QDateTime.
      if (dateTime == 0) return text;
      return DateTimeToQDateTime(dateTime);
    }
    case ptInteger: {
      if (IsEmptyText(value)) return 0;
      qint64 result = 0;
      // The lenient reading is only a fallback for what the strict one refuses; a Boolean true has
      // already become 1 by then.
      if (!TryValueToInt64(value, result)) result = StrToInt64Lenient(VariantToText(value), false);
      return result;
    }
    case ptBoolean: {
      bool result = false;
      // An empty text stays false. In the lenient fallback only the low 32 bits decide, so -1
      // becomes 4294967295 and counts as true.
      if (!IsEmptyText(value) && !TryValueToBool(value, result))
        result = static_cast<quint32>(StrToInt64Lenient(VariantToText(value), false)) != 0;
      if (doBoolToInt) return result ? 1 : 0;
      return result;
    }
    default:
      return VariantToText(value);
  }
}

}  // namespace kp
