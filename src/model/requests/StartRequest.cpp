/*
 * Fills a TAPIParams from the parsed command line, or from a JSON document whose "request" path
 * selects the launch mode. Both routes look names up in a table through FindMode, and a name the
 * table lacks leaves the current mode alone. The overloads without a request argument fetch the
 * global settings and pass their members on to the full versions. Errors come back as text, with
 * an empty string for success. ApplyCommandLine clears its target first, so on a shared request it
 * has to run before RunRequestFile.
 */
#include "model/requests/StartRequest.h"

#include "foundation/ByteOrderMark.h"
#include "foundation/CodePages.h"
#include "foundation/ContentType.h"
#include "foundation/Conversions.h"
#include "foundation/LangConst.h"
#include "foundation/LangFormat.h"
#include "model/data/FieldTypes.h"
#include "model/settings/AppSettings.h"

#include <QFile>

namespace kp {

namespace {

struct TModeName {
  const char* name;
  TLaunchMode mode;
};

// The compiler deduces N from the table, so rows can be added without keeping a count. Whole names
// are compared, so row order matters only for duplicates, where the first row wins.
template <std::size_t N>
TLaunchMode FindMode(const TModeName (&names)[N], const QString& text, TLaunchMode current) {
  for (const TModeName& n : names)
    if (text.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0) return n.mode;
  return current;
}

QString LangText(const char* key, const QString& value) {
  return FormatLangText(GetLangConst(QString::fromLatin1(key)), {value});
}

}  // namespace

TLaunchMode LaunchModeFromCommand(const QString& command, TLaunchMode current) {
  // Aliases are rows of their own: "HELP" and "userGuide" both give lmUserGuide. An empty command
  // fits no row and keeps `current`.
  static const TModeName names[] = {
      {"printServerDesktop", lmPrintServerDesktop},
      {"apiserver", lmPrintServerDesktop},
      {"print", lmPrint},
      {"preview", lmPreview},
      {"designer", lmDesigner},
      {"printServerManager", lmPrintServerManager},
      {"batch", lmBatch},
      {"form", lmForm},
      {"labels", lmLabels},
      {"templates", lmLabels},
      {"lastPrintTime", lmLastPrintTime},
      {"lastprintdatetime", lmLastPrintTime},
      {"runTask", lmRunTask},
      {"performtask", lmRunTask},
      {"userGuide", lmUserGuide},
      {"help", lmUserGuide},
      {"allInOneFile", lmAllInOneFile},
  };
  return FindMode(names, command, current);
}

TLaunchMode LaunchModeFromRequestPath(const QString& path, TLaunchMode current) {
  // "/labels" does not catch "/labels/print", since the whole path must be equal; a trailing slash
  // is enough to miss a row.
  static const TModeName names[] = {
      {"/labels/print", lmPrint},
      {"/labels/preview", lmPreview},
      {"/labels/last-print-time", lmLastPrintTime},
      {"/windows/designer", lmDesigner},
      {"/labels", lmLabels},
      {"/windows/user-guide", lmUserGuide},
  };
  return FindMode(names, path, current);
}

QString ApplyCommandLine(const TParsedArgs& args, TAPIParams& request, bool& isMainMode) {
  try {
    request.Clear();
    // Options keeps the names that nothing below interprets as well.
    for (const QString& name : args.Options.Keys())
      request.Options.insert(name, args.Options.Value(name));
    request.LaunchMode = LaunchModeFromCommand(args.Command, request.LaunchMode);
    // Only a starting value: the enableUI option is applied later and can turn it off again.
    if (request.LaunchMode == lmForm) request.EnableUI = true;
    // The first positional argument becomes the data itself. The options below run later, so an
    // explicit format or printDataSource overrides what is set here.
    if (request.LaunchMode == lmAllInOneFile) {
      if (!args.PositionalArgs.isEmpty()) request.Data = args.PositionalArgs.first();
      request.TextFormat = false;
      request.PrintDataSource = pdsReady;
    }

    const TCaseInsensitiveMap& o = args.Options;
    // Tells whether the option was given. A missing option leaves the target alone, while one
    // given with an empty value does overwrite it.
    auto text = [&o](const char* name, QString& target) {
      const QString key = QString::fromLatin1(name);
      if (!o.Contains(key)) return false;
      target = o.Value(key);
      return true;
    };
    auto flag = [&](const char* name, bool& target) {
      QString value;
      if (text(name, value)) target = StrToBoolLenient(value);
    };
    QString value;
    text("label", request.LabelName);
    // Shares its target with "label"; when both are given, this one wins because it is read
    // second.
    text("templateName", request.LabelName);
    text("printQuantity", request.PrintQuantity);
    if (text("printer", value)) request.PrinterName = TAPIParams::APINameToPrinterName(value);
    if (text("printDataSource", value)) {
      request.PrintDataSource = request.StrToPrintDataSource(value);
      // "data" is applied only together with a recognised printDataSource; otherwise it is found
      // in Options alone.
      if (request.PrintDataSource != pdsUnknown) text("data", request.Data);
    }
    if (text("labelUsage", value)) request.LabelUsage = TAPIParams::StrToDataSourceUsage(value);
    if (text("importUsage", value)) request.ImportUsage = TAPIParams::StrToDataSourceUsage(value);
    if (text("dataEntryUsage", value))
      request.DataEntryUsage = TAPIParams::StrToDataSourceUsage(value);
    flag("repeatDataEntry", request.RepeatDataEntry);
    if (text("printOptions", value)) {
      // An object that already exists is updated in place rather than replaced.
      if (!request.PrintOptions) request.PrintOptions = std::make_unique<TAPIPrintOptions>();
      request.PrintOptions->FromJSONText(TAPIParams::DecodeJSONParam(value), request.UnitOfLength);
    }
    text("outputFile", request.OutputFile);
    // "file" is read after "outputFile" and overrides it. The name type is looked at only when
    // "file" was given, and decides whether the name carries the formula marker or has it
    // stripped.
    if (text("file", request.OutputFile) && text("outputFileNameType", value)) {
      request.OutputFile = TAPIParams::IsFormulaFileNameType(value)
                               ? SetContentTypeMarker(request.OutputFile, ctFormula, true)
                               : StripContentTypeMarker(request.OutputFile);
    }
    if (text("format", value)) request.TextFormat = TAPIParams::IsTextFormat(value);
    if (text("encoding", value)) {
      // A code page without a name leaves the request's own.
      const int codePage = StrToEncoding(value);
      if (!CodePageName(codePage).isEmpty()) request.Encoding = codePage;
    }
    flag("simulatePrint", request.SimulatePrint);
    flag("returnPrintResult", request.ReturnPrintResult);
    flag("enableUI", request.EnableUI);
    flag("asyncPrintMode", request.AsyncPrintMode);
    if (text("task", value)) request.TaskName = value.trimmed();
    if (text("apiKey", value)) request.APIKey = value.trimmed();
    if (text("apiServerPort", value)) {
      bool ok = false;
      const int port = value.trimmed().toInt(&ok);
      // Ends the call halfway: fields applied so far stay set, later options are skipped and
      // isMainMode is untouched. A negative number passes, and GetAPIServerPort treats it as no
      // port given.
      if (!ok) return LangText("cMsg002", value);
      request.APIServerPort = port;
    }
    // Presence alone counts here; unlike the flags above, the value is not read.
    if (o.Contains(QStringLiteral("dontCheckIfAlreadyOpened")))
      request.DontCheckIfAlreadyOpened = true;
    if (text("dataFolder", value)) request.DataFolder = value.trimmed();
  } catch (...) {
    return CurrentExceptionMessage();
  }
  // Placed after the try block so that the error exits above leave the caller's value alone.
  isMainMode = request.LaunchMode == lmMainWindow || request.LaunchMode == lmPrintServerDesktop ||
               request.LaunchMode == lmPrintServerManager;
  return {};
}

QString ApplyCommandLine() {
  TAppSettings* settings = AppSettings();
  if (!settings) return QStringLiteral("The application settings do not exist.");
  return ApplyCommandLine(settings->ParsedArgs, settings->StartParams, settings->IsMainMode);
}

QString RunRequestFile(const QString& fileName, int codePage) {
  TAppSettings* settings = AppSettings();
  if (!settings) return QStringLiteral("The application settings do not exist.");
  return RunRequestFile(fileName, codePage, settings->StartParams);
}

QString RunRequestFile(const QString& fileName, int codePage, TAPIParams& request) {
  const QString name = fileName.trimmed();
  QFile file(name);
  if (!file.exists()) return GetLangConst(QStringLiteral("cMsg255"));
  if (!file.open(QIODevice::ReadOnly))
    return GetLangConst(QStringLiteral("cMsg253")) + u' ' + file.errorString();
  const QString text = CodePageToUnicode(file.readAll(), codePage);
  // A file holding nothing but white space and a byte order mark counts as empty. Only the check
  // uses the stripped copy; the parser gets the text as decoded.
  if (WithoutByteOrderMark(text.trimmed()).isEmpty())
    return QStringLiteral("The request file \"%1\" is empty.").arg(name);
  return RunStartRequestJSON(text, request);
}

// The checks of the text and its shape come before the first write to the request, so a document
// they refuse leaves it unchanged.
QString RunStartRequestJSON(const QString& jsonText, TAPIParams& request) {
  try {
    if (jsonText.trimmed().isEmpty())
      return LangText("cMsg221", QStringLiteral("the request is empty"));
    Json value;
    QString error;
    if (!ParseJSONTextWithReason(jsonText, value, error)) return LangText("cMsg221", error);
    if (!value.is_object())
      return LangText("cMsg221", QStringLiteral("the JSON value is not an object"));
    QString path;
    // A document without a "request" member is no error: the path and the mode stay as they were.
    if (!LenientJSONText(value, "request", path)) return {};
    // The query part is cut off before the lookup: "/labels/print?copies=2" is stored and matched
    // as "/labels/print".
    const qsizetype question = path.indexOf(u'?');
    if (question >= 0) path = path.left(question).trimmed();
    request.RequestPath = path;
    request.LaunchMode = LaunchModeFromRequestPath(path, request.LaunchMode);
  } catch (...) {
    return GetLangConst(QStringLiteral("cMsg253")) + u' ' + CurrentExceptionMessage();
  }
  return {};
}

}  // namespace kp
