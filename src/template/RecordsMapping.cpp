/*
 * Resets and copies the record mapping through its setters, so the owner template hears lctData
 * once for each value that differs and nothing for equal ones, and writes the mapping out as JSON.
 */
#include "template/RecordsMapping.h"

#include "template/LabelFileValues.h"
#include "template/LabelTemplate.h"

namespace kp {

void TRecordsMapping::Clear() {
  SetMode(rmmDefault);
  SetParts(2);
  SetManualData(QString());
}

void TRecordsMapping::Assign(const TRecordsMapping& source) {
  if (&source == this) return;
  SetMode(source.fMode);
  SetParts(source.fParts);
  SetManualData(source.fManualData);
}

void TRecordsMapping::DoOnChange() {
  if (fOwner) fOwner->DoOnChange(lctData);
}

QString TRecordsMapping::ToJSON(Json& obj) const {
  // Stored as the enum's number, so renumbering the modes would change what saved files mean.
  obj["mode"] = static_cast<int>(fMode);
  obj["parts"] = fParts;
  obj["manualData"] = TextToJSON(fManualData);
  return {};
}

}  // namespace kp
