/*
 * Keeps the merge settings of an import and converts them to JSON and back. ToJSON nests the mark
 * actions and the record details as objects of their own, and FromJSON reads the same keys. Enum
 * values are stored as plain numbers, so reading sends them through StrictNumber, which raises on
 * text that is no number, and then through a range check. An absent key leaves the current value,
 * so call Clear first when defaults are wanted.
 */
#include "printdata/ImportPrintDataSettings.h"

#include "foundation/Conversions.h"
#include "foundation/Exceptions.h"

namespace kp {

namespace {

// A number, or a text read by the lenient integer reading, which raises on a text that is no
// number and on a number out of the 32-bit range.
int StrictNumber(const Json& value) {
  if (!value.is_number()) return StrToIntLenient(JSONValueText(value), true);
  // Returned only after the conversion has succeeded, so a failing number is not mistaken for 0,
  // which is a valid merge rule and mark action.
  int number = 0;
  if (!JSONNumberToInt(value, number))
    throw EConvertError(
        QStringLiteral("'%1' is not a valid integer value").arg(JSONValueText(value)));
  return number;
}

}  // namespace

void TImportMarkForPrintingSettings::Clear() {
  AddedRecordsAction = TMarkForPrintingAction::Auto;
  UpdatedRecordsAction = TMarkForPrintingAction::Auto;
  UnchangedRecordsAction = TMarkForPrintingAction::Auto;
}

void TImportMarkForPrintingSettings::Assign(const TImportMarkForPrintingSettings& source) {
  AddedRecordsAction = source.AddedRecordsAction;
  UpdatedRecordsAction = source.UpdatedRecordsAction;
  UnchangedRecordsAction = source.UnchangedRecordsAction;
}

// The enum values themselves are stored, so reordering TMarkForPrintingAction would change what
// saved settings mean. The returned text is always empty, which is why the caller can ignore it.
QString TImportMarkForPrintingSettings::ToJSON(Json& obj) const {
  obj["addedRecordsAction"] = static_cast<int>(AddedRecordsAction);
  obj["updatedRecordsAction"] = static_cast<int>(UpdatedRecordsAction);
  obj["unchangedRecordsAction"] = static_cast<int>(UnchangedRecordsAction);
  return {};
}

TImportPrintDataSettings::TImportPrintDataSettings(const IRecordDetailsOwner* owner)
    : RecordDetailsSettings(owner) {}

void TImportPrintDataSettings::Clear() {
  PrintDataMergeRules = ralpdClearAndAdd;
  SynchroFields.clear();
  MutableFields.clear();
  DefaultPrintQuantity = QStringLiteral("1");
  MarkForPrintingSettings.Clear();
  RecordDetailsSettings.CLear();
}

void TImportPrintDataSettings::Assign(const TImportPrintDataSettings& source) {
  if (&source == this) return;
  PrintDataMergeRules = source.PrintDataMergeRules;
  SynchroFields = source.SynchroFields;
  MutableFields = source.MutableFields;
  DefaultPrintQuantity = source.DefaultPrintQuantity;
  MarkForPrintingSettings.Assign(source.MarkForPrintingSettings);
  RecordDetailsSettings.Assign(&source.RecordDetailsSettings);
}

QString TImportPrintDataSettings::ToJSON(Json& obj) const {
  obj["type"] = static_cast<int>(PrintDataMergeRules);
  obj["synchroFields"] = TrimmedListToJSON(SynchroFields);
  obj["mutableFields"] = TrimmedListToJSON(MutableFields);
  obj["defaultPrintQuantity"] = DefaultPrintQuantity.toStdString();
  Json marks = Json::object();
  MarkForPrintingSettings.ToJSON(marks);
  obj["markForPrintingSettings"] = std::move(marks);
  Json details = Json::object();
  // The details are stored even when they report an error; the caller gets the text and decides
  // whether the object can be used.
  const QString error = RecordDetailsSettings.ToJSON(details);
  obj["recordDetailsSettings"] = std::move(details);
  return error;
}

// Values are set as they are read, so a raise leaves a mix: a bad "updatedRecordsAction" comes
// after the type and "addedRecordsAction" were set, but before the quantity, field lists and
// record details are read.
void TImportPrintDataSettings::FromJSON(const Json& obj) {
  if (const Json* type = JSONMember(obj, "type"))
    PrintDataMergeRules = MergeRuleOfNumber(StrictNumber(*type));
  if (const Json* marks = JSONObjectMember(obj, "markForPrintingSettings")) {
    const auto action = [marks](const char* key, TMarkForPrintingAction& value) {
      if (const Json* number = JSONMember(*marks, key))
        value = ActionOfNumber(StrictNumber(*number));
    };
    action("addedRecordsAction", MarkForPrintingSettings.AddedRecordsAction);
    action("updatedRecordsAction", MarkForPrintingSettings.UpdatedRecordsAction);
    action("unchangedRecordsAction", MarkForPrintingSettings.UnchangedRecordsAction);
  }
  if (LenientJSONText(obj, "defaultPrintQuantity", DefaultPrintQuantity))
    DefaultPrintQuantity = DefaultPrintQuantity.trimmed();
  LenientJSONTrimmedList(obj, "synchroFields", SynchroFields);
  LenientJSONTrimmedList(obj, "mutableFields", MutableFields);
  if (const Json* details = JSONObjectMember(obj, "recordDetailsSettings"))
    RecordDetailsSettings.FromJSON(*details);  // its errors are dropped
}

// The range is tested before the cast because the enum is one byte wide: 257 cast directly would
// become 1 and pass as ralpdAdd.
TPrintDataMergeRules TImportPrintDataSettings::MergeRuleOfNumber(int number) {
  return number >= 0 && number <= 3 ? static_cast<TPrintDataMergeRules>(number) : ralpdClearAndAdd;
}

// Here 1 gives Mark, while 4 gives Auto rather than an enum value without a name.
TMarkForPrintingAction TImportPrintDataSettings::ActionOfNumber(int number) {
  return number >= 0 && number <= 3 ? static_cast<TMarkForPrintingAction>(number)
                                    : TMarkForPrintingAction::Auto;
}

}  // namespace kp
