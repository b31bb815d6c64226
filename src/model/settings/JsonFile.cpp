/*
 * Turns JSON values into the text or bytes of settings and data files and reads such files back.
 * The writing functions share one dump helper; saving makes the folder, builds the bytes and
 * passes them to the safe writer. Small helpers handle the common header keys and choose how a
 * number is written.
 */
#include "model/settings/JsonFile.h"

#include "foundation/ByteOrderMark.h"
#include "foundation/Conversions.h"
#include "foundation/SafeFile.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace kp {

namespace {

// An indent of -1 gives one line without white space; false keeps characters beyond ASCII as UTF-8
// instead of escaping them.
std::string Dump(const Json& value, int indent) {
  // Texts come from QString and are valid UTF-8; replace guards against anything else.
  return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

// Compact {"a":1} becomes 12 bytes: 3 of byte-order mark, 7 of text and 2 of CR LF.
QByteArray JSONFileBytes(const Json& value, TJSONFileForm form) {
  QByteArray body = QByteArray::fromStdString(Dump(value, form == jffIndented ? 4 : -1));
  // Line breaks inside strings are escaped, so every LF of the text is a line end.
  body.replace("\n", "\r\n");
  return Utf8ByteOrderMark() + body + QByteArray("\r\n");
}

QString JSONCompactText(const Json& value) { return QString::fromStdString(Dump(value, -1)); }

QString JSONIndentedText(const Json& value) { return QString::fromStdString(Dump(value, 4)); }

QString SaveJSONFile(const QString& fileName, const Json& value, TJSONFileForm form) {
  const QString folderError = ForceFolder(QFileInfo(fileName).absolutePath());
  if (!folderError.isEmpty()) return folderError;
  return WriteFileSafely(fileName, JSONFileBytes(value, form));
}

QString ReadUtf8File(const QString& fileName, QString& text) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    return QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString());
  QByteArray bytes = file.readAll();
  StripUtf8ByteOrderMark(bytes);
  text = QString::fromUtf8(bytes);
  return {};
}

void AddFileHeaderKeys(Json& obj, int version, const QString& modifiedDate,
                       const QString& modifiedByComputer) {
  obj["version"] = version;
  obj["modifiedDate"] = modifiedDate.toStdString();
  obj["modifiedByComputer"] = modifiedByComputer.toStdString();
}

bool ReadVersionKey(const Json& obj, int& version) {
  QString text;
  if (!LenientJSONText(obj, "version", text)) return false;
  // Parsed into a local, so that a failed conversion cannot change the caller's version.
  int value = 0;
  if (TryStrToInt(text.trimmed(), value)) version = value;
  return true;
}

Json JSONNumberOfDouble(double value) {
  // Below 9.0e15 a whole double fits a qint64 exactly: 50.0 is written as 50, while 50.5 and 1e16
  // stay doubles.
  if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 9.0e15)
    return Json(static_cast<qint64>(value));
  return Json(value);
}

}  // namespace kp
