// The two written forms of the settings and data files (compact on one line, or indented by 4),
// both UTF-8 with a byte-order mark and CR LF line ends, and reading such files back.
#pragma once

#include "foundation/JsonHelpers.h"

#include <QByteArray>
#include <QString>

namespace kp {

enum TJSONFileForm {
  jffCompactLine,  // catalogue items and data files: one line of compact JSON, then CR LF
  jffIndented,     // config.json, settings.json, printserver_config.json: indented by 4
};

// The bytes of the file: byte-order mark, the JSON text (line ends CR LF) and a final CR LF.
QByteArray JSONFileBytes(const Json& value, TJSONFileForm form);
// Compact JSON text without white space; characters beyond ASCII as they are.
QString JSONCompactText(const Json& value);
// Indented by 4 with LF line ends (the in-memory form; files get CR LF).
QString JSONIndentedText(const Json& value);

// Creates the file's folder when missing, then writes JSONFileBytes through a temporary file
// renamed into place. Error text, empty on success.
QString SaveJSONFile(const QString& fileName, const Json& value, TJSONFileForm form);

// Reads the whole file as UTF-8; a leading byte-order mark is dropped. Error text, empty on
// success.
QString ReadUtf8File(const QString& fileName, QString& text);

// The three keys every settings and data file begins with.
void AddFileHeaderKeys(Json& obj, int version, const QString& modifiedDate,
                       const QString& modifiedByComputer);

// "version" read as an integer; false when the key is missing. A text that is no integer
// leaves `version` unchanged and answers true.
bool ReadVersionKey(const Json& obj, int& version);

// A JSON number for a length: a whole value without fraction, otherwise the shortest double.
Json JSONNumberOfDouble(double value);
inline Json JSONText(const QString& text) { return Json(text.toStdString()); }

}  // namespace kp
