/*
 * Gives scripts their reach outside the run: files, printers, printing, tasks, HTTP, waiting,
 * dialogs and a progress window. In the file, printing, task and HTTP calls, an error text from a
 * helper becomes a TException, so the script sees a failure and not a quiet result. Questions and
 * progress go through UserInteraction(), which also tells whether there is anybody to ask. The
 * progress window's handle is kept between calls, with 0 for none, and CloseScriptProgressWindow
 * gives it up without throwing.
 */
#include "scripthost/ScriptSystemFunctions.h"

#include "foundation/ByteOrderMark.h"
#include "foundation/CodePages.h"
#include "foundation/Exceptions.h"
#include "foundation/FileUtils.h"
#include "foundation/HttpClient.h"
#include "foundation/LogSaver.h"
#include "foundation/SafeFile.h"
#include "foundation/UserInteraction.h"
#include "model/ModelContext.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/DataRecords.h"
#include "model/data/FieldTypes.h"
#include "model/requests/APIParams.h"
#include "model/settings/AppSettings.h"
#include "model/settings/DataLocations.h"
#include "model/settings/FolderMacros.h"
#include "print/job/PrintHelper.h"
#include "print/settings/CupsQueue.h"
#include "print/settings/PrintSettings.h"
#include "print/settings/PrinterList.h"
#include "render/VisualLabel.h"
#include "scripthost/ListOfRecords.h"
#include "scripthost/ScriptHostContext.h"
#include "scripthost/TaskRunner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QUrl>

#include <algorithm>

