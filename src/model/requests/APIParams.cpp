/*
 * Turns a print request into the fields of TAPIParams, whether it comes as JSON text, as a file,
 * as a URL query or as ready data text. FromJSONText and LoadFromFile parse and pass the value to
 * FromJSON, which hands the print data to ReadPrintData; ready data that names a file goes back to
 * LoadFromFile and fills the same object. APIVersion selects between two sets of key names and has
 * to be known before those keys are read. The reading methods return an error text, empty for
 * success, while FromURLQuery and URLDecode throw.
 */
#include "model/requests/APIParams.h"

#include "foundation/ByteOrderMark.h"
#include "foundation/CodePages.h"
#include "foundation/ContentType.h"
#include "foundation/Conversions.h"
#include "foundation/EnumSafe.h"
#include "foundation/LangConst.h"
#include "model/data/FieldProps.h"
#include "model/data/FieldTypes.h"
#include "model/settings/FolderMacros.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace kp {

namespace {

struct TBuiltInPrinter {
  const char* apiName;
  const char* internalName;
};
const TBuiltInPrinter kBuiltInPrinters[] = {
    {"printToPdf", "KestrelpadBuildInPrinter_PDF"},
    {"printToExcel", "KestrelpadBuildInPrinter_Excel"},
    {"printToImages", "KestrelpadBuildInPrinter_Images"},
};

int HexDigit(QChar c) {
  if (c >= u'0' && c <= u'9') return c.unicode() - '0';
  if (c >= u'a' && c <= u'f') return c.unicode() - 'a' + 10;
  if (c >= u'A' && c <= u'F') return c.unicode() - 'A' + 10;
  return -1;
}

}  // namespace

// PrintOptions is emptied but not freed, so a reference from EnsurePrintOptions stays valid.
// Options has to be emptied too, because FromURLQuery rejects a name that is already in it.
void TAPIParams::Clear() {
  APIKey.clear();
  APIServerPort = -1;
  DontCheckIfAlreadyOpened = false;
  TaskName.clear();
  PrintDataSource = pdsUnknown;
  Data.clear();
  TextFormat = false;
  LabelUsage = ImportUsage = DataEntryUsage = dsuAuto;
  RepeatDataEntry = false;
  LabelName.clear();
  PrintQuantity.clear();
  PrinterName.clear();
  OutputFile.clear();
  SimulatePrint = ReturnPrintResult = EnableUI = AsyncPrintMode = false;
  Encoding = kUTF8CodePage;
  if (PrintOptions) PrintOptions->Clear();
  Options.clear();
}

TAPIPrintOptions& TAPIParams::EnsurePrintOptions() {
  if (!PrintOptions) PrintOptions = std::make_unique<TAPIPrintOptions>();
  return *PrintOptions;
}

// Works on the OutputFile already read, so it has to run after that field is set. Any type other
// than "formula" takes off a marker the name may carry.
void TAPIParams::ApplyOutputFileNameType(const QString& type) {
  if (IsFormulaFileNameType(type))
    OutputFile = SetContentTypeMarker(OutputFile, ctFormula, true);
  else
    OutputFile = StripContentTypeMarker(OutputFile);
}

