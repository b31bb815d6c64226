// The routes of the REST API: authentication by API key, rights, the JSON body, printing,
// the label listings, downloads of printed files and the server's own information.
#include "foundation/CodePages.h"
#include "foundation/Exceptions.h"
#include "foundation/FileUtils.h"
#include "foundation/JsonHelpers.h"
#include "model/ModelContext.h"
#include "model/data/FieldProps.h"
#include "model/requests/APIParams.h"
#include "model/settings/AppSettings.h"
#include "model/settings/FolderMacros.h"
#include "model/settings/UserSettings.h"
#include "model/users/AccessRights.h"
#include "model/users/Users.h"
#include "print/job/PrintHelper.h"
#include "print/job/PrintResult.h"
#include "printserver/TCPHttpThrd.h"
#include "printserver/TriggerRunner.h"
#include "render/VisualLabel.h"
#include "scripting/content/ContentEvaluation.h"
#include "template/TemplateFolder.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <cstring>

namespace kp {

namespace {

const char* const kOK = "OK";
const char* const kError = "ERROR";
const char* const kAuthError = "API_KEY_AUTH_ERROR";
const char* const kAccessDenied = "API_KEY_ACCESS_DENIED_ERROR";
// Not a status sent to the client: the outcome a route returns once it has already answered with a
// refusal.
const char* const kEndRequest = "EndRequest";

QString Text(const char* text) { return QString::fromLatin1(text); }

// urAllRights stands in for whichever role is asked about.
bool HasAnyRole(const TUser& user, TUserRole role) {
  return user.HasRole(urAllRights) || user.HasRole(role);
}

// A zero date means "not set" and becomes an empty text, not the formatted day zero.
QString DateText(TDateTime value) {
  return value == 0 ? QString() : FormatDateTimeText(false, true, true, value);
}

// The running system's name, from /etc/os-release.
QString OperatingSystemName() {
  QFile file(QStringLiteral("/etc/os-release"));
  QString name;
  if (file.open(QIODevice::ReadOnly)) {
    for (const QByteArray& raw : file.readAll().split('\n')) {
      const QString line = QString::fromUtf8(raw).trimmed();
      for (const char* key : {"PRETTY_NAME=", "NAME="}) {
        // PRETTY_NAME wins wherever it stands: a NAME line is skipped once a name is known, while
        // a PRETTY_NAME line overwrites it. NAME=Debian followed by PRETTY_NAME="Debian 12" gives
        // Debian 12, and so does the reverse order.
        if (!line.startsWith(QLatin1String(key)) || (!name.isEmpty() && key[0] == 'N')) continue;
        QString value = line.mid(static_cast<qsizetype>(std::strlen(key)));
        if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\''))
          value = value.mid(1, value.size() - 2);
        name = value;
      }
    }
  }
  // Reached with an empty name when the file cannot be opened or holds neither key.
  return name.isEmpty() ? QSysInfo::prettyProductName() : name;
}

// Both callers hold APICriticalSection() while the label is read here.
Json LabelToJSON(const TLabelTemplate& label) {
  Json obj = Json::object();
  obj["name"] = label.Name().toStdString();
  obj["location"] = CollapseFolderMacros(label.Location()).toStdString();
  obj["fullPath"] = ExpandFolderMacros(label.Location()).toStdString();
  obj["guid"] = label.Guid().toStdString();
  obj["createDate"] = DateText(label.CreateDate()).toStdString();
  obj["modifiedDate"] = DateText(label.ModifiedDate()).toStdString();
  obj["displaysImage"] = label.IsLabelDisplaysDynamicImage();
  // A failure to gather the fields costs only the "dataFields" key: the list is attached after it
  // is complete, and the other keys are already set. One such label therefore does not spoil the
  // whole listing.
  try {
    TOwnedFieldList fields;
    GetFieldPropertiesUsedInTemplate(label, fields, true, nullptr, false, nullptr, false, false);
    Json list = Json::array();
    for (const auto& field : fields)
      list.push_back(Json{{"name", field->TemplateVarName().toStdString()}});
    obj["dataFields"] = std::move(list);
  } catch (...) {
    AddToLog(QStringLiteral("The data fields of label \"%1\" could not be gathered: %2")
                 .arg(label.Location(), CurrentExceptionMessage()),
             lmtWarn);
  }
  return obj;
}

