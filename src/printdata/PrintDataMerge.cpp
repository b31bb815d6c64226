/*
 * Brings new records into an import context's print data, singly or by merging another context
 * into it. A merge first applies the mark for unchanged records and resets the row states of the
 * target, then appends source records or updates matching ones as the rule says. Added records,
 * whether merged or loaded, pass through InitNewPrintDataRow, which fills the quantity, orders the
 * values and numbers the record. RowState carries information between the steps: rsNotChanged
 * means that a target record can still be matched.
 */
#include "printdata/PrintDataMerge.h"

#include "model/data/AllFieldsMain.h"
#include "model/data/AllTablesMain.h"
#include "model/data/DataRec.h"
#include "printdata/ImportContext.h"

#include <algorithm>

namespace kp {

namespace {

enum class TMarkedRecord { Added, Updated, Unchanged };

// The mark the action gives; keep leaves the current one (an added record is marked).
bool MarkOf(TMarkForPrintingAction action, TMarkedRecord kind, bool current) {
  switch (action) {
    case TMarkForPrintingAction::Auto:
      // Auto marks what the merge touched: added and updated records are marked, unchanged ones
      // lose their mark.
      return kind != TMarkedRecord::Unchanged;
    case TMarkForPrintingAction::Mark:
      return true;
    case TMarkForPrintingAction::Unmark:
      return false;
    case TMarkForPrintingAction::Keep:
      return kind == TMarkedRecord::Added ? true : current;
  }
  return current;
}

// A print quantity counts as missing when it is unassigned, Null or a blank text.
bool IsBlankQuantity(const QVariant& value) {
  if (IsVariantEmpty(value)) return true;
  return value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty();
}

bool SameValue(const TDataRec& a, const TDataRec& b, const TFieldProps* field) {
  // Values are compared as text, so the number 5 equals the string "5", while "a" and "A" differ.
  return VariantToText(a.GetValue(field)) == VariantToText(b.GetValue(field));
}

std::vector<TFieldProps*> GlobalFields(const QStringList& names) {
  std::vector<TFieldProps*> fields;
  TAllFieldsMain* catalogue = AllFieldsMain();
  if (!catalogue) return fields;
  for (const QString& name : names)
    if (TFieldProps* field = catalogue->GetFieldByTemplateVarName(name.trimmed()))
      fields.push_back(field);
  return fields;
}

}  // namespace

void AlignFieldValuesWithTable(TDataRec& record, const TTableProperties& table) {
  auto& values = record.FieldsValues;
  for (size_t i = 0; i < table.TableFields.size(); ++i) {
    TFieldProps* field = table.TableFields[i];
    const int found = record.GetFieldValueIndex(field);
    // Table fields move to the front in table order and other values follow. With table A, B, C a
    // record holding C, X, A becomes A, C, X, then A, B, C, X, where B is new and empty.
    const size_t position = std::min(i, values.size());
    if (found < 0) {
      values.insert(values.begin() + static_cast<std::ptrdiff_t>(position), TFieldValue(field));
    } else if (static_cast<size_t>(found) != position) {
      // The value is moved out before the erase, which would destroy it.
      TFieldValue value = std::move(values[static_cast<size_t>(found)]);
      values.erase(values.begin() + found);
      values.insert(values.begin() + static_cast<std::ptrdiff_t>(position), std::move(value));
    }
  }
}

void InitNewPrintDataRow(std::unique_ptr<TDataRec> record, TImportContext& context) {
  if (!record) return;
  if (TAllFieldsMain* catalogue = AllFieldsMain()) {
    if (IsBlankQuantity(record->GetValue(catalogue->PrintQuantity)))
      record->SetValue(catalogue->PrintQuantity,
                       context.ImportSettings->PrintDataSettings->DefaultPrintQuantity);
  }
  // Alignment follows the quantity default, so it orders the values as they finally stand.
  if (const TAllTablesMain* tables = AllTablesMain(); tables && tables->DataToPrint)
    AlignFieldValuesWithTable(*record, *tables->DataToPrint);
  record->RowState = rsAdded;
  TDataRecords& records = *context.PrintData;
  // Numbering continues from the last record and not from the count: five records ending with
  // index 7 are followed by 8.
  record->RecordIndex = records.Items.empty() ? 1 : records.Items.back()->RecordIndex + 1;
  records.Add(std::move(record));
  context.PrintDataChanged = true;
}

void MergePrintData(const TImportContext& source, TImportContext& target) {
  const TImportPrintDataSettings& settings = *source.ImportSettings->PrintDataSettings;
  const TImportMarkForPrintingSettings& marks = settings.MarkForPrintingSettings;
  bool changed = false;

  for (const auto& record : target.PrintData->Items) {
    const bool mark =
        MarkOf(marks.UnchangedRecordsAction, TMarkedRecord::Unchanged, record->SelectedForPrint);
    if (mark != record->SelectedForPrint) {
      record->SelectedForPrint = mark;
      changed = true;
    }
    // The reset must precede the matching, which skips records left as added or updated by an
    // earlier run.
    record->RowState = rsNotChanged;
  }

  const auto add = [&](const TDataRec& from) {
    auto copy = std::make_unique<TDataRec>();
    // The source is only read; the target gets its own copy.
    copy->Assign(&from);
    copy->SelectedForPrint = MarkOf(marks.AddedRecordsAction, TMarkedRecord::Added, true);
    InitNewPrintDataRow(std::move(copy), target);
    changed = true;
  };

  const TPrintDataMergeRules rule = settings.PrintDataMergeRules;
  if (rule == ralpdClearAndAdd || rule == ralpdAdd) {
    for (const auto& record : source.PrintData->Items) add(*record);
  } else {
    std::vector<TFieldProps*> synchro;
    std::vector<TFieldProps*> mutableFields;
    if (!settings.SynchroFields.isEmpty() && !settings.MutableFields.isEmpty()) {
      synchro = GlobalFields(settings.SynchroFields);
      mutableFields = GlobalFields(settings.MutableFields);
    }
    // Matching needs at least one known key field and one known field to update. Otherwise
    // ralpdUpdateAndAdd appends each source record, and other update rules ignore them.
    const bool canMatch = !synchro.empty() && !mutableFields.empty();
    for (const auto& record : source.PrintData->Items) {
      if (!canMatch) {
        if (rule == ralpdUpdateAndAdd) add(*record);
        continue;
      }
      TDataRec* match = nullptr;
      for (const auto& candidate : target.PrintData->Items) {
        // Records added or updated in this merge are no candidates. If two source records share a
        // key and the first updates a target, the second must find another target or counts as
        // unmatched.
        if (candidate->RowState != rsNotChanged) continue;
        if (std::all_of(synchro.begin(), synchro.end(), [&](const TFieldProps* field) {
              return SameValue(*candidate, *record, field);
            })) {
          match = candidate.get();
          break;
        }
      }
      if (!match) {
        if (rule == ralpdUpdateAndAdd) add(*record);
        continue;
      }
      bool differs = false;
      for (TFieldProps* field : mutableFields) {
        if (SameValue(*match, *record, field)) continue;
        differs = true;
        match->SetValue(field, record->GetValue(field));
      }
      // A match with equal values keeps the unchanged state and mark, and stays available to later
      // source records.
      if (!differs) continue;
      match->SelectedForPrint =
          MarkOf(marks.UpdatedRecordsAction, TMarkedRecord::Updated, match->SelectedForPrint);
      match->RowState = rsUpdated;
      changed = true;
    }
  }
  if (changed) target.PrintDataChanged = true;
}

}  // namespace kp