QString TAPIParams::FromJSON(const Json& value, const TShowProcessCallback& showProcessCallback,
                             IImportDataSource* importDataSource) {
  if (value.is_null()) return {};
  try {
    // Bare print data: an array, or the array the source names anywhere in the value.
    const QString arrayName =
        importDataSource ? importDataSource->PrintDataArrayName().trimmed() : QString();
    const Json* named = !value.is_array() && !arrayName.isEmpty()
                            ? FindJSONValueByName(value, arrayName, jnsArrays)
                            : nullptr;
    if (value.is_array() || named) {
      if (!PrintData) PrintData = std::make_unique<TDataRecords>();
      return PrintData->FromJSON(named ? *named : value, showProcessCallback, false,
                                 importDataSource);
    }
    // A bare number or string changes nothing and is no error here; when it came from a file,
    // ReadPrintData notices that no PrintData resulted.
    if (!value.is_object()) return {};
    // The version is worked out only while it is 0: "printData" means 2 and wins if both keys
    // exist, "dataSource" means 1. A request file named inside this one is then read with the same
    // key names. This comes before "request" because FromURLQuery needs the version to interpret
    // "printDataSource".
    if (APIVersion == 0) {
      if (JSONMember(value, "printData"))
        APIVersion = 2;
      else if (JSONMember(value, "dataSource"))
        APIVersion = 1;
      else
        return QStringLiteral("printData object is missing.");
    }
    const bool v2 = APIVersion != 1;

    QString text;
    // The body's own keys override what its request query gave.
    if (LenientJSONText(value, "request", text)) FromURLQuery(text);
    LenientJSONText(value, v2 ? "label" : "templateName", LabelName);
    LenientJSONText(value, "printQuantity", PrintQuantity);
    if (LenientJSONText(value, v2 ? "printer" : "printerName", text))
      PrinterName = APINameToPrinterName(text);

    const Json* printData = JSONMember(value, v2 ? "printData" : "dataSource");
    if (printData) {
      // Drops print data that the "request" query may have supplied, even if the body's value is
      // no object.
      PrintData.reset();
      if (printData->is_object()) {
        const QString error = ReadPrintData(*printData, showProcessCallback, importDataSource);
        if (!error.isEmpty()) return error;
      }
    }
    if (const Json* usage = JSONObjectMember(value, "dataSourceUsage")) {
      if (LenientJSONText(*usage, "label", text)) LabelUsage = StrToDataSourceUsage(text);
      if (LenientJSONText(*usage, "import", text)) ImportUsage = StrToDataSourceUsage(text);
      if (LenientJSONText(*usage, "dataEntry", text)) DataEntryUsage = StrToDataSourceUsage(text);
    }
    if (const Json* entry = JSONObjectMember(value, "dataEntryOptions"))
      LenientJSONBool(*entry, "repeatDataEntry", RepeatDataEntry, jvrText);
    if (const Json* options = JSONObjectMember(value, "printOptions"))
      EnsurePrintOptions().FromJSON(*options, UnitOfLength);  // its errors are dropped
    // The type is looked at only when the same object also gives the file name, so a type alone
    // leaves OutputFile as it is.
    if (LenientJSONText(value, v2 ? "outputFile" : "fileName", OutputFile) &&
        LenientJSONText(value, v2 ? "outputFileNameType" : "fileNameType", text))
      ApplyOutputFileNameType(text);
    LenientJSONBool(value, "simulatePrint", SimulatePrint, jvrText);
    LenientJSONBool(value, "returnPrintResult", ReturnPrintResult, jvrText);
    LenientJSONBool(value, v2 ? "enableUI" : "showProgress", EnableUI, jvrText);
    LenientJSONBool(value, "asyncPrintMode", AsyncPrintMode, jvrText);
    if (const Json* fields = JSONObjectMember(value, v2 ? "fieldSettings" : "fieldsSettings"))
      ReadFieldSettings(*fields);
  } catch (...) {
    return CurrentExceptionMessage();
  }
  return {};
}