namespace kp {

namespace {

const QString kNameListSeparator = QStringLiteral("\r\n");

// The code page of an encoding name (StrToEncoding); raises for one that cannot convert.
int CodePageOf(const QString& encoding) {
  const int codePage = StrToEncoding(encoding);
  if (CodePageName(codePage).isEmpty())
    throw TException(QStringLiteral("The encoding \"") + encoding +
                     QStringLiteral("\" is not supported."));
  return codePage;
}

// The caption is added after a dash; without one the title ends with "Script" and has no dangling
// dash.
QString DialogTitle(const QString& caption) {
  QString title = ProgramTitle() + QStringLiteral(" Script");
  if (!caption.isEmpty()) title += QStringLiteral(" - ") + caption;
  return title;
}

// Sets what the message, input and select dialogs have in common; each caller adds its buttons,
// icon and input type before it asks.
std::unique_ptr<TQRecord> NewScriptDialog(const QString& caption, const QString& msg) {
  auto record = std::make_unique<TQRecord>();
  record->Title = DialogTitle(caption);
  record->Quest = msg;
  record->ShowAsTopMostWindow = true;
  return record;
}

// Used on header names and values: a line break would end the header early and turn the rest of
// the text into another header line.
bool HasLineBreak(const QString& text) { return text.contains(u'\r') || text.contains(u'\n'); }

}  // namespace

// ---- Files -------------------------------------------------------------------------------

QString TScriptSystemFunctions::FuncLoadTextFromFile(const QString& path, const QString& encoding) {
  // Resolved before the file is opened, so an unsupported encoding is reported even if the file is
  // missing too.
  const int codePage = CodePageOf(encoding);
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw TException(QStringLiteral("Cannot open file \"") + path + QStringLiteral("\". ") +
                     file.errorString());
  QByteArray bytes = file.readAll();
  // readAll() returns whatever it got and does not itself signal a failure. Without this check a
  // file read in part would pass for a complete text.
  if (file.error() != QFileDevice::NoError)
    throw TException(QStringLiteral("Cannot read file \"") + path + QStringLiteral("\". ") +
                     file.errorString());
  // A mark of the encoding itself is no text.
  const QByteArray mark = ByteOrderMarkFor(codePage);
  // Only the mark of the requested encoding is removed, and only at the start of the bytes.
  if (!mark.isEmpty() && bytes.startsWith(mark)) bytes.remove(0, mark.size());
  return CodePageToUnicode(bytes, codePage);
}

void TScriptSystemFunctions::FuncSaveTextToFile(const QString& text, const QString& path,
                                                const QString& encoding) {
  // Must come first: an unsupported encoding raises before anything is written, so an existing
  // file keeps its content.
  const int codePage = CodePageOf(encoding);
  const QString error = WriteFileSafely(path, UnicodeToCodePage(text, codePage));
  // An empty text means success.
  if (!error.isEmpty()) throw TException(error);
}

// ---- Printers and label files ------------------------------------------------------------

QString TScriptSystemFunctions::FuncPrinters() {
  try {
    // The built-in printers come first in the list, followed by the installed ones.
    QStringList names = TPrintSettings::GetBuiltInPrintersForShow();
    QString error;
    TPrinterList* list = PrinterList();
    // A reader set on the printer list replaces the CUPS query. The error text is filled only by
    // the CUPS call, so it stays empty with such a reader.
    const QStringList installed =
        list && list->ReadPrinterNames ? list->ReadPrinterNames() : CupsPrinterNames(&error);
    if (!error.isEmpty()) throw TException(error);
    names += installed;
    return names.join(kNameListSeparator);
  } catch (...) {
    // Also catches the exception thrown a few lines above, so a CUPS error reaches the script with
    // this prefix as well.
    throw TException(QStringLiteral("Failed to get printer list: ") + CurrentExceptionMessage());
  }
}

// Fills the list with the installed printers only; unlike FuncPrinters it adds no built-in ones
// and reads no error text.
void TScriptSystemFunctions::FuncGetPrinterNames(QStringList& printerNames) {
  printerNames.clear();
  TPrinterList* list = PrinterList();
  printerNames = list && list->ReadPrinterNames ? list->ReadPrinterNames() : CupsPrinterNames();
}

QString TScriptSystemFunctions::FuncLabelTemplates(const QString& folder) {
  try {
    // An empty folder stands for the configured label folder. Macros are expanded in either case.
    const QString searched = ExpandFolderMacros(folder.isEmpty() ? Folders().Labels : folder);
    QStringList files;
    FindFiles(files, searched, true, false);
    QStringList names;
    // Only the bare name is returned, without folder and extension, so the script cannot tell from
    // it which folder a file came from.
    for (const QString& file : files) names << RemoveFileExt(QFileInfo(file).fileName());
    return names.join(kNameListSeparator);
  } catch (...) {
    throw TException(QStringLiteral("Failed to get label template list: ") +
                     CurrentExceptionMessage());
  }
}

// ---- Printing and tasks ------------------------------------------------------------------

void TScriptSystemFunctions::FuncPrintLabels(const TListOfRecords* listOfRecords,
                                             const QString& templateLocation,
                                             const QString& printerName,
                                             const QString& printToFilePath, bool enableUI,
                                             bool showSettingsBeforePrint, bool showModal) {
  // Checked before anything is built, since the loop below reads the list without a further test.
  if (!listOfRecords) throw TException(QStringLiteral("ListOfRecords is not assigned."));
  TAPIParams params;
  // Handed over by address further down, so it has to stay in scope until the print operation has
  // returned.
  params.EnableUI = enableUI;
  QString printer = printerName;
  // The three fixed words are matched exactly, including case, and replaced by the name of the
  // built-in printer. Other names pass through unchanged.
  if (printer == QLatin1String("printToPdf"))
    printer = TPrintSettings::GetBuiltInPrinterName(printPDF);
  else if (printer == QLatin1String("printToExcel"))
    printer = TPrintSettings::GetBuiltInPrinterName(printExcel);
  else if (printer == QLatin1String("printToImages"))
    printer = TPrintSettings::GetBuiltInPrinterName(printImages);
  params.PrinterName = printer;
  params.OutputFile = printToFilePath;

  // The operation takes the copies over; the script's list stays as it is.
  auto printData = std::make_unique<TDataRecords>();
  TFieldProps* labelField = AllFieldsMain() ? AllFieldsMain()->label : nullptr;
  for (const auto& record : listOfRecords->Items()) {
    auto copy = std::make_unique<TDataRec>();
    copy->Assign(record.get());
    // A given template replaces the label value in each copied record. With an empty location the
    // records keep their own values, so one list can name different templates.
    if (!templateLocation.isEmpty() && labelField) copy->SetValue(labelField, templateLocation);
    printData->Add(std::move(copy));
  }
  const TPrintResult result =
      TPrintHelper::RunPrintOperation(TPrintHelper::TPrintConfig::Init()
                                          .WithPrintData(std::move(printData))
                                          .WithTemplateLocation(templateLocation)
                                          .WithShowSettingsBeforePrint(showSettingsBeforePrint)
                                          .WithAPIParams(&params)
                                          .WithShowModal(showModal));
  if (!result.IsOK()) throw TException(result.ErrS());
}

void TScriptSystemFunctions::FuncPerformTask(const QString& taskLocation) {
  // Nobody to ask (the print server): no task runs, and the call never fails.
  if (!UserInteraction().MayAsk()) return;
  // The task runner reports failure as a text; an empty one means that there is nothing to raise.
  const QString error = PerformTaskByLocation(taskLocation);
  if (!error.isEmpty()) throw TException(error);
}

// ---- HTTP --------------------------------------------------------------------------------

QString TScriptSystemFunctions::FuncHTTPRequest(const THTTPRequestArgs& args, int& responseCode) {
  // Cleared first, so a call that ends in an exception leaves 0 and not the code of an earlier
  // request.
  responseCode = 0;
  // This one code page encodes a JSON body and decodes the answer; utf-8 is used when none is
  // named.
  const int codePage =
      CodePageOf(args.Encoding.isEmpty() ? QStringLiteral("utf-8") : args.Encoding);
  THttpClient client;
  const QString uri = args.URI.trimmed();
  // The scheme decides TLS; an https request is never let down to plain http by a redirect.
  client.HttpsOnly = uri.startsWith(QLatin1String("https:"), Qt::CaseInsensitive);
  // A maximum of 0 means that no redirect is followed. A negative maximum is raised to 0, and
  // without HandleRedirects the given number is ignored.
  client.MaxRedirects = args.HandleRedirects ? std::max(0, args.RedirectMaximum) : 0;
  // Timeouts of 0 or less keep the client's own default instead of setting one.
  if (args.ConnectTimeout > 0) client.ConnectTimeoutMs = args.ConnectTimeout;
  if (args.ReadTimeout > 0) client.ReadTimeoutMs = args.ReadTimeout;
  client.Http10 = true;
  const TAppSettings* settings = AppSettings();
  // The script's own user agent wins over the one in the settings. Without either, the client's
  // default stays.
  if (!args.UserAgent.isEmpty())
    client.UserAgent = args.UserAgent;
  else if (settings)
    client.UserAgent = settings->NetParams.UserAgent;
  if (!args.AcceptString.isEmpty()) client.Accept = args.AcceptString;
  // Name and password are joined with a colon, encoded as UTF-8 and then as Base64: name "a" with
  // password "b" gives "YTpi".
  if (args.IsBasicAuth)
    client.Headers
        << QStringLiteral("Authorization: Basic ") +
               QString::fromLatin1(
                   (args.BasicAuth_Name + u':' + args.BasicAuth_Pass).toUtf8().toBase64());

  QString contentType = args.requestContentType;
  // JSON is assumed only if neither the argument nor a custom header names a type.
  if (contentType.isEmpty() &&
      !args.CustomHeaders_Names.contains(QStringLiteral("Content-Type"), Qt::CaseInsensitive))
    contentType = QStringLiteral("application/json");
  // Names and values are matched by position. Lists of different length are refused here, before
  // the loop reads both with the same index.
  if (args.CustomHeaders_Names.size() != args.CustomHeaders_Values.size())
    throw TException(QStringLiteral(
        "CustomHeaders_Names count must be identical to the CustomHeaders_Values count"));
  QList<std::pair<QString, QString>> headers;
  for (qsizetype i = 0; i < args.CustomHeaders_Names.size(); ++i) {
    const QString& name = args.CustomHeaders_Names.at(i);
    const QString& value = args.CustomHeaders_Values.at(i);
    // A colon ends a header's name on the wire, so a name that contains one would be read as a
    // shorter name with a different value. The whole request is refused, not just the one header.
    if (name.trimmed().isEmpty() || name.contains(u':') || HasLineBreak(name) ||
        HasLineBreak(value))
      throw TException(QStringLiteral("The custom header \"") + name +
                       QStringLiteral("\" is not a valid header."));
    // Kept out of the header list because Send takes the type as its own argument. It fills the
    // type only if requestContentType was empty, so the argument wins.
    if (name == QLatin1String("Content-Type")) {
      if (contentType.isEmpty()) contentType = value;
      continue;
    }
    const auto same = std::find_if(headers.begin(), headers.end(), [&](const auto& header) {
      return header.first.compare(name, Qt::CaseInsensitive) == 0;
    });
    // A repeated name replaces the earlier value but keeps the first spelling and position: "X-A"
    // with 1 and then "x-a" with 2 sends one header, "X-A: 2".
    if (same != headers.end())
      same->second = value;
    else
      headers.append({name, value});
  }
  // Checked after the loop, when the type is final. The argument has not been through the header
  // checks above.
  if (HasLineBreak(contentType))
    throw TException(QStringLiteral("The content type is not a valid header value."));
  for (const auto& [name, value] : headers) client.Headers << name + QStringLiteral(": ") + value;

  QByteArray jsonBody;
  const bool hasJsonBody =
      contentType == QLatin1String("application/json") && !args.RequestDataList.isEmpty();
  // A JSON body is one finished text, the first entry of the list; later entries are not sent.
  if (hasJsonBody) jsonBody = UnicodeToCodePage(args.RequestDataList.first(), codePage);
  // Without settings the proxy parameters are passed as null. This has to happen before the client
  // sends.
  ApplyProxySettings(client, settings ? &settings->ProxyParams : nullptr);

  THttpAnswer answer;
  QString error;
  // Any request type other than post, in any case, is sent as GET without a body, and the data
  // list is then not used.
  if (args.RequestType.compare(QLatin1String("post"), Qt::CaseInsensitive) == 0) {
    if (hasJsonBody) {
      error = client.Send(QStringLiteral("POST"), uri, jsonBody, contentType.toUtf8(), answer);
    } else {
      QByteArrayList fields;
      for (const QString& line : args.RequestDataList) {
        // Splits at the first equals sign only, so a value may contain more of them: "a=b=c" is
        // sent as "a=b%3Dc". A line without one becomes a name with an empty value, "flag" giving
        // "flag=".
        const qsizetype equals = line.indexOf(u'=');
        const QString name = equals < 0 ? line : line.left(equals);
        const QString value = equals < 0 ? QString() : line.mid(equals + 1);
        // Each part is encoded after the split, so that = and & inside it are not taken for
        // separators. Percent encoding works on UTF-8, whatever code page the call names.
        fields << QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
      }
      // Also reached for a JSON type with an empty data list: the body is then empty and still
      // carries the JSON type.
      const QByteArray formType = contentType.isEmpty()
                                      ? QByteArrayLiteral("application/x-www-form-urlencoded")
                                      : contentType.toUtf8();
      error = client.Send(QStringLiteral("POST"), uri, fields.join('&'), formType, answer);
    }
  } else {
    error = client.Send(QStringLiteral("GET"), uri, {}, {}, answer);
  }
  // Only an error text from Send raises. The status is not judged here; the script gets it in
  // responseCode together with the body.
  if (!error.isEmpty()) throw TException(error);
  responseCode = static_cast<int>(answer.Status);
  QByteArray body = answer.Body;
  const QByteArray mark = ByteOrderMarkFor(codePage);
  // A byte order mark of the chosen encoding is not part of the text, so it goes before the
  // conversion, as with files.
  if (!mark.isEmpty() && body.startsWith(mark)) body.remove(0, mark.size());
  return CodePageToUnicode(body, codePage);
}

// ---- Waiting -----------------------------------------------------------------------------

void TScriptSystemFunctions::FuncSleep(int delayMs) {
  if (delayMs <= 0) return;
  // Short steps, so that a cancel or the run's time limit ends the wait soon. Without anybody
  // to ask (the print server) there are no windows: it only sleeps.
  const bool pumpMessages = UserInteraction().MayAsk();
  // Where windows may exist the step is also the longest sleep between two rounds of event
  // handling.
  const int stepMs = pumpMessages ? 20 : 10;
  QElapsedTimer timer;
  timer.start();
  // The rest is taken from the clock and not counted down by steps, so time spent on events is
  // part of the wait. If a 100 ms wait has used 50 ms after one 20 ms step, 50 ms are left.
  for (qint64 left = delayMs; left > 0; left = delayMs - timer.elapsed()) {
    // Ends the wait early without raising; the engine's own interrupt check is what ends the run.
    if (CancelRequested() || TimeLimitExceeded()) return;
    const QCoreApplication* application = QCoreApplication::instance();
    // Events are handled only on the application's main thread. There the sleep would otherwise
    // freeze the windows, and a click on Cancel would not be seen until it ended.
    if (pumpMessages && application && QThread::currentThread() == application->thread())
      QCoreApplication::processEvents();
    QThread::msleep(static_cast<unsigned long>(std::min<qint64>(left, stepMs)));
  }
}

// ---- Dialogs and the progress window -----------------------------------------------------

int TScriptSystemFunctions::FuncShowMessage(const QString& caption, const QString& msg, int btns,
                                            int time, int defBtn, int icon) {
  std::unique_ptr<TQRecord> record = NewScriptDialog(caption, msg);
  // The script passes plain numbers, so the range is tested before the cast. A number outside it
  // falls back to dbYes, and for the icon below to dtAuto.
  record->Btns = btns >= dbYes && btns <= dbYesNo ? static_cast<TDlgButtons>(btns) : dbYes;
  record->WTime = time;
  record->DefaultBtn = defBtn;
  record->DlgType = icon >= dtInfo && icon <= dtFace_Sad ? static_cast<TDlgType>(icon) : dtAuto;
  return UserInteraction().ExecuteQuestion(record);
}

int TScriptSystemFunctions::FuncShowInput(QString& val, const QString& caption, const QString& msg,
                                          bool isPassword, bool gs1Mode, bool dontTrim,
                                          TInputCallback onClose) {
  std::unique_ptr<TQRecord> record = NewScriptDialog(caption, msg);
  // val goes both ways: it is the text shown at the start and takes the entered text afterwards.
  record->Txt = val;
  record->Btns = dbYesCancel;
  record->WTime = 0;
  record->DlgType = dtNoIcon;
  record->DlgInputType = ditInput;
  record->IsPassword = isPassword;
  record->GS1InputMode = gs1Mode;
  record->DontTrim = dontTrim;
  // The callback is captured by value, so the record holds its own copy and does not depend on
  // this call's parameter.
  if (onClose)
    record->InputCallbackProc = [onClose](int btn, const QString& value) { onClose(btn, value); };
  const int answer = UserInteraction().ExecuteQuestion(record);
  // After a cancel val holds the cancel text and not its earlier content, so the returned button
  // is the reliable way to tell the two apart.
  if (answer == mrCancel)
    val = kOperationCanceledByUser;
  else if (record)
    val = record->Txt;
  return answer;
}

int TScriptSystemFunctions::FuncShowSelect(int& selectedIndex, const QString& caption,
                                           const QString& msg, const QStringList& items,
                                           TSelectCallback onClose) {
  std::unique_ptr<TQRecord> record = NewScriptDialog(caption, msg);
  record->SelectList = items;
  // The incoming index goes in with the record, and the same field is read back after the
  // question.
  record->SelectResult = selectedIndex;
  record->Btns = dbYesCancel;
  record->WTime = 0;
  record->DlgType = dtNoIcon;
  record->DlgInputType = ditSelect;
  if (onClose) record->SelectCallbackProc = [onClose](int btn, int index) { onClose(btn, index); };
  const int answer = UserInteraction().ExecuteQuestion(record);
  // Read back for every answer, a cancel included. The index stays as it was if the record is gone
  // after the question.
  if (record) selectedIndex = record->SelectResult;
  return answer;
}

QString TScriptSystemFunctions::FuncShowEntryForm(const QString& caption, const QString& html,
                                                  int width, int height) {
  // A program without windows shows nothing and answers with an empty text.
  const TScriptEntryFormHook& hook = ScriptEntryFormHook();
  return hook ? hook(caption, html, width, height) : QString();
}

void TScriptSystemFunctions::FuncProgressShow(const QString& title, const QString& caption,
                                              bool showCancelButton) {
  // A script has one progress window at a time, so an open one is closed first. The handle is
  // cleared before the new window is requested, so a failure there does not leave the old handle
  // behind.
  if (progressWindow_) {
    UserInteraction().ProgressCloseForm(progressWindow_);
    progressWindow_ = 0;
  }
  progressWindow_ =
      UserInteraction().ProgressExecute(title, caption, showCancelButton, -1, true, 0, 0);
}

bool TScriptSystemFunctions::FuncProgressIsShowing() {
  return UserInteraction().ProgressIsFormShowing(progressWindow_);
}

void TScriptSystemFunctions::FuncProgressClose() {
  UserInteraction().ProgressCloseForm(progressWindow_);
  // Clears the handle, so that CloseScriptProgressWindow finds nothing left to close.
  progressWindow_ = 0;
}

void TScriptSystemFunctions::FuncProgressSetCaption(const QString& caption) {
  UserInteraction().ProgressSetCaption(caption, progressWindow_);
}

QString TScriptSystemFunctions::FuncProgressGetCaption() {
  return UserInteraction().ProgressGetCaption(progressWindow_);
}

void TScriptSystemFunctions::FuncProgressSetMaxAndMinPosition(int max, int min) {
  UserInteraction().ProgressSetMaxMinPos(max, min, true, progressWindow_);
}

void TScriptSystemFunctions::FuncProgressSetPosition(int position) {
  UserInteraction().ProgressSetPos(position, progressWindow_);
}

// Closes a window the script left open. It does nothing without one, so it may be called more than
// once.
void TScriptSystemFunctions::CloseScriptProgressWindow() {
  if (progressWindow_ == 0) return;
  const quintptr window = progressWindow_;
  // Cleared before the close, so that even after a failed close a second call does not try the
  // same window again.
  progressWindow_ = 0;
  try {
    UserInteraction().ProgressCloseForm(window);
  } catch (...) {
    // A failed close is only logged as a warning; it must not replace the script's own result or
    // error.
    AddToLog(
        QStringLiteral("Closing the script's progress window failed: ") + CurrentExceptionMessage(),
        lmtWarn);
  }
}

}  // namespace kp
