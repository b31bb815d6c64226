// Reading label files into a template: the current JSON form (".ktpl"), the clipboard text,
// and the choice between the current and the older forms by file extension.
#pragma once

#include "foundation/JsonHelpers.h"

#include <QString>

namespace kp {

class TLabelPrintSettings;
class TLabelTemplate;

// Every reader returns an error text, empty on success. The template is not reset: keys that
// are missing keep what it holds, so loaders start from a cleared template. A read that fails
// part-way keeps what was read and is neither upgraded nor stamped with the program version.

// By the extension, compared exactly: ".ktpz" and ".ktoz" are zipped older labels, ".ktpj"
// an older JSON label; anything else (upper-case spellings too) is the current form.
QString LoadLabelTemplateFromFile(const QString& fileName, TLabelTemplate& label);
QString LoadLabelTemplateFromJSONFile(const QString& fileName, TLabelTemplate& label);
// The current-form label object; "Invalid JSON." without one.
QString LabelTemplateFromJSON(const Json* obj, TLabelTemplate& label);
// Clipboard text; "Invalid JSON." (template untouched) when it is not a JSON object.
QString LabelTemplateFromJSONText(const QString& text, TLabelTemplate& label);

// Shared with the older forms.
// The whole file as UTF-8 text parsed into a JSON object; the system's message when the file
// cannot be read, else cMsg253 and why it holds no JSON object: an empty file, UTF-16 text, or
// "Error parsing JSON" with the parser's line, column and reason.
QString ReadLabelFileJSON(const QString& fileName, Json& obj);
// The print settings keys of `obj` (capitalised in the older form, which has no paper source
// and no stock layout location), then ValidateAndAdjustParameters.
void ReadLabelPrintSettings(const Json& obj, TLabelPrintSettings& settings, bool olderForm);
// The running program's version number, stamped on every label read.
int ProgramVersionNumber();

}  // namespace kp
