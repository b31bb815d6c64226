// Reading the older label file forms that earlier versions wrote: one JSON object with
// capitalised keys and a single design, plain (".ktpj") or zipped with its pictures (".ktpz",
// ".ktoz"). They are read into the current model and never written.
#pragma once

#include "foundation/JsonHelpers.h"
#include "template/ElementTypes.h"

#include <QString>

namespace kp {

class TLabelElement;
class TLabelTemplate;
class TZipReader;

// Error texts, empty on success.
QString LoadLabelTemplateFromZip(const QString& fileName, TLabelTemplate& label);
QString LoadOldLabelTemplateFromJSONFile(const QString& fileName, TLabelTemplate& label);
// Fills a cleared template from the old root object: "Invalid JSON" without one, "Not a
// template" without its marker key. Element pictures of early versions are read from `zip`
// when one is open. Upgraded and stamped with the program version on success.
QString ConvertOldLabelTemplate(const Json* value, TLabelTemplate& label, const TZipReader* zip);
// Fills a new element of the first design from the old element settings. Raises TException
// "Error: read params from JSON: " and the failure's message.
void ReadOldLabelElement(const Json& settings, TLabelElement& element);
// The element kind of an old class name (exact comparison); a polygon for any other name.
TElementType OldClassToElementType(const QString& className);

}  // namespace kp
