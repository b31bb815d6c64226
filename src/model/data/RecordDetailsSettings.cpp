/*
 * Holds the settings by which detail records are found, reads and writes them as JSON, and maps
 * their fields to the catalogue. The start field sits in a field set of its own that is empty when
 * there is none, so it is owned and cleared like the other lists. The definitions held here are
 * private copies; the two methods ending in AsAllFields look up the catalogue's definitions for
 * them and write the details mark, the type or the sort direction into those shared objects.
 */
#include "model/data/RecordDetailsSettings.h"

#include "foundation/Exceptions.h"
#include "foundation/LogSaver.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/DataFieldHelpers.h"

#include <algorithm>

namespace kp {

namespace {

// Older settings stored a shortened display text ending in an ellipsis as the start field.
constexpr int kStartFieldEllipsisFixedVersion = 2629;
const QChar kEllipsis(0x2026);

// The "name" of every object element of the array member `key`; other values are skipped.
template <typename Visit>
void ForEachNamedElement(const Json& obj, const char* key, Visit visit) {
  const Json* array = JSONArrayMember(obj, key);
  if (!array) return;
  for (const Json& element : *array) {
    if (!element.is_object()) continue;
    QString name;
    ReadJSONStr(element, QStringLiteral("name"), name, true);
    // Trimmed before the test, so a name of blanks alone is skipped like an empty one.
    name = name.trimmed();
    if (!name.isEmpty()) visit(name, element);
  }
}

}  // namespace

void TRecordDetailsSettings::SetStartField(const TFieldProps* field) {
  // StartField hands out the stored copy itself; given back here, it must not be cleared away
  // before it is read.
  if (field == StartField()) return;
  if (!field) {
    fStartField.CLear();
    return;
  }
  // The copy is finished before the old definition goes, so a failing copy leaves the start field
  // unchanged.
  auto copy = std::make_unique<TFieldProps>();
  copy->Assign(*field);
  fStartField.CLear();
  fStartField.Items.push_back(std::move(copy));
}

void TRecordDetailsSettings::SetStartFieldByName(const QString& fieldName) {
  fStartField.CLear();
  const QString name = fieldName.trimmed();
  if (name.isEmpty()) return;
  fStartField.Items.push_back(CreateDataFieldProps(name, QString(), ptString, fptTemplateVar));
}

void TRecordDetailsSettings::CLear() {
  fEnabled = false;
  fGenerationMethod = dgmColumns;
  fRepeatCount = 1;
  fDetailsArrayName.clear();
  fStartField.CLear();
  FieldSet.CLear();
  SortBy.CLear();
}

void TRecordDetailsSettings::Assign(const TRecordDetailsSettings* source) {
  // Without this test CLear would wipe the source along with the target.
  if (source == this) return;
  CLear();
  if (!source) return;
  fEnabled = source->fEnabled;
  fGenerationMethod = source->fGenerationMethod;
  fRepeatCount = source->fRepeatCount;
  fDetailsArrayName = source->fDetailsArrayName;
  fStartField.Assign(&source->fStartField);
  FieldSet.Assign(&source->FieldSet);
  SortBy.Assign(&source->SortBy);
}

QString TRecordDetailsSettings::FromJSON(const Json& obj) {
  // Starting from the defaults keeps values and list entries of an earlier read from mixing with
  // the new ones.
  CLear();
  try {
    ReadJSONBool(obj, QStringLiteral("enabled"), fEnabled, true);
    int method = dgmColumns;
    ReadJSONInt(obj, QStringLiteral("generationMethod"), method, true);
    // A number outside the enum is ignored and leaves dgmColumns: 2 gives dgmNestedRecords, 3
    // changes nothing.
    if (method >= dgmColumns && method <= dgmNestedRecords)
      fGenerationMethod = static_cast<TDetailGenerationMethod>(method);
    QString startField;
    ReadJSONStr(obj, QStringLiteral("startField"), startField, true);
    // With settings of version 2628 a start field containing an ellipsis is dropped; from 2629 on,
    // or without an owner, the text is taken as it stands.
    if (Owner && Owner->SettingsVersion() < kStartFieldEllipsisFixedVersion &&
        startField.contains(kEllipsis))
      startField.clear();
    SetStartFieldByName(startField);
    ReadJSONInt(obj, QStringLiteral("repeatCount"), fRepeatCount, true);
    ReadJSONStr(obj, QStringLiteral("detailsArrayName"), fDetailsArrayName, true);

    ForEachNamedElement(obj, "fieldSet", [this](const QString& name, const Json&) {
      FieldSet.AddFieldByName(name);
    });
    ForEachNamedElement(obj, "sortBy", [this](const QString& name, const Json& element) {
      const int position = SortBy.AddFieldByName(name);
      bool desc = false;
      // The direction has its own handler, so a bad "desc" is logged and costs only that entry its
      // direction, while the entries after it are still read.
      try {
        ReadJSONBool(element, QStringLiteral("desc"), desc, true);
      } catch (...) {
        AddToLog(
            JSONReadingError(QStringLiteral("RecordDetailsSettings"), CurrentExceptionMessage()),
            lmtError);
        desc = false;
      }
      SortBy.Items[static_cast<size_t>(position)]->SortDesc = desc;
    });
  } catch (...) {
    return JSONReadingError(QStringLiteral("RecordDetailsSettings"), CurrentExceptionMessage());
  }
  return {};
}

QString TRecordDetailsSettings::ToJSON(Json& obj) const {
  try {
    const TFieldProps* start = StartField();
    obj["enabled"] = fEnabled;
    obj["generationMethod"] = static_cast<int>(fGenerationMethod);
    // No start field is written as an empty name, which SetStartFieldByName turns back into none
    // on reading.
    obj["startField"] = start ? start->TemplateVarName().toStdString() : std::string();
    obj["repeatCount"] = fRepeatCount;
    obj["detailsArrayName"] = fDetailsArrayName.toStdString();
    Json fieldSet = Json::array();
    for (const auto& field : FieldSet.Items)
      fieldSet.push_back({{"name", field->StoredTemplateVarName().toStdString()}});
    obj["fieldSet"] = std::move(fieldSet);
    Json sortBy = Json::array();
    for (const auto& field : SortBy.Items)
      sortBy.push_back({{"name", field->StoredTemplateVarName().toStdString()},
                        {"desc", field->SortDesc.load()}});
    obj["sortBy"] = std::move(sortBy);
  } catch (...) {
    return CurrentExceptionMessage();
  }
  return {};
}

// The type comes by position. With the start field at index 2 of five owner fields, the first
// three fields of the set take the types of owner fields 2, 3 and 4, and a fourth keeps its own
// type.
std::vector<TFieldProps*> TRecordDetailsSettings::GetFieldSetAsAllFields() const {
  std::vector<TFieldProps*> result;
  TAllFieldsMain* catalogue = AllFieldsMain();
  if (!catalogue) return result;

  std::vector<TFieldProps*> ownerFields;
  int startPosition = -1;
  if (fGenerationMethod == dgmColumns && StartField() && Owner) {
    ownerFields = Owner->GetAllFieldsWithoutRecordDetails();
    // The owner's list holds catalogue definitions and is searched by address, so the start
    // field's private copy has to be resolved to the catalogue's one first.
    const TFieldProps* start =
        catalogue->GetFieldByTemplateVarName(StartField()->TemplateVarName());
    const auto it = std::find(ownerFields.begin(), ownerFields.end(), start);
    if (start && it != ownerFields.end())
      startPosition = static_cast<int>(it - ownerFields.begin());
  }
  for (size_t i = 0; i < FieldSet.Items.size(); ++i) {
    TFieldProps* field =
        catalogue->GetFieldByTemplateVarNameOrCreate(QString(), FieldSet.Items[i].get());
    // A skipped field still uses up its index, so the fields after it stay lined up with their
    // columns.
    if (!field) continue;
    field->IsRecordDetails = true;
    // Every column inside the owner's list passes its type, the last one included.
    const size_t mapped = static_cast<size_t>(startPosition) + i;
    if (startPosition >= 0 && mapped < ownerFields.size())
      field->SetFieldDataType(ownerFields[mapped]->FieldDataType());
    result.push_back(field);
  }
  return result;
}

std::vector<TFieldProps*> TRecordDetailsSettings::GetSortByAsAllFields() const {
  std::vector<TFieldProps*> result;
  TAllFieldsMain* catalogue = AllFieldsMain();
  if (!catalogue) return result;
  for (const auto& entry : SortBy.Items) {
    TFieldProps* field = catalogue->GetFieldByTemplateVarNameOrCreate(QString(), entry.get());
    if (!field) continue;
    // The direction is written into the shared definition, so everyone who uses that definition
    // sees it.
    field->SortDesc = entry->SortDesc.load();
    result.push_back(field);
  }
  return result;
}

}  // namespace kp
