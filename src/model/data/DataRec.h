// One record of print data: one label's worth of values, one per field, with its detail
// records and its marks for printing and merging.
#pragma once

#include "model/data/FieldValue.h"
#include "model/data/RecordDetails.h"
#include "model/data/TransientFields.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <vector>

namespace kp {

enum TRowState : std::uint8_t { rsAdded, rsUpdated, rsDeleted, rsNotChanged };
enum TImportStatus : std::uint8_t { isAdded, isUpdated, isSkipped, isUnknown };

// Values are looked up by the identity of their field definition; the first value of a field
// is the one every lookup finds. The built-in IsSelectedForPrint reads and writes
// SelectedForPrint, and an empty CurrentDate reads as the current time.
//
// The values are held side by side in FieldsValues: a pointer to one stays valid only until
// values are added to or removed from the record.
class TDataRec {
 public:
  TDataRec() = default;
  TDataRec(const TDataRec&) = delete;
  TDataRec& operator=(const TDataRec&) = delete;

  TFieldValue* GetFieldValue(const TFieldProps* field);
  const TFieldValue* GetFieldValue(const TFieldProps* field) const;
  int GetFieldValueIndex(const TFieldProps* field) const;
  bool IsValueExists(const TFieldProps* field) const { return GetFieldValue(field) != nullptr; }
  int ValuesCount() const { return static_cast<int>(FieldsValues.size()); }

  QVariant GetValue(const TFieldProps* field) const;
  // Overwrites the field's value or appends one; for IsSelectedForPrint sets SelectedForPrint
  // (a value that is no Boolean is ignored).
  void SetValue(TFieldProps* field, const QVariant& value);
  // The value's binary content, or none when the record has no value for the field.
  const QByteArray* GetValueBinary(const TFieldProps* field) const;
  QVariant GetError(const TFieldProps* field) const;
  // Only on an existing value.
  void SetError(const TFieldProps* field, const QVariant& error);
  // Empties the value and keeps its entry.
  void ClearValue(const TFieldProps* field);
  void DeleteValue(const TFieldProps* field);
  TFieldValue* CreateValueIfNotExists(TFieldProps* field);
  // Frees own values and details; then one empty value per source value, same fields and order.
  void CopyStructure(const TDataRec* source);
  // dontFree: every value is emptied and kept; otherwise all values are freed.
  void ClearFieldsValues(bool dontFree);
  // Neither option: a full copy. replaceOnlyIfSourceNotEmpty: own values stay where the source
  // value is empty, others are replaced (moved to the end). dontReplaceFieldValues: own values
  // stay, missing ones are added. The record marks and details are copied in every case;
  // IsAllDependentWereImported and PrintToFilePath are not.
  void Assign(const TDataRec* source,
              bool replaceFieldValuesOnlyIfSourceValuesExistsAndNotEmpty = false,
              bool dontReplaceFieldValues = false);

  bool IsValFilled(const TFieldProps* field) const;
  // The record's value for the field typed by the field's data type; unassigned when the
  // record holds no value for it.
  QVariant GetFieldValueFormatedByFieldType(const TFieldProps* field, bool doNothingWithDate,
                                            bool doEmptyVarToNull, bool doBoolToInt) const;
  static QVariant GetValueFormatedByFieldType(const QVariant& value, const TFieldProps* field,
                                              bool doEmptyVarToNull, bool doBoolToInt,
                                              bool doNothingWithDate);

  // The record keeps the transient fields of its values (TransientFields.h): a field that only
  // a request's print data brought lives while a record uses it. Kept by SetValue,
  // CreateValueIfNotExists, CopyStructure and Assign; code that puts a value of such a field
  // into FieldsValues itself calls KeepField.
  void KeepField(TFieldProps* field);
  void UseFieldScope(std::shared_ptr<TFieldScope> scope) { fieldScope_ = std::move(scope); }

  std::vector<TFieldValue> FieldsValues;
  TRecordDetails RecordDetails;
  int RecordIndex = -1;  // 1-based after TDataRecords::ResetRecordIndexes
  bool SelectedForPrint = false;
  TRowState RowState = rsNotChanged;
  TImportStatus ImportStatus = isUnknown;
  bool IsAllDependentWereImported = false;
  bool Selected = false;
  QString ImportedFileFolderPath;  // relative file paths in values are resolved against it
  QString PrintToFilePath;
  int TotalLabelsPerRecord = 0;

 private:
  // The fields of other records' scopes that this record uses too.
  void KeepFieldsOf(const TDataRec& source);

  std::shared_ptr<TFieldScope> fieldScope_;
};

}  // namespace kp