QString TAPIParams::ReadPrintData(const Json& printData,
                                  const TShowProcessCallback& showProcessCallback,
                                  IImportDataSource* importDataSource) {
  const bool v2 = APIVersion != 1;
  QString kindText;
  LenientJSONText(printData, v2 ? "source" : "sourceType", kindText);
  PrintDataSource = StrToPrintDataSource(kindText);
  // An unknown or missing source is no error: the request goes on without print data from here.
  if (PrintDataSource == pdsUnknown) return {};
  const char* dataKey = "data";
  // Version 1 has a key for each kind, "readyData" or "pdfFile". For "template" only
  // PrintDataSource is set and no data is read.
  if (!v2) {
    if (PrintDataSource == pdsReady)
      dataKey = "readyData";
    else if (PrintDataSource == pdsPdf)
      dataKey = "pdfFile";
    else
      return {};
  }
  const Json* data = JSONMember(printData, dataKey);
  if (!data) return {};
  const QString dataText = JSONValueText(*data);
  switch (PrintDataSource) {
    case pdsReady: {
      if (IsAbsoluteFilePath(dataText)) {
        // The file holds a bare array of records, the array the source names, or a whole
        // request; what gives no print data at all is an error, not an empty print.
        PrintData.reset();
        const QString error = LoadFromFile(dataText, showProcessCallback, importDataSource);
        // PrintData is still null when the file gave nothing usable, for example a bare number. An
        // empty list takes its place, so PrintData is set after this branch, and a message is made
        // up if the file itself reported no error.
        if (!PrintData) {
          PrintData = std::make_unique<TDataRecords>();
          if (error.isEmpty())
            return QStringLiteral("The print data file \"%1\" holds no print data.").arg(dataText);
        }
        return error;
      }
      PrintData = std::make_unique<TDataRecords>();
      return PrintData->FromJSON(*data, showProcessCallback, EnableUI, importDataSource);
    }
    case pdsPdf:
      PDFFile = dataText;
      break;
    default:
      Data = dataText;
      break;
  }
  return {};
}

void TAPIParams::ReadFieldSettings(const Json& settings) {
  if (!FieldSettings) FieldSettings = std::make_unique<TDataFieldList>();
  FieldSettings->Clear();
  const bool v2 = APIVersion != 1;
  for (auto it = settings.begin(); it != settings.end(); ++it) {
    auto field = std::make_unique<TFieldProps>();
    field->SetTemplateVarName(QString::fromStdString(it.key()));
    const Json& obj = it.value();
    QString text;
    LenientJSONText(obj, v2 ? "valueDelimiters" : "valuesDelimiters", field->ValueDelimiters);
    if (LenientJSONText(obj, "alias", text)) field->SetTemplateVarAlias(text);
    LenientJSONBool(obj, "aliasIsTheName", field->TemplateVarAliasIsTheName, jvrText);
    LenientJSONText(obj, v2 ? "valueFormula" : "formulaToGetFieldValue",
                    field->FormulaToGetFieldValue);
    LenientJSONBool(obj, v2 ? "resolveRelativePath" : "isFieldValueURLorFilePath",
                    field->ConvertRelativePathToAbsolute, jvrText);
    LenientJSONBool(obj, v2 ? "useAsPrintQuantity" : "useAsSourceForNumberOfLabelsToPrint",
                    field->UseAsSourceForPrintQuantity, jvrText);
    LenientJSONBool(obj, v2 ? "groupPrintedPagesByThisField" : "groupPagesByThisFieldWhenPrinting",
                    field->GroupPrintedPagesByThisField, jvrText);
    LenientJSONBool(obj, "isBarcodeField", field->IsBarcodeField, jvrText);
    if (int mode = 0; LenientJSONInt(obj, "convertRichTextToHTML", mode, jvrText))
      field->ConvertRichTextToHTML =
          TEnumSafe<TConvertRichTextToHTML, crtNone, crtFull>::FromOrdinal(mode);
    field->CellAddress.clear();
    LenientJSONText(obj, "cellAddress", field->CellAddress);
    LenientJSONBool(obj, "isQuickSearchField", field->IsQuickSearchField, jvrText);
    if (int type = 0; LenientJSONInt(obj, "type", type, jvrText)) {
      // Numbers outside the range from ptString to ptFuncNamedParam become ptString. Without the
      // key, the field keeps the type it started with.
      field->SetFieldDataType(type >= ptString && type <= ptFuncNamedParam
                                  ? static_cast<TFieldDataType>(type)
                                  : ptString);
    }
    FieldSettings->Add(std::move(field));
  }
}

