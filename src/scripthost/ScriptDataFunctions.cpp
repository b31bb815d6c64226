/*
 * Carries out what scripts ask of their data: field values, the list of print records, imports,
 * values of placed labels, counters and global fields. The functions work on the objects that
 * ScriptContext points to. Those for a record's fields find it through
 * GetDataRecordFromScriptContext, where a negative index means the current record, and values are
 * read and written through catalogue fields that are added when unknown. Without print data,
 * inserting, deleting, clearing, swapping and duplicating raise TException, while an import into
 * it does nothing. The record list owns its records, so they enter it as copies, as new records or
 * by a move.
 */
#include "scripthost/ScriptDataFunctions.h"

#include "foundation/Exceptions.h"
#include "foundation/ProgramCriticalSection.h"
#include "foundation/UserInteraction.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/DataRecords.h"
#include "model/data/GlobalData.h"
#include "model/settings/FolderMacros.h"
#include "print/job/Counter.h"
#include "print/job/PrintObject.h"
#include "printdata/ImportContext.h"
#include "printdata/ImportData.h"
#include "printdata/TemplateImportSettings.h"
#include "render/VisualDesign.h"
#include "render/VisualLabel.h"
#include "render/VisualLabelElement.h"
#include "scripthost/ListOfRecords.h"
#include "scripthost/ScriptHostContext.h"
#include "template/LabelElement.h"
#include "template/LabelTemplate.h"

#include <utility>

