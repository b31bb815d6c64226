/*
 * Turns printers, output targets, fields and data types into texts for display, maps database
 * column kinds to field data types, and fills records with values common to a label. Captions come
 * from the language table and fields from the global catalogue. The common values pass through two
 * steps: MakeCommonDynamicValues gathers them without touching a record, and
 * SetCommonDynamicValues writes them, so one gathered set can serve many records.
 */
#include "model/data/DataPrintHelpers.h"

#include "foundation/FileUtils.h"
#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "model/ModelContext.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/DataRec.h"
#include "model/settings/AppSettings.h"
#include "model/settings/PrinterNames.h"

#include <QDateTime>
#include <QSet>
#include <QSysInfo>

namespace kp {

QString GetPrinterDisplayName(const QString& printerName, bool isNetworkDevice) {
  if (printerName.startsWith(QLatin1String("\\\\"))) {
    // Five characters are the shortest full network name, as in "\\a\b"; anything shorter cannot
    // be split and is shown unchanged.
    if (printerName.size() < 5) return printerName;
    const QString rest = printerName.mid(2);
    const qsizetype slash = rest.indexOf(u'\\');
    if (slash < 0) return printerName;
    // For "\\srv\Laser" the rest is "srv\Laser" with the separator at 3, which gives "Laser
    // (srv)". Passing both values to one arg() call keeps a "%2" inside a printer name from being
    // replaced.
    const QString display = QStringLiteral("%1 (%2)").arg(rest.mid(slash + 1), rest.left(slash));
    AddToLog(QStringLiteral("Printer \"%1\" is shown as \"%2\".").arg(printerName, display));
    return display;
  }
  // A name without the leading backslashes gets the network text or this computer's name, cut to
  // 51 characters: "Laser" on host PC7 becomes "Laser (PC7)".
  const QString where = isNetworkDevice ? GetLangConst(QStringLiteral("cMsg203"))
                                        : QSysInfo::machineHostName().left(51);
  return QStringLiteral("%1 (%2)").arg(printerName, where);
}

QString FormatPrinterAndTarget(const QString& printerName, bool isNetworkDevice,
                               const QString& outputPath) {
  QString target;
  // Paths under four characters count as no target, which leads to the plain printer name.
  // Otherwise "\\srv\out\a.pdf" shortens to "\\srv" and "C:\out\a.pdf" to "C:", giving "Laser >
  // C:"; other paths are shown whole. The length check also makes at(1) valid.
  if (outputPath.size() >= 4) {
    if (outputPath.startsWith(QLatin1String("\\\\"))) {
      const QStringList parts = outputPath.split(u'\\');
      target = QStringLiteral("\\\\") + (parts.size() >= 3 ? parts[2] : outputPath);
    } else if (outputPath.at(1) == u':') {
      target = outputPath.left(2);
    } else {
      target = outputPath;
    }
  }
  if (target.isEmpty()) return GetPrinterDisplayName(printerName, isNetworkDevice);
  return QStringLiteral("%1 > %2").arg(printerName, target);
}

bool IsBarcodeFieldByName(const TFieldProps& field) {
  const QString keyWords = GetLangConst(QStringLiteral("cBarcode_KeyWordsForAutodetection"));
  const QString name = field.TemplateVarName();
  // Needed because contains() is true for an empty string, so an unnamed field would pass as a
  // barcode; the alias has the same guard.
  if (name.isEmpty()) return false;
  // The key words are searched as one text for the field's whole name, ignoring case.
  if (keyWords.contains(name, Qt::CaseInsensitive)) return true;
  const QString alias = field.TemplateVarAlias();
  return !alias.isEmpty() && keyWords.contains(alias, Qt::CaseInsensitive);
}

QString GetFieldCaption(const QString& templateVarName) {
  const TAllFieldsMain* catalogue = AllFieldsMain();
  // The lookup is const yet can extend the catalogue: a transient field of this name is taken in
  // for good. An unknown name comes back as its own caption.
  const TFieldProps* field =
      catalogue ? catalogue->GetFieldByTemplateVarName(templateVarName) : nullptr;
  if (!field) return templateVarName;
  return field->Caption.isEmpty() ? field->TemplateVarName() : field->Caption;
}

// Integers and floats share one caption; a type without a case gives an empty string.
QString GetDataTypeCaption(TFieldDataType dataType) {
  const char* key = nullptr;
  switch (dataType) {
    case ptString:
      key = "cMsgExpressionValueType_String";
      break;
    case ptFloat:
    case ptInteger:
      key = "cMsgExpressionValueType_Number";
      break;
    case ptDate:
      key = "cMsgExpressionValueType_Date";
      break;
    case ptBoolean:
      key = "cMsgExpressionValueType_Boolean";
      break;
    case ptParam:
      key = "cMsgExpressionValueType_Param";
      break;
    case ptFormula:
      key = "cMsgExpressionValueType_Formula";
      break;
    case ptEmpty:
      key = "cMsgExpressionValueType_Empty";
      break;
    default:
      return {};
  }
  return GetLangConst(QString::fromLatin1(key));
}

TFieldDataType DBFieldTypeToDataType(TDBColumnKind kind) {
  switch (kind) {
    case dbkShortint:
    case dbkByte:
    case dbkSmallint:
    case dbkWord:
    case dbkInteger:
    case dbkLongWord:
    case dbkLargeint:
    case dbkUInt64:
    case dbkAutoInc:
      return ptInteger;
    case dbkBoolean:
      return ptBoolean;
    case dbkSingle:
    case dbkFloat:
    case dbkExtended:
    case dbkCurrency:
    case dbkBCD:
    case dbkFMTBcd:
      return ptFloat;
    case dbkDate:
    case dbkTime:
    case dbkDateTime:
    case dbkTimeStamp:
    case dbkTimeStampOffset:
      return ptDate;
    // Binary, nested and object-like kinds share ptBLOB, and so does dbkUnknown, so an
    // unrecognized column is not treated as text.
    case dbkUnknown:
    case dbkBytes:
    case dbkVarBytes:
    case dbkBlob:
    case dbkGraphic:
    case dbkOle:
    case dbkTypedBinary:
    case dbkCursor:
    case dbkADT:
    case dbkArray:
    case dbkReference:
    case dbkDataSet:
    case dbkStream:
    case dbkInterface:
    case dbkObject:
    case dbkInterval:
    case dbkConnection:
    case dbkParams:
      return ptBLOB;
    // A kind without a case above, including one added to TDBColumnKind later, becomes ptString.
    default:
      return ptString;
  }
}

// The first spelling of a line wins and the order is kept; only the comparison ignores case. The
// lines " Ab ", "ab", "" and "C" become "Ab" and "C".
void RemoveEmptyAndDuplicateLines(QStringList& lines) {
  QStringList kept;
  QSet<QString> seen;
  for (const QString& line : lines) {
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty()) continue;
    const QString key = trimmed.toCaseFolded();
    if (seen.contains(key)) continue;
    seen.insert(key);
    kept.append(trimmed);
  }
  lines = kept;
}

