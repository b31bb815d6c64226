// Values between the interpreter and the script host: script values as the host's Variants
// and back.
#pragma once

#include "platform/pascal/PascalValue.h"

#include <QVariant>

namespace kp {

// Unassigned and null stay so; integers, floats, Booleans and texts keep their kind; arrays
// (an array of const) become lists; objects and procedure values have no Variant form.
QVariant PascalToVariant(const TPascalValue& value);
// Date-times become TDateTime floats; types without a script form become their text.
TPascalValue VariantToPascal(const QVariant& value);

}  // namespace kp
