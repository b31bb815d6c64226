/*
 * Empties or copies a field value; clearing keeps the Field link, while assigning from another
 * value replaces it.
 */
#include "model/FieldValue.h"

namespace kp {

void TFieldValue::Clear() {
  Value = QVariant();
  Binary.clear();
  Text.clear();
  Error = QVariant();
}

void TFieldValue::Assign(const TFieldValue* source) {
  if (!source) {
    Clear();
    return;
  }
  if (source == this) return;
  Value = source->Value;
  Binary = source->Binary;
  Text = source->Text;
  Field = source->Field;
}

}  // namespace kp
