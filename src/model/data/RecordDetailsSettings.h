// How detail records are found in loaded print data: the fields of one detail record, the
// generation method and the sort order, with their JSON form.
#pragma once

#include "foundation/JsonHelpers.h"
#include "model/data/DetailFieldSet.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace kp {

enum TDetailGenerationMethod : std::uint8_t { dgmColumns, dgmRows, dgmNestedRecords };

// What the settings need of the import settings that own them; the data-source layer
// implements it.
class IRecordDetailsOwner {
 public:
  virtual ~IRecordDetailsOwner() = default;
  // The version number of the stored settings (decides the rules for older files).
  virtual int SettingsVersion() const = 0;
  // The catalogue's definitions of the data fields of the current sources, in column order,
  // without the record-details fields.
  virtual std::vector<TFieldProps*> GetAllFieldsWithoutRecordDetails() const = 0;
};

class TRecordDetailsSettings {
 public:
  explicit TRecordDetailsSettings(const IRecordDetailsOwner* owner = nullptr) : Owner(owner) {}
  TRecordDetailsSettings(const TRecordDetailsSettings&) = delete;
  TRecordDetailsSettings& operator=(const TRecordDetailsSettings&) = delete;

  bool Enabled() const { return fEnabled; }
  void SetEnabled(bool value) { fEnabled = value; }
  TDetailGenerationMethod GenerationMethod() const { return fGenerationMethod; }
  void SetGenerationMethod(TDetailGenerationMethod value) { fGenerationMethod = value; }
  int RepeatCount() const { return fRepeatCount; }
  void SetRepeatCount(int value) { fRepeatCount = value; }
  QString DetailsArrayName() const { return fDetailsArrayName; }
  void SetDetailsArrayName(const QString& value) { fDetailsArrayName = value; }
  // The start field's definition (the settings' own copy), or none.
  const TFieldProps* StartField() const { return fStartField.GetFirstOrNil(); }
  // Stores a full copy of the definition; none empties the start field.
  void SetStartField(const TFieldProps* field);
  // Clears the start field; a non-blank name gets a new text template variable of that name.
  void SetStartFieldByName(const QString& fieldName);

  // Back to the defaults.
  void CLear();
  // Copies everything but Owner; none leaves the defaults.
  void Assign(const TRecordDetailsSettings* source);

  // Returns the error text ("Error reading RecordDetailsSettings: ..."), empty on success;
  // what was read before an error stays.
  QString FromJSON(const Json& obj);
  QString ToJSON(Json& obj) const;

  // The catalogue's definitions for the field set (looked up or added), marked as record
  // details; with dgmColumns each takes the type of the owner's field at the start field's
  // position plus its own. The caller owns the list, not the definitions.
  std::vector<TFieldProps*> GetFieldSetAsAllFields() const;
  // The catalogue's definitions for the sort fields, each taking its entry's SortDesc.
  std::vector<TFieldProps*> GetSortByAsAllFields() const;

  const IRecordDetailsOwner* Owner = nullptr;  // not owned
  TDetailFieldSet FieldSet;
  TDetailFieldSet SortBy;

 private:
  bool fEnabled = false;
  TDetailGenerationMethod fGenerationMethod = dgmColumns;
  int fRepeatCount = 1;
  TDetailFieldSet fStartField;  // at most one definition
  QString fDetailsArrayName;
};

}  // namespace kp
