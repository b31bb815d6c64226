/*
 * Edits a vector of records by row for scripts. Every access goes through items_, which points at
 * the list's own vector or at one that belongs to someone else, so the methods work alike on both.
 * Row numbers are checked before a record is touched, and a bad one raises an exception. A new row
 * takes its fields from record 0 and SetFieldValue spreads a new field over all records, so the
 * rows keep the same set of fields.
 */
#include "scripthost/ListOfRecords.h"

#include "foundation/Exceptions.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/DataRec.h"
#include "printdata/ImportDataSource.h"

#include <algorithm>

namespace kp {

namespace {

// The run-time library's range error of a list.
[[noreturn]] void RecordListIndexError(int index) {
  throw TException(QStringLiteral("List index out of bounds (%1)").arg(index));
}

}  // namespace

TListOfRecords::TListOfRecords(TImportDataSource* owner) : Owner(owner) {}

TListOfRecords::TListOfRecords(std::vector<std::unique_ptr<TDataRec>>* foreignItems,
                               TImportDataSource* owner)
    : DontFreeRecordListOnDestroy(foreignItems != nullptr), Owner(owner) {
  // With a null vector items_ stays on own_ and the flag stays false: the result is an ordinary
  // empty list with its own records.
  if (foreignItems) items_ = foreignItems;
}

// A view's records stay with their owner; the list's own records always go with it.
TListOfRecords::~TListOfRecords() = default;

// On a view this destroys the owner's records, since the shared vector holds them by unique_ptr;
// Delete does the same to one record.
void TListOfRecords::Clear() { items_->clear(); }

int TListOfRecords::Add() {
  Insert(Count());
  return Count() - 1;
}

void TListOfRecords::Insert(int rowIndex) {
  // Count() itself is allowed and appends: with 3 records, 0 to 3 pass and 4 throws.
  if (rowIndex < 0 || rowIndex > Count()) RecordListIndexError(rowIndex);
  auto record = std::make_unique<TDataRec>();
  if (!items_->empty()) {
    // The fields of the others, without values.
    record->Assign(items_->front().get());
    record->ClearFieldsValues(true);
  }
  items_->insert(items_->begin() + rowIndex, std::move(record));
}

int TListOfRecords::Count() const { return static_cast<int>(items_->size()); }

void TListOfRecords::Delete(int rowIndex) {
  if (rowIndex < 0 || rowIndex >= Count()) RecordListIndexError(rowIndex);
  items_->erase(items_->begin() + rowIndex);
}

void TListOfRecords::SetFieldValue(int rowIndex, const QString& fieldName,
                                   const QVariant& fieldValue) {
  TAllFieldsMain* catalogue = AllFieldsMain();
  if (catalogue == nullptr)
    throw TException(QStringLiteral("The field catalogue is not available."));
  // A template variable name wins over a field name; a name that neither lookup finds goes to the
  // catalogue as a new text field.
  TFieldProps* field = catalogue->GetFieldByTemplateVarName(fieldName);
  if (field == nullptr) field = catalogue->GetFieldByFieldName(fieldName);
  if (field == nullptr)
    field = catalogue->GetOrAddField(fieldName, QString(), ptString, fptTemplateVar);
  if (Owner) {
    std::vector<TFieldProps*>& loaded = Owner->DataFieldsLoadedFromSource;
    // A field is listed once, however many rows it is set in.
    if (std::find(loaded.begin(), loaded.end(), field) == loaded.end()) loaded.push_back(field);
  }
  if (rowIndex < 0 || rowIndex >= Count()) RecordListIndexError(rowIndex);
  TDataRec& record = *(*items_)[std::size_t(rowIndex)];
  // Every record keeps a value for every field that one of them has.
  if (!record.IsValueExists(field))
    for (const std::unique_ptr<TDataRec>& each : *items_) each->CreateValueIfNotExists(field);
  record.SetValue(field, fieldValue);
}

QVariant TListOfRecords::GetFieldValue(int rowIndex, const QString& fieldName) const {
  const TAllFieldsMain* catalogue = AllFieldsMain();
  const TFieldProps* field = catalogue ? catalogue->GetFieldByTemplateVarName(fieldName) : nullptr;
  if (field == nullptr) return {};
  if (rowIndex < 0 || rowIndex >= Count()) RecordListIndexError(rowIndex);
  return (*items_)[std::size_t(rowIndex)]->GetValue(field);
}

}  // namespace kp
