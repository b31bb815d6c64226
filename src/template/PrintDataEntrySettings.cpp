/*
 * Resets, copies and writes out the data-entry settings while keeping the owner template informed.
 * Single values pass through setters that report only a real change, and the field list reports
 * through a callback installed by the constructor. Both ways end in DoOnChange, which stays silent
 * while there is no owner.
 */
#include "template/PrintDataEntrySettings.h"

#include "template/LabelFileValues.h"
#include "template/LabelTemplate.h"

namespace kp {

TPrintDataEntrySettings::TPrintDataEntrySettings(TLabelTemplate* owner) : fOwner(owner) {
  Clear();
  // The callback comes after Clear, whose values equal the in-class defaults, so construction
  // itself reports nothing to the owner.
  UserDefinedFields.SetOnMembershipChange([this] { DoOnChange(); });
}

TPrintDataEntrySettings::~TPrintDataEntrySettings() {
  fOwner = nullptr;
  // The callback captures this, so it is removed before the member list is destroyed.
  UserDefinedFields.SetOnMembershipChange(nullptr);
}

void TPrintDataEntrySettings::Clear() {
  SetDefaultPrintQuantity(QStringLiteral("1"));
  SetShowPrintQuantityField(true);
  SetFieldDisplayMode(fdAllInLabel);
  SetRepeatDataEntry(false);
  UserDefinedFields.Clear();
}

void TPrintDataEntrySettings::Assign(const TPrintDataEntrySettings& source) {
  if (&source == this) return;
  SetDefaultPrintQuantity(source.fDefaultPrintQuantity);
  SetShowPrintQuantityField(source.fShowPrintQuantityField);
  SetFieldDisplayMode(source.fFieldDisplayMode);
  SetRepeatDataEntry(source.fRepeatDataEntry);
  UserDefinedFields.Assign(&source.UserDefinedFields);
}

QString TPrintDataEntrySettings::GetDefauldFieldValue(int index) const {
  (void)index;
  return {};
}

void TPrintDataEntrySettings::DoOnChange() {
  if (fOwner) fOwner->DoOnChange(lctData);
}

QString TPrintDataEntrySettings::ToJSON(Json& obj) const {
  static const char* const kDisplayModes[] = {"allInLabel", "onlyEmpty", "userDefined"};
  obj["defaultPrintQuantity"] = TextToJSON(fDefaultPrintQuantity);
  obj["showPrintQuantityField"] = fShowPrintQuantityField;
  obj["repeatDataEntry"] = fRepeatDataEntry;
  // A mode beyond fdUserDefined is written as allInLabel, which keeps the index inside the table.
  obj["fieldDisplayMode"] =
      kDisplayModes[fFieldDisplayMode <= fdUserDefined ? fFieldDisplayMode : 0];
  Json fields = Json::array();
  for (const TUserDefinedField* field : UserDefinedFields) {
    Json entry = Json::object();
    entry["name"] = TextToJSON(field->Name);
    entry["defaultValue"] = TextToJSON(field->DefaultValue);
    fields.push_back(std::move(entry));
  }
  obj["userDefinedFields"] = std::move(fields);
  return {};
}

}  // namespace kp