namespace kp {

namespace {

[[noreturn]] void RaiseRangeError(int index) {
  throw TException(QStringLiteral("List index out of bounds (%1)").arg(index));
}

// The catalogue's field of the name, added when unknown; none without a catalogue or name.
TFieldProps* FieldOrAdd(const QString& name) {
  TAllFieldsMain* catalogue = AllFieldsMain();
  if (!catalogue || name.trimmed().isEmpty()) return nullptr;
  return catalogue->GetOrAddField(name, QString(), ptString, fptTemplateVar);
}

// The label at the index, counted over all pages in each page's order; none past the end.
TPlacedLabel* PlacedLabelAt(const std::vector<std::unique_ptr<TPrintPage>>& pages, int index) {
  if (index < 0) return nullptr;
  for (const auto& page : pages) {
    if (!page) continue;
    // With pages of 3 and 2 labels, index 4 passes the first page, becomes 1 and finds the second
    // label of the second page; index 5 runs past both and finds none.
    if (index < page->LabelCount()) return &page->Labels[static_cast<std::size_t>(index)];
    index -= page->LabelCount();
  }
  return nullptr;
}

}  // namespace

// Finds the record that the field functions work on. A negative index takes the context's own
// record, or the first of the print data when the context has none. Without print data the result
// is null, which callers must check; an index past the end raises instead.
TDataRec* TScriptDataFunctions::GetDataRecordFromScriptContext(int recordIndex) {
  if (recordIndex < 0) {
    if (ScriptContext.DataRecord) return ScriptContext.DataRecord;
    recordIndex = 0;
  }
  TDataRecords* printData = ScriptContext.PrintData;
  if (printData == nullptr) return nullptr;
  // Empty print data raises even for the default index: -1 has become 0 by now, and 0 >= 0.
  if (recordIndex >= printData->Count())
    throw TException(QStringLiteral("record index (%1) >= record count (%2).")
                         .arg(recordIndex)
                         .arg(printData->Count()));
  return printData->Items[std::size_t(recordIndex)].get();
}

// ---- Print data and data records ---------------------------------------------------------

QVariant TScriptDataFunctions::FuncGetFieldValue(const QString& fieldName) {
  return FuncGetFieldValueEx(fieldName, -1);
}

// Reads a field as formatted for its type. When the script belongs to a label element, a name
// starting with "element." is looked up among the elements of the same label instead, and
// recordIndex plays no part; for other callers such a name is an ordinary field name.
QVariant TScriptDataFunctions::FuncGetFieldValueEx(const QString& fieldName, int recordIndex) {
  if (TVisualLabelElement* element = ScriptContext.Caller.Element;
      element && fieldName.startsWith(QLatin1String("element."), Qt::CaseInsensitive)) {
    QString name = fieldName;
    name.remove(QStringLiteral("element."));
    if (!element->Owner || !element->Owner->VisualElements) return {};
    for (TVisualLabelElement* other : *element->Owner->VisualElements) {
      const TLabelElement* source = other ? other->Source() : nullptr;
      // Unnamed elements are passed over, and of several with the same name the first one wins.
      if (source && !source->Name().isEmpty() &&
          source->Name().compare(name, Qt::CaseInsensitive) == 0)
        return source->Text();
    }
    return {};
  }
  TDataRec* record = GetDataRecordFromScriptContext(recordIndex);
  if (!record) return {};
  // A read, too, adds an unknown name to the catalogue. The record is looked up first, so a call
  // that finds none leaves the catalogue as it was.
  TFieldProps* field = FieldOrAdd(fieldName);
  if (!field) return {};
  // This field is answered from a member of the record, not from its list of values.
  // AllFieldsMain() cannot be null here, since FieldOrAdd returns a field only when there is a
  // catalogue.
  if (field == AllFieldsMain()->IsSelectedForPrint) return record->SelectedForPrint;
  return record->GetFieldValueFormatedByFieldType(field, false, false, false);
}

void TScriptDataFunctions::FuncSetFieldValue(const QString& fieldName, const QVariant& fieldValue) {
  FuncSetFieldValueEx(fieldName, fieldValue, -1);
}

void TScriptDataFunctions::FuncSetFieldValueEx(const QString& fieldName, const QVariant& fieldValue,
                                               int recordIndex) {
  TDataRec* record = GetDataRecordFromScriptContext(recordIndex);
  if (!record) return;
  if (TFieldProps* field = FieldOrAdd(fieldName)) record->SetValue(field, fieldValue);
}

// Zero stands both for a record without values and for no record at all; a recordIndex past the
// end raises.
int TScriptDataFunctions::FuncGetFieldCount(int recordIndex) {
  const TDataRec* record = GetDataRecordFromScriptContext(recordIndex);
  return record ? record->ValuesCount() : 0;
}

QString TScriptDataFunctions::FuncGetFieldName(int fieldIndex, int recordIndex) {
  const TDataRec* record = GetDataRecordFromScriptContext(recordIndex);
  if (!record) return {};
  // The two ends differ: a negative index raises, while one past the last value gives an empty
  // name, so a script can count up until the name is empty.
  if (fieldIndex < 0) RaiseRangeError(fieldIndex);
  if (fieldIndex >= record->ValuesCount()) return {};
  const TFieldProps* field = record->FieldsValues[static_cast<std::size_t>(fieldIndex)].Field;
  return field ? field->TemplateVarName() : QString();
}

// Searches the values the record holds and not the catalogue, so an unknown name is not added. The
// result, -1 when there is no match, is a position that FuncGetFieldName accepts for the same
// record.
int TScriptDataFunctions::FuncGetFieldIndex(const QString& fieldName, int recordIndex) {
  const TDataRec* record = GetDataRecordFromScriptContext(recordIndex);
  if (!record) return -1;
  for (int i = 0; i < record->ValuesCount(); ++i) {
    const TFieldProps* field = record->FieldsValues[static_cast<std::size_t>(i)].Field;
    if (field && field->TemplateVarName().compare(fieldName, Qt::CaseInsensitive) == 0) return i;
  }
  return -1;
}

int TScriptDataFunctions::FuncGetRecordCount() {
  return ScriptContext.PrintData ? ScriptContext.PrintData->Count() : 0;
}

namespace {

TDataRecords& RequirePrintData(const TScriptContext& context) {
  if (!context.PrintData) throw TException(QStringLiteral("PrintData is not assigned."));
  return *context.PrintData;
}

}  // namespace

void TScriptDataFunctions::FuncInsertRecord(int recordIndex) {
  TDataRecords& printData = RequirePrintData(ScriptContext);
  auto record = std::make_unique<TDataRec>();
  // The first record has no other to take its structure from, and recordIndex is ignored: any
  // value, even a negative one, puts it at position 0.
  if (printData.Count() == 0) {
    printData.Add(std::move(record));
    return;
  }
  // An index equal to the count is allowed and appends: with 3 records, 3 inserts after the last
  // and 4 raises.
  if (recordIndex < 0 || recordIndex > printData.Count()) RaiseRangeError(recordIndex);
  record->CopyStructure(printData.Items.front().get());
  printData.Items.insert(printData.Items.begin() + recordIndex, std::move(record));
}

void TScriptDataFunctions::FuncDeleteRecord(int recordIndex) {
  TDataRecords& printData = RequirePrintData(ScriptContext);
  // The result is not read, so the erase below relies on this call, with true, to raise for a bad
  // index.
  printData.IsIndexValid(recordIndex, true);
  printData.Items.erase(printData.Items.begin() + recordIndex);
}

void TScriptDataFunctions::FuncClearRecords() { RequirePrintData(ScriptContext).Clear(); }

// Exchanges the owning pointers and not the contents, so each record keeps its address and a
// pointer such as ScriptContext.DataRecord still names the same record at its new place.
void TScriptDataFunctions::FuncSwapRecords(int recordIndex1, int recordIndex2) {
  TDataRecords& printData = RequirePrintData(ScriptContext);
  printData.IsIndexValid(recordIndex1, true);
  printData.IsIndexValid(recordIndex2, true);
  std::swap(printData.Items[static_cast<std::size_t>(recordIndex1)],
            printData.Items[static_cast<std::size_t>(recordIndex2)]);
}

void TScriptDataFunctions::FuncDuplicateRecord(int recordIndex) {
  TDataRecords& printData = RequirePrintData(ScriptContext);
  printData.IsIndexValid(recordIndex, true);
  auto copy = std::make_unique<TDataRec>();
  copy->Assign(printData.Items[static_cast<std::size_t>(recordIndex)].get());
  // The copy goes directly behind its source: duplicating record 2 puts it at 3 and moves the
  // former 3 to 4.
  printData.Items.insert(printData.Items.begin() + recordIndex + 1, std::move(copy));
}

void TScriptDataFunctions::FuncImportRecords(const QString& importSettingsLocation) {
  ImportUsingImportSettings(nullptr, importSettingsLocation);
}

// Returns a list that works on the print data's own records, not on copies, so changes made
// through it are changes to the print data. It must not be used after the print data is gone.
std::unique_ptr<TListOfRecords> TScriptDataFunctions::FuncGetPrintData() {
  TDataRecords& printData = RequirePrintData(ScriptContext);
  auto list = std::make_unique<TListOfRecords>(&printData.Items, ScriptContext.Caller.DataSource);
  // The records belong to the print data; without this flag the list would free them when it is
  // destroyed.
  list->DontFreeRecordListOnDestroy = true;
  return list;
}

void TScriptDataFunctions::FuncSetPrintData(const TListOfRecords* listOfRecords) {
  TDataRecords& printData = RequirePrintData(ScriptContext);
  if (!listOfRecords) throw TException(QStringLiteral("ListOfRecords is not assigned."));
  // A view of the print data itself already is the print data.
  if (&listOfRecords->Items() == &printData.Items) return;
  // All copies are made before Items is replaced, so an exception while copying leaves the old
  // records in place. The assignment then destroys them, and pointers to them end there.
  std::vector<std::unique_ptr<TDataRec>> copies;
  copies.reserve(listOfRecords->Items().size());
  for (const auto& record : listOfRecords->Items()) {
    auto copy = std::make_unique<TDataRec>();
    copy->Assign(record.get());
    copies.push_back(std::move(copy));
  }
  printData.Items = std::move(copies);
}

void TScriptDataFunctions::FuncCopyRowFromOneListToAnother(const TListOfRecords* source,
                                                           int sourceRowIndex,
                                                           TListOfRecords* target,
                                                           int targetRowIndex) {
  if (!source) throw TException(QStringLiteral("SourceListOfRecords is not assigned."));
  if (sourceRowIndex < 0 || sourceRowIndex >= source->Count())
    throw TException(QStringLiteral("SourceRowIndex is out of range."));
  if (!target) throw TException(QStringLiteral("TargetListOfRecords is not assigned."));
  // The copy is complete before the target changes, so source and target may be the same list.
  auto copy = std::make_unique<TDataRec>();
  copy->Assign(source->Items()[static_cast<std::size_t>(sourceRowIndex)].get());
  auto& items = target->Items();
  // A target index outside the list is no error but means append: with 3 rows, -1 and 3 both add
  // at the end, while 1 inserts before the second row.
  if (targetRowIndex < 0 || targetRowIndex >= target->Count())
    items.push_back(std::move(copy));
  else
    items.insert(items.begin() + targetRowIndex, std::move(copy));
}

void TScriptDataFunctions::FuncLoadFromImportSettings(TListOfRecords* listOfRecords,
                                                      const QString& importSettingsLocation) {
  ImportUsingImportSettings(listOfRecords, importSettingsLocation);
}

// Runs an import in a context of its own and then moves the records to the target. A given list
// keeps its rows and gets the new ones behind them; without a list the print data is the target
// and is emptied first, before the settings are read. Errors arrive as texts from the steps and
// are raised here as TException.
void TScriptDataFunctions::ImportUsingImportSettings(TListOfRecords* listOfRecords,
                                                     const QString& importSettingsLocation) {
  TDataRecords* printData = ScriptContext.PrintData;
  if (!listOfRecords && !printData) return;
  if (!listOfRecords) printData->Clear();

  TImportContext context;
  TImportSettings& settings = *context.ImportSettings;
  // A label template brings its own import settings, which are copied out of it; any other
  // location is taken as a settings file.
  if (importSettingsLocation.endsWith(QLatin1String(".ktpl"))) {
    const std::unique_ptr<TLabelTemplate> label =
        TLabelTemplate::CreateFromLocation(importSettingsLocation);
    if (!label || label->IsLabelMissing())
      throw TException(QStringLiteral("Label not found \"") + importSettingsLocation +
                       QStringLiteral("\"."));
    const QString error = CopyLabelImportSettings(*label, settings);
    if (!error.isEmpty()) throw TException(error);
  } else {
    const QString location = ResolveTemplateLocation(
        importSettingsLocation, kLocationSharedImportSettings, QString(), true);
    const QString error = settings.LoadFromFile(location);
    if (!error.isEmpty()) throw TException(error);
    // Keeps the location as the script gave it, not the resolved one that was loaded.
    settings.LinkedImportSettingsLocation = importSettingsLocation;
  }
  settings.SetAllFieldsSettingsFromDataFields();
  // Whatever the context holds by now must go, since all its records are handed to the target at
  // the end.
  context.PrintData->Clear();
  // Where nobody may be asked (the print server), the import shows and asks nothing.
  const QString error = ImportData(context, 0, UserInteraction().MayAsk());
  if (!error.isEmpty()) throw TException(error);

  auto& target = listOfRecords ? listOfRecords->Items() : printData->Items;
  for (auto& record : context.PrintData->Items) target.push_back(std::move(record));
  // The moves left empty pointers behind; the target owns the records now.
  context.PrintData->Items.clear();
}

// ---- Labels of the print job and counters ------------------------------------------------

QVariant TScriptDataFunctions::FuncGetLabelFieldValue(const QString& counterName, int labelIndex) {
  if (!ScriptContext.PrintPages) return {};
  const TFieldProps* field = FieldOrAdd(counterName);
  const TPlacedLabel* label = PlacedLabelAt(*ScriptContext.PrintPages, labelIndex);
  const TDataRec* record = label ? label->Record() : nullptr;
  if (!field || !record) return {};
  return record->GetValue(field);
}

void TScriptDataFunctions::FuncSetLabelFieldValue(const QString& counterName,
                                                  const QVariant& counterValue, int labelIndex) {
  if (!ScriptContext.PrintPages) return;
  TFieldProps* field = FieldOrAdd(counterName);
  // Counter fields are left untouched, without an error to the script.
  if (!field || field->TemplateVarType == tvtCounter) return;
  const TPlacedLabel* label = PlacedLabelAt(*ScriptContext.PrintPages, labelIndex);
  if (TDataRec* record = label ? label->Record() : nullptr) record->SetValue(field, counterValue);
}

// A calculation that throws does not stop the script: the base value comes back instead.
int TScriptDataFunctions::FuncCounter(int base, int startNumber, int incrementBy, int repeatTimes,
                                      int resetAfter) {
  try {
    return static_cast<int>(
        TCounter::CalculateCounterValue(base, startNumber, incrementBy, repeatTimes, resetAfter));
  } catch (...) {
    return base;
  }
}

// ---- Global data ------------------------------------------------------------------------

QVariant TScriptDataFunctions::FuncGetGlobalFieldValue(const QString& fieldName,
                                                       const QString& scope) {
  TGlobalData* globalData = ScriptGlobalData();
  if (!globalData) return {};
  // Held until the function returns, so the value is copied into the result before another thread
  // can take the lock.
  const TProgramLock lock(ProgramCriticalSection());
  // An empty scope reads the persistent values.
  return globalData->GetValue(fieldName, scope.isEmpty() ? TGlobalData::kPersistent : scope);
}

void TScriptDataFunctions::FuncSetGlobalFieldValue(const QString& fieldName,
                                                   const QVariant& fieldValue,
                                                   const QString& scope) {
  TGlobalData* globalData = ScriptGlobalData();
  if (!globalData) return;
  const TProgramLock lock(ProgramCriticalSection());
  globalData->SetValue(fieldName, fieldValue, scope);
}

}  // namespace kp