QString JsonText(const Json& value) { return QString::fromStdString(value.dump()); }

}  // namespace

// Returns the user the request acts as, or nullptr with both output texts filled in. refusalType
// starts as the authentication error, so the early returns set only the message; it changes to
// access denied once the user is known but lacks the role.
TUser* TTCPHttpThrd::Authenticate(QString& refusal, QString& refusalType) const {
  const TAppSettings* settings = AppSettings();
  TUser* user = nullptr;
  refusalType = Text(kAuthError);
  if (apiKey.isEmpty()) {
    TUser* admin = settings ? settings->Users.GetAdministrator() : nullptr;
    // Without a key only a local program may act as the administrator: not another machine,
    // and not a web page in a browser (it sends an Origin header).
    const bool local = !Sock || (Sock->PeerIsLoopback() && !hasOrigin);
    // A request without a key becomes the administrator only if all four conditions allow it. Once
    // the administrator has an API key of his own, even a local program must send it. A request
    // with no socket counts as local.
    if (TriggerConfig->RejectRequestsWithEmptyOrInvalidAPIKey || !admin ||
        !admin->APIKey.isEmpty() || !local) {
      refusal = QStringLiteral("API key required");
      return nullptr;
    }
    user = admin;
  } else {
    user = settings ? settings->Users.FindByAPIKey(apiKey) : nullptr;
    if (!user) {
      refusal = QStringLiteral("API key is invalid");
      return nullptr;
    }
  }
  // Applies to the administrator chosen above as well as to a user found by key.
  if (!HasAnyRole(*user, urCLIandAPI)) {
    refusal = GetInsufficientRightsText(user);
    refusalType = Text(kAccessDenied);
    return nullptr;
  }
  return user;
}