// The parser's own message is replaced by a fixed text; LoadFromFile is the one that passes the
// reason on.
QString TAPIParams::FromJSONText(const QString& text,
                                 const TShowProcessCallback& showProcessCallback,
                                 IImportDataSource* importDataSource) {
  Json value;
  QString error;
  if (!ParseJSONText(text, value, error))
    return QStringLiteral("Error reading JSON: Error parsing JSON");
  return FromJSON(value, showProcessCallback, importDataSource);
}

QString TAPIParams::LoadFromFile(const QString& fileName,
                                 const TShowProcessCallback& showProcessCallback,
                                 IImportDataSource* importDataSource) {
  const QString name = fileName.trimmed();
  QFile file(name);
  if (!file.exists()) return GetLangConst(QStringLiteral("cMsg255"));
  if (!file.open(QIODevice::ReadOnly))
    return GetLangConst(QStringLiteral("cMsg253")) + u' ' + file.errorString();
  // Ready data may name another request file; a chain that returns to itself must end.
  constexpr int kMaxFileDepth = 8;
  // fileDepth counts the files being read around this one, so depths 0 to 7 pass and the ninth
  // file in a chain is refused. A file that names itself is thus read eight times and then ends
  // with this error.
  if (fileDepth >= kMaxFileDepth)
    return GetLangConst(QStringLiteral("cMsg253")) +
           QStringLiteral(" Request files nest too deeply");
  const QString text = CodePageToUnicode(file.readAll(), Encoding);
  // The reason names the file and, for a parse error, where the parser stopped.
  Json value;
  QString reason;
  if (WithoutByteOrderMark(text.trimmed()).isEmpty())
    reason = QStringLiteral("the file is empty");
  else if (!ParseJSONTextWithReason(text, value, reason))
    reason = QStringLiteral("not valid JSON: ") + reason;
  if (!reason.isEmpty()) return QStringLiteral("Error reading JSON: \"%1\": %2").arg(name, reason);
  // FromJSON can come back here through ReadPrintData. It returns its errors as text instead of
  // throwing, so the count goes down again after a failure as well.
  ++fileDepth;
  const QString error = FromJSON(value, showProcessCallback, importDataSource);
  --fileDepth;
  return error;
}

// Accepts a path, JSON or JSON in Base64, tried in that order. A relative path is resolved against
// baseFolder, and an existing file wins over reading the text as JSON. An empty text leaves an
// empty list and is no error.
QString TAPIParams::ReadReadyDataText(const QString& data, const QString& baseFolder) {
  PrintData = std::make_unique<TDataRecords>();
  const QString text = data.trimmed();
  if (text.isEmpty()) return {};
  const QString path = QDir::cleanPath(MakeAbsolutePath(text, baseFolder));
  const QFileInfo info(path);
  if (info.isFile()) return LoadFromFile(path);
  if (info.isDir()) return QStringLiteral("The print data file \"%1\" is a folder.").arg(path);
  const bool braced = (text.startsWith(u'{') && text.endsWith(u'}')) ||
                      (text.startsWith(u'[') && text.endsWith(u']'));
  if (!braced) {
    // Base64 only when it decodes cleanly into something that opens like JSON; any other text
    // was meant as a file name.
    const auto decoded = QByteArray::fromBase64Encoding(
        text.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    // "W10=" decodes to "[]" and is accepted. "data" is valid Base64 too, but its bytes do not
    // open with a bracket, so it is reported as a missing file; "labels.json" already fails on the
    // dot.
    const QString json = decoded ? QString::fromUtf8(*decoded).trimmed() : QString();
    if (!json.startsWith(u'{') && !json.startsWith(u'['))
      return QStringLiteral("The print data file \"%1\" does not exist.").arg(path);
  }
  Json value;
  QString reason;
  if (!ParseJSONTextWithReason(DecodeJSONParam(text), value, reason))
    return QStringLiteral("The print data is not valid JSON: ") + reason;
  try {
    return PrintData->FromJSON(value);
  } catch (...) {
    return CurrentExceptionMessage();
  }
}

// Gathers bytes and decodes them as UTF-8 only at the end, because one character may span several
// escapes: "%C3%A9" gives a single letter. A plus sign becomes a blank and "%%" one percent sign.
QString TAPIParams::URLDecode(const QString& text) {
  QByteArray bytes;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u'+') {
      bytes += ' ';
    } else if (c == u'%') {
      if (i + 1 < text.size() && text[i + 1] == u'%') {
        bytes += '%';
        ++i;
        continue;
      }
      const int high = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
      const int low = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
      // An escape cut short by the end of the text fails here too, since a missing digit counts as
      // -1. The position in the message starts at 1.
      if (high < 0 || low < 0)
        throw EConvertError(QStringLiteral("Invalid URL encoded character (%1) at position %2")
                                .arg(text.mid(i, 3))
                                .arg(i + 1));
      // "%4B" gives 4 * 16 + 11 = 75, the letter K. Skipping two, together with the loop's own
      // step, moves past the whole escape.
      bytes += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      bytes += QString(c).toUtf8();
    }
  }
  return QString::fromUtf8(bytes);
}

