/*
 * Stores and writes the settings of a form control. Each setter hands its value to Store, which
 * skips equal values and otherwise reports the change to the owning element. Clear writes the
 * defaults without reporting, and Assign builds on it.
 */
#include "template/FormControlProps.h"

#include "foundation/ContentType.h"
#include "template/LabelElement.h"
#include "template/LabelFileValues.h"

namespace kp {

template <class V>
void TFormControlProps::Store(V& field, const V& value) {
  if (field == value) return;
  field = value;
  if (fOwner) fOwner->DoOnChange({});
}

void TFormControlProps::SetDataField(const QString& value) { Store(fDataField, value); }

void TFormControlProps::SetInitValueSource(TFormControlInitValueSource value) {
  Store(fInitValueSource, value);
}

void TFormControlProps::SetIsButtonCloseForm(bool value) { Store(fIsButtonCloseForm, value); }

void TFormControlProps::SetButtonOnClickScript(const QString& value) {
  // The blank value is replaced before Store compares, so setting a blank script over an empty
  // marked one is no change. A script of two spaces, for example, is stored as the JavaScript
  // marker alone, and any other text is kept as given, untrimmed.
  const QString script =
      value.trimmed().isEmpty() ? SetContentTypeMarker(QString(), ctJavaScript, true) : value;
  Store(fButtonOnClickScript, script);
}

void TFormControlProps::SetButtonOnClickAction(TFormButtonOnClickAction value) {
  Store(fButtonOnClickAction, value);
}

void TFormControlProps::SetInputFieldType(TFormInputFieldType value) {
  Store(fInputFieldType, value);
}

void TFormControlProps::SetInputFieldMask(const QString& value) { Store(fInputFieldMask, value); }

void TFormControlProps::Clear() {
  fDataField.clear();
  fInitValueSource = ivsElement;
  fIsButtonCloseForm = true;
  fButtonOnClickScript = ContentTypeMarker(ctJavaScript);
  fButtonOnClickAction = bcaNone;
  fInputFieldType = iftText;
  fInputFieldMask.clear();
}

void TFormControlProps::Assign(const TFormControlProps& source) {
  if (&source == this) return;
  // From here the setters compare with the defaults, so only source values that differ from them
  // are reported. The check above keeps an object assigned to itself from being wiped by this
  // call.
  Clear();
  SetDataField(source.fDataField);
  SetInitValueSource(source.fInitValueSource);
  SetIsButtonCloseForm(source.fIsButtonCloseForm);
  SetButtonOnClickScript(source.fButtonOnClickScript);
  SetButtonOnClickAction(source.fButtonOnClickAction);
  SetInputFieldType(source.fInputFieldType);
  SetInputFieldMask(source.fInputFieldMask);
}

QString TFormControlProps::ToJSON(Json& obj) const {
  obj["dataField"] = TextToJSON(fDataField);
  obj["initValueSource"] = static_cast<int>(fInitValueSource);
  obj["isButtonCloseForm"] = fIsButtonCloseForm;
  obj["buttonOnClickScript"] = TextToJSON(fButtonOnClickScript);
  obj["buttonOnClickAction"] = static_cast<int>(fButtonOnClickAction);
  obj["inputFieldType"] = static_cast<int>(fInputFieldType);
  obj["inputFieldMask"] = TextToJSON(fInputFieldMask);
  return {};
}

}  // namespace kp
