#include "printdata/JSONPrintDataReader.h"

#include "foundation/CodePages.h"
#include "foundation/Exceptions.h"
#include "foundation/JsonHelpers.h"
#include "foundation/LangConst.h"
#include "model/APIParams.h"
#include "model/DataRecords.h"
#include "printdata/ImportDataSource.h"

#include <QFile>

namespace kp {

namespace {

constexpr int kMaxSearchDepth = 20;

// The value of the first pair of that name (letter case ignored), depth first.
const Json* FindPairByName(const Json& value, const QString& name, int depth) {
  if (depth > kMaxSearchDepth) return nullptr;
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (QString::fromStdString(it.key()).compare(name, Qt::CaseInsensitive) == 0)
        return &it.value();
      if (const Json* found = FindPairByName(it.value(), name, depth + 1)) return found;
    }
  } else if (value.is_array()) {
    for (const Json& element : value)
      if (const Json* found = FindPairByName(element, name, depth + 1)) return found;
  }
  return nullptr;
}

}  // namespace

QString ReadPrintDataFromJSONText(TDataRecords& records, TImportDataSource* source,
                                  const QString& text, bool checkCancel) {
  if (source) {
    source->DataFieldsLoadedFromSource.clear();
    source->FieldIndexesToSkip.clear();
  }
  IImportDataSource* link = source ? &source->RecordsSource() : nullptr;
  Json value;
  QString error;
  if (!ParseJSONText(text, value, error)) return QStringLiteral("Error parsing JSON");
  try {
    TDataRecords read;
    const QString arrayName = source ? source->PrintDataArrayName.trimmed() : QString();
    const Json* named =
        !value.is_array() && !arrayName.isEmpty() ? FindPairByName(value, arrayName, 0) : nullptr;
    if (value.is_array()) {
      error = read.FromJSON(value, {}, false, link);
    } else if (named) {
      error = read.FromJSON(*named, {}, false, link);
    } else {
      TAPIParams request;
      request.EnableUI = checkCancel;
      error = request.FromJSON(value, {}, link);
      if (request.PrintData) read.Items.swap(request.PrintData->Items);
    }
    for (auto& record : read.Items) records.Add(std::move(record));
    return error;
  } catch (...) {
    return QStringLiteral("Error reading JSON: ") + CurrentExceptionMessage();
  }
}

QString ReadPrintDataFromJSONFile(TDataRecords& records, TImportDataSource* source,
                                  const QString& path, int codePage) {
  const QString name = path.trimmed();
  QFile file(name);
  if (!file.exists()) return GetLangConst(QStringLiteral("cMsg255"));
  try {
    if (!file.open(QIODevice::ReadOnly))
      return GetLangConst(QStringLiteral("cMsg253")) + u' ' + file.errorString();
    QByteArray bytes = file.readAll();
    if (codePage == 65001 && bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    return ReadPrintDataFromJSONText(records, source, CodePageToUnicode(bytes, codePage), false);
  } catch (...) {
    return GetLangConst(QStringLiteral("cMsg253")) + u' ' + CurrentExceptionMessage();
  }
}

}  // namespace kp