// Reads what follows the first question mark and does nothing when there is none. The pairs go
// into Options first and are then copied to the fields, so a name without a field of its own can
// still be found there.
void TAPIParams::FromURLQuery(const QString& url) {
  const qsizetype question = url.indexOf(u'?');
  if (question < 0) return;
  QString query = url.mid(question + 1).trimmed();
  // Splitting comes before decoding, so an escaped ampersand stays part of its value: "a=b%26c"
  // gives the value "b&c".
  query.replace(u'&', u'\n');
  static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
  for (const QString& line : query.split(lineBreak)) {
    const QString item = line.trimmed();
    if (item.isEmpty()) continue;
    // Only the first equals sign divides, so the padding in "data=W10=" survives. An item without
    // one is stored with itself as both name and value.
    const qsizetype equals = item.indexOf(u'=');
    const QString name = URLDecode(equals < 0 ? item : item.left(equals).trimmed());
    const QString value = URLDecode(equals < 0 ? item : item.mid(equals + 1).trimmed());
    // Options may hold names from an earlier query, so a second query that repeats one throws
    // unless Clear ran in between.
    if (Options.contains(name))
      throw EConvertError(QStringLiteral("Duplicate query parameter \"%1\"").arg(name));
    Options.insert(name, value);
  }

  // Leaves the target alone and returns false when the name was not given, so fields keep the
  // values set before.
  auto text = [this](const char* name, QString& target) {
    auto it = Options.constFind(QString::fromLatin1(name));
    if (it == Options.constEnd()) return false;
    target = *it;
    return true;
  };
  auto flag = [&](const char* name, bool& target) {
    QString value;
    if (text(name, value)) target = StrToBoolLenient(value);
  };
  QString value;
  text("label", LabelName);
  text("printQuantity", PrintQuantity);
  if (text("printer", value)) PrinterName = APINameToPrinterName(value);
  if (text("printDataSource", value)) {
    PrintDataSource = StrToPrintDataSource(value);
    QString data;
    if (PrintDataSource != pdsUnknown && text("data", data)) {
      if (PrintDataSource == pdsReady) {
        PrintData = std::make_unique<TDataRecords>();
        // Errors of print data given in a query are dropped.
        if (IsAbsoluteFilePath(data))
          LoadFromFile(data);
        else
          PrintData->FromJSON(DecodeJSONParam(data));
      } else {
        Data = data;
      }
    }
  }
  if (text("labelUsage", value)) LabelUsage = StrToDataSourceUsage(value);
  if (text("importUsage", value)) ImportUsage = StrToDataSourceUsage(value);
  if (text("dataEntryUsage", value)) DataEntryUsage = StrToDataSourceUsage(value);
  flag("repeatDataEntry", RepeatDataEntry);
  if (text("printOptions", value))
    EnsurePrintOptions().FromJSONText(DecodeJSONParam(value), UnitOfLength);
  if (text("outputFile", OutputFile) && text("outputFileNameType", value))
    ApplyOutputFileNameType(value);
  if (text("format", value)) TextFormat = IsTextFormat(value);
  if (text("encoding", value)) {
    const int codePage = StrToEncoding(value);
    // An encoding without a known code page name is ignored, and the former Encoding stays in use.
    if (!CodePageName(codePage).isEmpty()) Encoding = codePage;
  }
  flag("simulatePrint", SimulatePrint);
  flag("returnPrintResult", ReturnPrintResult);
  flag("enableUI", EnableUI);
  flag("asyncPrintMode", AsyncPrintMode);
}

