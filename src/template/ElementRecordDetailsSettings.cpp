/*
 * Holds and writes the settings for repeating an element per detail record. The setters go through
 * Store, which reports to the owning element only when a value really changes. Clear bypasses it
 * and writes the fields directly, so the constructor can set the defaults without calling into its
 * owner.
 */
#include "template/ElementRecordDetailsSettings.h"

#include "template/LabelElement.h"
#include "template/LabelFileValues.h"

namespace kp {

template <class V>
void TElementRecordDetailsSettings::Store(V& field, const V& value) {
  if (field == value) return;
  field = value;
  if (fOwner) fOwner->DoOnChange({});
}

void TElementRecordDetailsSettings::SetEnabled(bool value) { Store(fEnabled, value); }

void TElementRecordDetailsSettings::SetStartFromRecord(int value) {
  Store(fStartFromRecord, value);
}

void TElementRecordDetailsSettings::SetMaximumRecords(int value) { Store(fMaximumRecords, value); }

void TElementRecordDetailsSettings::SetRepeatDirection(TLabelElementRepeatDirection value) {
  Store(fRepeatDirection, value);
}

void TElementRecordDetailsSettings::SetRepeatSpacing(float value) { Store(fRepeatSpacing, value); }

void TElementRecordDetailsSettings::Clear() {
  fEnabled = false;
  fStartFromRecord = 1;
  fMaximumRecords = 0;
  fRepeatDirection = lerdDown;
  fRepeatSpacing = 0;
}

// Each field that differs from the source is reported separately, and assigning equal settings
// reports nothing. Assigning an object to itself is harmless for the same reason.
void TElementRecordDetailsSettings::Assign(const TElementRecordDetailsSettings& source) {
  SetEnabled(source.fEnabled);
  SetStartFromRecord(source.fStartFromRecord);
  SetMaximumRecords(source.fMaximumRecords);
  SetRepeatDirection(source.fRepeatDirection);
  SetRepeatSpacing(source.fRepeatSpacing);
}

QString TElementRecordDetailsSettings::ToJSON(Json& obj) const {
  obj["enabled"] = fEnabled;
  obj["startFromRecord"] = fStartFromRecord;
  obj["maximumRecords"] = fMaximumRecords;
  obj["repeatDirection"] = static_cast<int>(fRepeatDirection);
  obj["repeatSpacing"] = SingleToJSON(fRepeatSpacing);
  return {};
}

}  // namespace kp