// Works in three stages: routes answered without a key, then authentication, then the remaining
// routes. Most of the last group run between the runner's BeginExecution and EndExecution, so
// their outcome is reported through it; the earlier answers return directly.
QString TTCPHttpThrd::ProcessHttpRequest(const QString& method, const QString& uri,
                                         TAPIParams& APIParams, const QString& host, int timeout,
                                         qint64 size, const QString& InputDataStr) {
  Q_UNUSED(host);
  const QString& path = uri;
  auto is = [&path](const char* route) {
    return path.compare(QLatin1String(route), Qt::CaseInsensitive) == 0;
  };
  auto begins = [&path](const char* route) {
    return path.startsWith(QLatin1String(route), Qt::CaseInsensitive);
  };
  const bool designer = Owner->Build == asbDesigner;

  // A browser's preflight carries no API key: it learns the CORS lines and runs nothing.
  if (method == QLatin1String("options")) return SendAnswer(QString(), Text(kOK));
  if (is("/server/test")) return SendAnswer(QString(), Text(kOK));
  if (is("/docs")) return SendAPIPage();
  if (is("/server/sys-info")) return SendAnswer(OperatingSystemName(), Text(kOK));
  // Must be matched before the general /labels routes, which would take the rest of the path for a
  // label location. The ID is the last path part up to its last dot: /labels/printed-files/abc.pdf
  // looks up "abc". The client names an ID, not a file path.
  if (begins("/labels/printed-files")) {
    const QString last = path.section(u'/', -1);
    const qsizetype dot = last.lastIndexOf(u'.');
    const QString id = dot < 0 ? QString() : last.left(dot);
    const QString file = id.isEmpty() ? QString() : Owner->PrintedFiles.GetPrintedFileNameByID(id);
    if (file.isEmpty()) return SendAnswer(QStringLiteral("File not found."), Text(kError));
    return SendFile(file);
  }

  QString refusal;
  QString refusalType;
  TUser* user = Authenticate(refusal, refusalType);
  if (!user) return SendAnswer(refusal, refusalType);

  if (is("/server/info")) {
    const TAppSettings* settings = AppSettings();
    const QString version = settings && !settings->ProgramVersionText.isEmpty()
                                ? settings->ProgramVersionText
                                : GetFileVersionText(true);
    return SendAnswer(JsonText({{"version", version.toStdString()}}), QString(),
                      QStringLiteral("application/json"));
  }
  // In the print server's build this route is not matched and ends as an unknown URI. A failure to
  // open the guide is only logged; the client still gets OK.
  if (designer && is("/windows/user-guide")) {
    if (Owner->OpenUserGuide) {
      const QString error = Owner->OpenUserGuide();
      if (!error.isEmpty())
        SaveLog(Prefix() + QStringLiteral("::userGuide::error=") + error, lmtError);
    }
    return SendAnswer(QString(), Text(kOK));
  }

  // From here on every path must reach EndExecution below. The routes therefore run in a lambda,
  // whose early returns yield only an error text, and exceptions are turned into such a text too.
  TTriggerRunner runner(*TriggerConfig);
  runner.LogConnection = Owner->LogConnection;
  runner.LogQuery = Owner->LogQuery;
  runner.BeginExecution();
  QString error;
  try {
    const TRequestUserScope requestUser(user);
    // Kept in the object because RunPrint needs the user again on another thread.
    requestUser_ = user;
    error = [&]() -> QString {
      // A positive size means the body still has to be read from the socket; otherwise
      // InputDataStr holds it already. With neither, parsing is skipped and APIParams stays as the
      // caller passed it.
      if (size > 0 || !InputDataStr.isEmpty()) {
        QString body = InputDataStr;
        if (size > 0) {
          if (ContentType.compare(QLatin1String("application/json"), Qt::CaseInsensitive) != 0) {
            SendAnswer(QStringLiteral("Wrong content type: ") + ContentType +
                           QStringLiteral(" Required content type \"application/json\""),
                       Text(kError));
            return Text(kEndRequest);
          }
          // Checked before reading, so an oversized body is not loaded into memory. A body of
          // exactly MaxRequestBodySize bytes is accepted.
          if (size > TriggerConfig->MaxRequestBodySize) {
            SendAnswer(QStringLiteral("The request body of %1 bytes is larger than the server "
                                      "takes (%2 bytes).")
                           .arg(size)
                           .arg(TriggerConfig->MaxRequestBodySize),
                       Text(kError));
            return Text(kEndRequest);
          }
          QByteArray bytes;
          if (!Sock || !Sock->ReadBytes(bytes, size, timeout))
            return QStringLiteral("The request body could not be read: ") +
                   (Sock ? SocketErrorText() : QString());
          body = CodePageToUnicode(bytes, Encoding);
        }
        if (TriggerConfig->LogInputData) {
          // replace() changes the string in place, so the line breaks for the log go into a copy
          // and the parser gets the body untouched.
          QString logged = body;
          SaveLog(Prefix() + QStringLiteral("::inputData:") +
                      logged.replace(u'}', QStringLiteral("}\r\n")),
                  lmtInfo);
        }
        // A parsing error is returned, not sent from here, and it stops the request before an
        // asynchronous call is acknowledged.
        const QString bodyError = APIParams.FromJSONText(body);
        if (!bodyError.isEmpty()) {
          LogStep(QStringLiteral("::inputData::error=") + bodyError, lmtError);
          return bodyError;
        }
      }
      // In asynchronous mode the OK goes out before the work starts, so it confirms the request
      // was understood, not that anything was printed.
      if (APIParams.AsyncPrintMode) SendAnswer(QString(), Text(kOK));

      if (is("/labels/print") || is("/labels/preview")) {
        // Printing needs this right on top of the API right checked in Authenticate; the listing
        // routes do not ask for it.
        if (!HasAnyRole(*user, urPrint)) {
          const QString text = GetInsufficientRightsText(user);
          SendAnswer(text, Text(kAccessDenied));
          return text;
        }
        return RunPrint(APIParams, path);
      }
      if (is("/labels/last-print-time")) {
        const TUserSettings* settings = CurrentUserSettings();
        TDateTime last = settings ? settings->LastPrintDateTime : 0;
        // With no print recorded the client still gets a well-formed date, 1 January 2000 at
        // midnight.
        if (last == 0) last = QDateTimeToDateTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
        return SendAnswer(FormatDateTimeText(false, true, true, last), Text(kOK));
      }
      if (is("/labels")) return AnswerLabels(APIParams);
      // The exact /labels was handled just above. Eight is the length of "/labels/", so
      // /labels/Box/A yields the location Box/A.
      if (begins("/labels")) return AnswerLabel(path.mid(8));
      return QStringLiteral("Unknown URI: ") + path;
    }();
  } catch (...) {
    error = CurrentExceptionMessage();
  }
  return runner.EndExecution(error, QString());
}

