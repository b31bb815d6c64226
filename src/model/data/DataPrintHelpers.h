// Small helpers that the print engine, the print dialogs, the data windows and the field model
// share: printer display names, barcode-field detection, captions of fields and data types,
// database column types, and tidying of line lists.
#pragma once

#include "foundation/Conversions.h"
#include "model/data/FieldProps.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace kp {

class TAppSettings;
class TDataRec;

// Column kinds of the database readers.
enum TDBColumnKind : std::uint8_t {
  dbkUnknown,
  dbkString,
  dbkFixedChar,
  dbkWideString,
  dbkFixedWideChar,
  dbkMemo,
  dbkWideMemo,
  dbkFmtMemo,
  dbkGuid,
  dbkVariant,
  dbkShortint,
  dbkByte,
  dbkSmallint,
  dbkWord,
  dbkInteger,
  dbkLongWord,
  dbkLargeint,
  dbkUInt64,
  dbkAutoInc,
  dbkBoolean,
  dbkSingle,
  dbkFloat,
  dbkExtended,
  dbkCurrency,
  dbkBCD,
  dbkFMTBcd,
  dbkDate,
  dbkTime,
  dbkDateTime,
  dbkTimeStamp,
  dbkTimeStampOffset,
  dbkBytes,
  dbkVarBytes,
  dbkBlob,
  dbkGraphic,
  dbkOle,
  dbkTypedBinary,
  dbkCursor,
  dbkADT,
  dbkArray,
  dbkReference,
  dbkDataSet,
  dbkStream,
  dbkInterface,
  dbkObject,
  dbkInterval,
  dbkConnection,
  dbkParams,
  dbkOraBlob,
  dbkOraClob,
};

// "\\server\printer" as "printer (server)"; another name as "name (network device)" or
// "name (<this computer>)".
QString GetPrinterDisplayName(const QString& printerName, bool isNetworkDevice);
// The display name, followed by " > " and the output's drive, server or path when there is
// one.
QString FormatPrinterAndTarget(const QString& printerName, bool isNetworkDevice,
                               const QString& outputPath);
// Whether the barcode key words contain the field's name, or its alias (letter case ignored).
bool IsBarcodeFieldByName(const TFieldProps& field);
// The catalogue's caption of the variable, or the name itself.
QString GetFieldCaption(const QString& templateVarName);
QString GetDataTypeCaption(TFieldDataType dataType);
TFieldDataType DBFieldTypeToDataType(TDBColumnKind kind);
// Lines trimmed; empty lines and repeats (letter case ignored) dropped; order kept.
void RemoveEmptyAndDuplicateLines(QStringList& lines);

// The facts of a rendered label that every record printed with it carries.
struct TLabelDynamicFacts {
  QString PrinterName;  // the printer of the label's print settings for printing
  QString Location;
  QString DesignName;  // of the current design
  TDateTime CreateDate = 0;
};

// Stores "_selectedPrinter", "UserName", "label", "_labelName", "_designName" and
// "LabelCreateDate" in the record; nothing when any argument is missing.
void FillCommonDynamicValues(TDataRec* record, const TLabelDynamicFacts* label,
                             const TAppSettings* settings);

// Those values made once, for the records of one label and design.
struct TCommonDynamicValues {
  bool Made = false;  // false when an argument was missing
  QString SelectedPrinter;
  QString UserName;
  QString Location;
  QString LabelName;
  QString DesignName;
  QDateTime CreateDate;
};
TCommonDynamicValues MakeCommonDynamicValues(const TLabelDynamicFacts& label,
                                             const TAppSettings* settings);
void SetCommonDynamicValues(TDataRec& record, const TCommonDynamicValues& values);

}  // namespace kp