void FillCommonDynamicValues(TDataRec* record, const TLabelDynamicFacts* label,
                             const TAppSettings* settings) {
  if (!record || !label) return;
  SetCommonDynamicValues(*record, MakeCommonDynamicValues(*label, settings));
}

TCommonDynamicValues MakeCommonDynamicValues(const TLabelDynamicFacts& label,
                                             const TAppSettings* settings) {
  TCommonDynamicValues values;
  // The result then keeps Made unset, which makes SetCommonDynamicValues leave the record as it
  // is. The settings are only tested for presence here.
  if (!settings || !AllFieldsMain()) return values;
  values.Made = true;
  values.SelectedPrinter = PrinterNames().GetPrinterNameForShowFromName(label.PrinterName);
  const TUser* user = CurrentUser();
  // Without a current user the name is empty but is still written to the record with the other
  // values.
  values.UserName = user ? user->Name() : QString();
  values.Location = label.Location;
  // Derived from the same location that is stored above, so the two values cannot name different
  // labels.
  values.LabelName = ExtractFileNameOnly(label.Location);
  values.DesignName = label.DesignName;
  values.CreateDate = DateTimeToQDateTime(label.CreateDate);
  return values;
}

void SetCommonDynamicValues(TDataRec& record, const TCommonDynamicValues& values) {
  TAllFieldsMain* fields = AllFieldsMain();
  // The catalogue is checked again because the values may have been gathered earlier, and the
  // definitions below are reached through its pointers.
  if (!values.Made || !fields) return;
  record.SetValue(fields->selectedPrinter, values.SelectedPrinter);
  record.SetValue(fields->UserName, values.UserName);
  record.SetValue(fields->label, values.Location);
  record.SetValue(fields->labelName, values.LabelName);
  record.SetValue(fields->designName, values.DesignName);
  record.SetValue(fields->LabelCreateDate, values.CreateDate);
}

}  // namespace kp