// Text in matching brackets is used as it is, other text is decoded from Base64. Then ^ and `
// become quotation marks, so {^a^:1} turns into {"a":1}; neither character can stand for itself in
// such JSON.
QString TAPIParams::DecodeJSONParam(const QString& text) {
  QString result = text.trimmed();
  const bool isJson = (result.startsWith(u'{') && result.endsWith(u'}')) ||
                      (result.startsWith(u'[') && result.endsWith(u']'));
  if (!isJson) result = QString::fromUtf8(QByteArray::fromBase64(result.toLatin1()));
  result.replace(u'^', u'"');
  result.replace(u'`', u'"');
  return result;
}

// While APIVersion is still 0, the names of version 2 apply. In version 1, "template" stands for
// pdsImport.
TPrintDataSource TAPIParams::StrToPrintDataSource(const QString& text) const {
  struct TName {
    const char* name;
    TPrintDataSource kind;
  };
  static const TName v1[] = {{"readyData", pdsReady}, {"template", pdsImport}, {"pdfFile", pdsPdf}};
  static const TName v2[] = {{"ready", pdsReady},
                             {"label", pdsLabel},
                             {"import", pdsImport},
                             {"importLocation", pdsImportLocation},
                             {"pdf", pdsPdf}};
  auto find = [&](const auto& names) {
    for (const TName& n : names)
      if (text.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0) return n.kind;
    return pdsUnknown;
  };
  return APIVersion == 1 ? find(v1) : find(v2);
}

// Anything but "force" and "deny", misspelled words included, means dsuAuto.
TDataSourceUsage TAPIParams::StrToDataSourceUsage(const QString& text) {
  if (text.compare(QLatin1String("force"), Qt::CaseInsensitive) == 0) return dsuForce;
  if (text.compare(QLatin1String("deny"), Qt::CaseInsensitive) == 0) return dsuDeny;
  return dsuAuto;
}

// A name that is not in the table passes unchanged, so a request can also name other printers
// directly.
QString TAPIParams::APINameToPrinterName(const QString& name) {
  for (const TBuiltInPrinter& p : kBuiltInPrinters)
    if (name.compare(QLatin1String(p.apiName), Qt::CaseInsensitive) == 0)
      return QString::fromLatin1(p.internalName);
  return name;
}

// Reverses APINameToPrinterName and returns the table's spelling, so a printer requested as
// "PRINTTOPDF" comes back as "printToPdf".
QString TAPIParams::PrinterNameToAPIName(const QString& name) {
  for (const TBuiltInPrinter& p : kBuiltInPrinters)
    if (name.compare(QLatin1String(p.internalName), Qt::CaseInsensitive) == 0)
      return QString::fromLatin1(p.apiName);
  return name;
}

bool TAPIParams::IsTextFormat(const QString& text) {
  return text.compare(QLatin1String("text"), Qt::CaseInsensitive) == 0;
}

bool TAPIParams::IsFormulaFileNameType(const QString& text) {
  return text.compare(QLatin1String("formula"), Qt::CaseInsensitive) == 0;
}

}  // namespace kp
