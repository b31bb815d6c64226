/*
 * Turns loaded print data into master records that carry detail records. BuildRecordDetails takes
 * the field set and the sort fields from the settings and hands them to one of three ways:
 * repeated column groups inside a record, runs of neighbouring rows with the same key, or details
 * that are already nested. The first two build new details from copied values, the third trims
 * those it finds, and each sorts a master's details once they are complete. Only the row way
 * changes the number of records: it keeps the first row of each run and drops the rest.
 */
#include "printdata/RecordDetailsBuilder.h"

#include "model/data/AllFieldsMain.h"
#include "model/data/DataRec.h"
#include "printdata/ImportContext.h"
#include "scripting/content/ContentEvaluation.h"
#include "scripting/formula/FormulaValue.h"

#include <algorithm>

namespace kp {

namespace {

constexpr int kMaxSortFields = 5;
// Stands in a row key for a value without a text form, so two such values count as equal when rows
// are compared.
const QString kUnconvertibleKeyPart = QStringLiteral("%$#@!&^&*");

bool Contains(const std::vector<TFieldProps*>& list, const TFieldProps* field) {
  return std::find(list.begin(), list.end(), field) != list.end();
}

// Blank (unassigned or Null) or an empty text; a value without a text form is not empty.
bool IsBlankOrEmptyText(const QVariant& value) {
  if (IsVariantEmpty(value)) return true;
  bool hasText = true;
  const QString text = VariantToText(value, &hasText);
  return hasText && text.isEmpty();
}

// Field is set after Assign, so the copy belongs to the given field whatever field the source
// value had. That is how a value from the third column group ends up under the same field as one
// from the first.
TFieldValue CopyOf(const TFieldValue& value, TFieldProps* field) {
  TFieldValue copy;
  copy.Assign(&value);
  copy.Field = field;
  return copy;
}

// -1, 0 or 1 by the field's data type; types without an order, and failed conversions, are
// equal.
int CompareValues(const QVariant& a, const QVariant& b, TFieldDataType type) {
  const auto order = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
  switch (type) {
    case ptString:
      // QString's compare may return a number of any size; order turns it into -1, 0 or 1. "abc"
      // and "ABC" are equal here, so the next sort field decides between them.
      return order(VariantToText(a).compare(VariantToText(b), Qt::CaseInsensitive), 0);
    case ptFloat: {
      double x = 0;
      double y = 0;
      if (!TryVariantToFloat(a, x) || !TryVariantToFloat(b, y)) return 0;
      return order(x, y);
    }
    case ptInteger: {
      qint64 x = 0;
      qint64 y = 0;
      if (!TryVariantToInt64(a, x) || !TryVariantToInt64(b, y)) return 0;
      return order(x, y);
    }
    case ptBoolean: {
      bool x = false;
      bool y = false;
      if (!TryVariantToBool(a, x) || !TryVariantToBool(b, y)) return 0;
      return order(x, y);
    }
    default:
      return 0;
  }
}

void SortDetails(TRecordDetails& details, const std::vector<TFieldProps*>& sortBy) {
  if (sortBy.empty()) return;
  // Sort fields after the fifth are ignored. The sort is stable, so details equal in the used
  // fields keep their loading order.
  const size_t count = std::min<size_t>(sortBy.size(), kMaxSortFields);
  std::stable_sort(details.Items.begin(), details.Items.end(),
                   [&](const std::unique_ptr<TDataRec>& a, const std::unique_ptr<TDataRec>& b) {
                     for (size_t i = 0; i < count; ++i) {
                       const TFieldProps* field = sortBy[i];
                       const QVariant x = a->GetValue(field);
                       const QVariant y = b->GetValue(field);
                       if (!x.isValid() || !y.isValid()) continue;
                       int result = CompareValues(x, y, field->FieldDataType());
                       if (field->SortDesc) result = -result;
                       if (result != 0) return result < 0;
                     }
                     return false;
                   });
}

// Works by position, not by field: group g starts at the start field's index plus g times the size
// of the field set. With the start at index 2 and three fields, groups start at 2, 5 and 8. The
// field set must therefore follow the order of the columns. The master keeps its own values.
void BuildFromColumns(TDataRecords& records, const TRecordDetailsSettings& settings,
                      const std::vector<TFieldProps*>& fieldSet,
                      const std::vector<TFieldProps*>& sortBy) {
  TAllFieldsMain* catalogue = AllFieldsMain();
  const TFieldProps* start = settings.StartField();
  if (!start || !catalogue || settings.RepeatCount() < 1) return;
  const TFieldProps* startField = catalogue->GetFieldByTemplateVarName(start->TemplateVarName());
  if (!startField) return;
  const size_t width = fieldSet.size();
  for (const auto& record : records.Items) {
    const int position = record->GetFieldValueIndex(startField);
    if (position < 0) continue;
    record->RecordDetails.CLear();
    const auto& values = record->FieldsValues;
    for (int group = 0; group < settings.RepeatCount(); ++group) {
      const size_t first = static_cast<size_t>(group) * width + static_cast<size_t>(position);
      // The first group whose leading value is blank ends the record, even if later groups hold
      // values.
      if (first >= values.size() || IsBlankOrEmptyText(values[first].Value)) break;
      auto detail = std::make_unique<TDataRec>();
      // The last group may be cut short: with 7 values, a start at 2 and three fields, the second
      // group gets only the values at 5 and 6.
      for (size_t k = 0; k < width && first + k < values.size(); ++k)
        detail->FieldsValues.push_back(CopyOf(values[first + k], fieldSet[k]));
      record->RecordDetails.Add(std::move(detail));
    }
    SortDetails(record->RecordDetails, sortBy);
  }
}

// Only neighbouring rows are joined: keys A, A, B, A give three masters, so the rows must arrive
// in the wanted order. The first row of a run is the master and also supplies the first detail.
void BuildFromRows(TImportContext& context, const std::vector<TFieldProps*>& fieldSet,
                   const std::vector<TFieldProps*>& sortBy) {
  const std::vector<TFieldProps*> others =
      context.ImportSettings->GetAllFields(-1, &fieldSet, false);
  const auto keyOf = [&others](const TDataRec& record) {
    QStringList parts;
    for (const TFieldValue& value : record.FieldsValues) {
      if (!Contains(others, value.Field)) continue;
      bool hasText = true;
      const QString text = VariantToText(value.Value, &hasText);
      parts.append(hasText ? text : kUnconvertibleKeyPart);
    }
    return parts.join(u'_');
  };

  auto& items = context.PrintData->Items;
  std::vector<std::unique_ptr<TDataRec>> kept;
  TDataRec* master = nullptr;
  QString previousKey;
  for (auto& record : items) {
    const QString key = keyOf(*record);
    // The test for a master is needed for the first row, whose key may be empty and so equal to
    // the initial previousKey.
    if (!master || key != previousKey) {
      if (master) SortDetails(master->RecordDetails, sortBy);
      record->RecordDetails.CLear();
      master = record.get();
      previousKey = key;
    }
    auto detail = std::make_unique<TDataRec>();
    for (TFieldProps* field : fieldSet) {
      const TFieldValue* value = record->GetFieldValue(field);
      // A blank value ends the detail: if the second of three fields is blank, only the first is
      // copied. A row blank in the first field adds no detail.
      if (!value || IsBlankOrEmptyText(value->Value)) break;
      detail->FieldsValues.push_back(CopyOf(*value, field));
    }
    if (!detail->FieldsValues.empty()) master->RecordDetails.Add(std::move(detail));
    // Moving the pointer leaves the record itself in place, so master stays valid for the rows
    // that follow.
    if (record.get() == master) kept.push_back(std::move(record));
  }
  if (master) SortDetails(master->RecordDetails, sortBy);
  items = std::move(kept);  // the records after each master are freed
}

void BuildFromNestedRecords(TDataRecords& records, const std::vector<TFieldProps*>& fieldSet,
                            const std::vector<TFieldProps*>& sortBy) {
  for (const auto& record : records.Items) {
    auto& details = record->RecordDetails.Items;
    for (const auto& detail : details)
      std::erase_if(detail->FieldsValues,
                    [&fieldSet](const auto& value) { return !Contains(fieldSet, value.Field); });
    // EqualizeRecordFields works on a TDataRecords, so the details are lent to a temporary one by
    // swapping and swapped back afterwards.
    TDataRecords layout;
    layout.Items.swap(details);
    EqualizeRecordFields(layout, false, &fieldSet, true);
    layout.Items.swap(details);
    SortDetails(record->RecordDetails, sortBy);
  }
}

}  // namespace

void BuildRecordDetails(TImportContext& context) {
  const TRecordDetailsSettings& settings =
      context.ImportSettings->PrintDataSettings->RecordDetailsSettings;
  if (!settings.Enabled() || context.PrintData->Items.empty()) return;
  const std::vector<TFieldProps*> fieldSet = settings.GetFieldSetAsAllFields();
  const std::vector<TFieldProps*> sortBy = settings.GetSortByAsAllFields();
  // Without fields a group would have width 0, and every repetition would start at the same value
  // and add an empty detail.
  if (fieldSet.empty()) return;
  switch (settings.GenerationMethod()) {
    case dgmColumns:
      BuildFromColumns(*context.PrintData, settings, fieldSet, sortBy);
      break;
    case dgmRows:
      BuildFromRows(context, fieldSet, sortBy);
      break;
    case dgmNestedRecords:
      BuildFromNestedRecords(*context.PrintData, fieldSet, sortBy);
      break;
  }
}

}  // namespace kp
