// One print or start-up request: what to do, which label, how many, on which printer, the print
// data and the options that override the label's print settings. Filled from a JSON body
// (API version 1 or 2), a request file, a query string or the command line.
#pragma once

#include "foundation/JsonHelpers.h"
#include "model/data/DataFieldList.h"
#include "model/data/DataRecords.h"
#include "model/requests/APIPrintOptions.h"
#include "model/requests/LaunchMode.h"
#include "model/requests/PrintChoices.h"

#include <QMap>
#include <QString>

#include <cstdint>
#include <memory>

namespace kp {

enum TPrintDataSource : std::uint8_t {
  pdsReady,
  pdsLabel,
  pdsImport,
  pdsImportLocation,
  pdsPdf,
  pdsLoftwareXml,
  pdsUnknown,
};

inline constexpr int kUTF8CodePage = 65001;

class TAPIParams {
 public:
  TAPIParams() { Clear(); }
  TAPIParams(const TAPIParams&) = delete;
  TAPIParams& operator=(const TAPIParams&) = delete;

  int APIVersion = 2;  // 1, 2, or 0: detect from the body
  QString LabelName;
  QString PrintQuantity;  // as written, unparsed
  QString PrinterName;    // built-in printers already by their internal names
  TPrintDataSource PrintDataSource = pdsUnknown;
  QString Data;
  std::unique_ptr<TAPIPrintOptions> PrintOptions;
  QString OutputFile;
  bool TextFormat = false;
  int Encoding = kUTF8CodePage;  // code page of request files and written output
  bool SimulatePrint = false;
  bool ReturnPrintResult = false;
  bool EnableUI = false;
  bool AsyncPrintMode = false;
  // Field settings of this request only; they never change the program-wide catalogue.
  std::unique_ptr<TDataFieldList> FieldSettings;
  // Ready print data; whoever consumes the request moves it out.
  std::unique_ptr<TDataRecords> PrintData;
  TDataSourceUsage LabelUsage = dsuAuto;
  TDataSourceUsage ImportUsage = dsuAuto;
  TDataSourceUsage DataEntryUsage = dsuAuto;
  bool RepeatDataEntry = false;
  QString PDFFile;
  int APIServerPort = -1;
  QString APIKey;
  TLaunchMode LaunchMode = lmMainWindow;
  QString TaskName;
  bool DontCheckIfAlreadyOpened = false;
  QString DataFolder;
  QString RequestPath;
  QMap<QString, QString> Options;      // names compare exactly
  TUnitOfLength UnitOfLength = uolMM;  // the user's unit for lengths in print options

  // Keeps APIVersion, LaunchMode, DataFolder, RequestPath, PDFFile, FieldSettings and PrintData;
  // empties PrintOptions but keeps the object.
  void Clear();

  // Each returns the error text, empty on success; fields read before an error keep their values.
  QString FromJSON(const Json& value, const TShowProcessCallback& showProcessCallback = {},
                   IImportDataSource* importDataSource = nullptr);
  QString FromJSONText(const QString& text, const TShowProcessCallback& showProcessCallback = {},
                       IImportDataSource* importDataSource = nullptr);
  QString LoadFromFile(const QString& fileName,
                       const TShowProcessCallback& showProcessCallback = {},
                       IImportDataSource* importDataSource = nullptr);
  // The query after the first "?" of the text, as sent: names and values are decoded here, once
  // (URLDecode). Raises EConvertError on a repeated name or a malformed percent escape.
  void FromURLQuery(const QString& url);
  // Ready print data given as text (the command line's "data"): a text that names an existing
  // file, absolute or relative to baseFolder, is that file, read as a whole request; any other
  // is JSON, or Base64 of JSON, read as records. PrintData is made anew. The error text names
  // the file that does not exist or gives the parser's reason.
  QString ReadReadyDataText(const QString& data, const QString& baseFolder);

  TPrintDataSource StrToPrintDataSource(const QString& text) const;

  // JSON as it stands when braced or bracketed, else Base64 of UTF-8; ^ and ` become quotes.
  static QString DecodeJSONParam(const QString& text);
  static TDataSourceUsage StrToDataSourceUsage(const QString& text);
  static QString APINameToPrinterName(const QString& name);
  static QString PrinterNameToAPIName(const QString& name);
  static bool IsTextFormat(const QString& text);
  static bool IsFormulaFileNameType(const QString& text);
  // "+" is a blank, "%XX" a byte, "%%" a percent sign; bytes are UTF-8. Raises EConvertError.
  static QString URLDecode(const QString& text);

 private:
  TAPIPrintOptions& EnsurePrintOptions();
  void ApplyOutputFileNameType(const QString& type);
  QString ReadPrintData(const Json& printData, const TShowProcessCallback& showProcessCallback,
                        IImportDataSource* importDataSource);
  void ReadFieldSettings(const Json& settings);

  int fileDepth = 0;  // request files read from within request files
};

}  // namespace kp
