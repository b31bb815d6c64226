/*
 * Builds a counter's text by putting its number into the value field of the element's text.
 */
#include "render/CounterContent.h"

#include "foundation/Conversions.h"
#include "model/data/DataFieldHelpers.h"
#include "model/data/DataRec.h"
#include "render/VisualLabelElement.h"
#include "template/LabelElement.h"

namespace kp {

QString TCounterContent::FormulaText(const TVisualLabelElement& element, bool editMode,
                                     const TDataRec* record) const {
  const TLabelElement* source = element.Source();
  qint64 value = 1;
  if (!editMode && record) {
    const TFieldProps* field =
        GetCounterFieldProps(source->CounterSettings().GetNameOrAutoName(source));
    // Parsed into its own variable, so a missing, empty or non-numeric stored value leaves the
    // number at 1; " 42 " is trimmed and gives 42.
    qint64 stored = 0;
    if (field && record->IsValueExists(field) &&
        TryStrToInt64(record->GetValue(field).toString().trimmed(), stored))
      value = stored;
  }
  QString text = TVisualLabelElement::AddCounterValueField(source->Text());
  text.replace(TVisualLabelElement::kCounterValueField, QString::number(value));
  return text;
}

}  // namespace kp