// Prints or previews, then answers in one of three forms: the full report, a plain OK, or a
// reference to the written file. A failed print without a requested report is not answered here;
// its error text is returned.
QString TTCPHttpThrd::RunPrint(TAPIParams& params, const QString& path) {
  TPrintResult result;
  const bool preview = path.compare(QLatin1String("/labels/preview"), Qt::CaseInsensitive) == 0;
  // The preview runs in the designer only, which waits for its print dialog; the print
  // server's prints nothing.
  if (preview) {
    if (Owner->Build == asbDesigner && Owner->RunPreview)
      result = Owner->RunPreview(params, requestUser_);
  } else {
    // Run blocks until the work is done, which is why the lambda may capture locals by reference.
    // The work runs on the worker's thread, so the user scope is opened there again. The lock must
    // be taken inside as well: held by this thread during the wait, it would deadlock with the
    // worker.
    Owner->PrintWorker.Run([&] {
      const TRequestUserScope requestUser(requestUser_);
      const std::lock_guard<std::mutex> hold(APICriticalSection());
      result = TPrintHelper::RunPrintOperation(
          TPrintHelper::TPrintConfig::Init().WithAPIParams(&params));
    });
  }
  if (IsDebugLogLevel() && params.ReturnPrintResult)
    SaveLog(QStringLiteral("printResult: \r\n") + result.GetReport_JSON(), lmtInfo);
  // Comes before the IsOK test, so a client that asked for the report gets it for a failed print
  // too, with status OK; the failure is then in the report.
  if (params.ReturnPrintResult) return SendAnswer(result.GetReport_JSON(), Text(kOK));
  if (!result.IsOK()) return result.ErrS();
  if (params.OutputFile.trimmed().isEmpty()) return SendAnswer(QString(), Text(kOK));
  // The file actually written: the print may have added an extension or a number to the name.
  QString written;
  for (const TPrintJobResult& job : result.PrintJobs)
    if (!job.SavedFilePathList.isEmpty()) {
      written = job.SavedFilePathList.first();
      break;
    }
  // No job reported a saved file, so the requested name is used as given.
  if (written.isEmpty()) written = params.OutputFile;
  // The file is registered under an ID and the client receives only that. For a written file
  // out/box.pdf with the ID abc the reference is /labels/printed-files/abc.pdf, which the download
  // route turns back into the ID.
  const int index = Owner->PrintedFiles.AddPrintedFileInfo(written);
  const QString suffix = QFileInfo(written).suffix();
  const QString reference = QStringLiteral("/labels/printed-files/") +
                            Owner->PrintedFiles.GetPrintedFileIDByIndex(index) +
                            (suffix.isEmpty() ? QString() : u'.' + suffix);
  return SendAnswer(JsonText({{"fileRef", reference.toStdString()}}), Text(kOK));
}

// Builds the answer under the lock but sends it after the lock is released, so a slow client does
// not hold up printing. A folder that cannot be loaded returns its error instead of a partial
// list.
QString TTCPHttpThrd::AnswerLabels(TAPIParams& params) {
  Json list = Json::array();
  QStringList names;
  {
    const std::lock_guard<std::mutex> hold(APICriticalSection());
    TLabelTemplateList templates;
    const QString error = LoadLabelTemplatesFromFolder(templates, Folders().Labels);
    if (!error.isEmpty()) return error;
    for (const auto& label : templates) {
      names << label->Name();
      list.push_back(LabelToJSON(*label));
    }
  }
  // The text form carries just the names, one per line.
  if (params.TextFormat) return SendAnswer(names.join(QStringLiteral("\r\n")), Text(kOK));
  return SendAnswer(JsonText(list), QString(), QStringLiteral("application/json"));
}

// The label object lives only inside the locked block; the JSON copied out of it is sent
// afterwards.
QString TTCPHttpThrd::AnswerLabel(const QString& location) {
  Json obj;
  {
    const std::lock_guard<std::mutex> hold(APICriticalSection());
    const std::unique_ptr<TLabelTemplate> label = TLabelTemplate::CreateFromLocation(location);
    if (!label || label->IsLabelMissing())
      return SendAnswer(QStringLiteral("Template with the name or location \"") + location +
                            QStringLiteral("\" not found."),
                        Text(kError));
    obj = LabelToJSON(*label);
  }
  return SendAnswer(JsonText(obj), QString(), QStringLiteral("application/json"));
}

}  // namespace kp
