// The routes of the REST API: the standard table, authentication by API key, rights, the JSON
// body, printing, the label listings, downloads of printed files and the server's own
// information.
#include "printserver/api/APIRoutes.h"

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
#include "printserver/api/TCPHttpThrd.h"
#include "printserver/http/HttpSecurity.h"
#include "printserver/triggers/TriggerRunner.h"
#include "render/VisualLabel.h"
#include "scripting/content/ContentEvaluation.h"
#include "template/TemplateFolder.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>

#include <cstring>
#include <tuple>

namespace kp {

namespace {

const char* const kOK = "OK";
const char* const kError = "ERROR";
const char* const kAuthError = "API_KEY_AUTH_ERROR";
const char* const kAccessDenied = "API_KEY_ACCESS_DENIED_ERROR";

QString Text(const char* text) { return QString::fromLatin1(text); }

bool HasAnyRole(const TUser& user, TUserRole role) {
  return user.HasRole(urAllRights) || user.HasRole(role);
}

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
        if (!line.startsWith(QLatin1String(key)) || (!name.isEmpty() && key[0] == 'N')) continue;
        QString value = line.mid(static_cast<qsizetype>(std::strlen(key)));
        if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\''))
          value = value.mid(1, value.size() - 2);
        name = value;
      }
    }
  }
  return name.isEmpty() ? QSysInfo::prettyProductName() : name;
}

Json LabelToJSON(const TLabelTemplate& label) {
  Json obj = Json::object();
  obj["name"] = label.Name().toStdString();
  obj["location"] = CollapseFolderMacros(label.Location()).toStdString();
  obj["fullPath"] = ExpandFolderMacros(label.Location()).toStdString();
  obj["guid"] = label.Guid().toStdString();
  obj["createDate"] = DateText(label.CreateDate()).toStdString();
  obj["modifiedDate"] = DateText(label.ModifiedDate()).toStdString();
  obj["displaysImage"] = label.IsLabelDisplaysDynamicImage();
  try {
    // Every field the label names, built-in ones too (a counter's value), sorted by name.
    TOwnedFieldList fields;
    GetFieldPropertiesUsedInTemplate(label, fields, false, nullptr, false, nullptr, false, true);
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

// An error text as an answer may carry it. The JSON parser's message quotes the token it read
// last, and for a file that the caller could not read itself (a root-only file named as the
// label or the print data) that is the file's content: a label says that it is not a label,
// other messages lose the quote.
QString AnswerableError(const QString& error) {
  static const QRegularExpression labelParse(
      QStringLiteral("Error parsing JSON: (?:(line \\d+, column \\d+))?[^\\r\\n]*"));
  static const QRegularExpression lastRead(QStringLiteral("; last read: '.*'(?=; expected|$)"),
                                           QRegularExpression::MultilineOption);
  QString text = error;
  text.replace(lastRead, QString());
  const QRegularExpressionMatch parse = labelParse.match(text);
  if (parse.hasMatch())
    text.replace(parse.capturedStart(), parse.capturedLength(),
                 parse.captured(1).isEmpty()
                     ? QStringLiteral("The file is not a label: it does not read as JSON.")
                     : QStringLiteral("The file is not a label: it does not read as JSON (%1).")
                           .arg(parse.captured(1)));
  return text;
}

TPrintResult WithoutFileContent(const TPrintResult& result) {
  TPrintResult answerable = result;
  answerable.NonPrintJobError = AnswerableError(result.NonPrintJobError);
  for (TPrintJobResult& job : answerable.PrintJobs) job.ErrS = AnswerableError(job.ErrS);
  return answerable;
}

QString AnswerServerInfo(TAPICall& call) {
  const TAppSettings* settings = AppSettings();
  const QString version = settings && !settings->ProgramVersionText.isEmpty()
                              ? settings->ProgramVersionText
                              : GetFileVersionText(true);
  return call.Connection.SendAnswer(JsonText({{"version", version.toStdString()}}), QString(),
                                    QStringLiteral("application/json"));
}

QString AnswerPrintedFile(TAPICall& call) {
  const QString last = call.Path.section(u'/', -1);
  const qsizetype dot = last.lastIndexOf(u'.');
  const QString id = dot < 0 ? QString() : last.left(dot);
  const QString file =
      id.isEmpty() ? QString() : call.Connection.Owner->PrintedFiles.GetPrintedFileNameByID(id);
  if (file.isEmpty())
    return call.Connection.SendAnswer(QStringLiteral("File not found."), Text(kError));
  return call.Connection.SendFile(file);
}

QString AnswerLastPrintTime(TAPICall& call) {
  const TUserSettings* settings = CurrentUserSettings();
  TDateTime last = settings ? settings->LastPrintDateTime : 0;
  if (last == 0) last = QDateTimeToDateTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
  return call.Connection.SendAnswer(FormatDateTimeText(false, true, true, last), Text(kOK));
}

TAPIRoute Row(const char* method, const char* path, bool prefix, TAPIAccess access, TUserRole right,
              std::function<QString(TAPICall&)> handler) {
  return {QString::fromLatin1(method), QString::fromLatin1(path), prefix, access, right,
          std::move(handler)};
}

bool SameKey(const TAPIRoute& a, const TAPIRoute& b) {
  return a.Prefix == b.Prefix && a.Method == b.Method &&
         a.Path.compare(b.Path, Qt::CaseInsensitive) == 0;
}

}  // namespace

TAPIRoutes TAPIRoutes::Standard() {
  using A = TAPIAccess;
  const auto ok = [](TAPICall& call) { return call.Connection.SendAnswer(QString(), Text(kOK)); };
  TAPIRoutes routes;
  routes.routes_ = {
      // A browser's preflight carries no API key: it learns the CORS lines and runs nothing.
      Row("options", "", true, A::Open, urUnknown, ok),
      Row("", "/server/test", false, A::Open, urUnknown, ok),
      Row("", "/docs", false, A::Open, urUnknown,
          [](TAPICall& call) { return call.Connection.SendAPIPage(); }),
      Row("", "/server/sys-info", false, A::Open, urUnknown,
          [](TAPICall& call) {
            return call.Connection.SendAnswer(OperatingSystemName(), Text(kOK));
          }),
      Row("", "/labels/printed-files", true, A::Open, urUnknown, AnswerPrintedFile),
      Row("", "/server/info", false, A::Key, urUnknown, AnswerServerInfo),
      Row("", "/labels/print", false, A::Execution, urPrint,
          [](TAPICall& call) { return call.Connection.RunPrint(call.Params, call.User); }),
      // The print server's preview prints nothing; the designer's row shows its print dialog.
      Row("", "/labels/preview", false, A::Execution, urPrint,
          [](TAPICall& call) {
            return call.Connection.AnswerPrintResult(TPrintResult(), call.Params);
          }),
      Row("", "/labels/last-print-time", false, A::Execution, urUnknown, AnswerLastPrintTime),
      Row("", "/labels", false, A::Execution, urUnknown,
          [](TAPICall& call) { return call.Connection.AnswerLabels(call.Params); }),
      Row("", "/labels", true, A::Execution, urUnknown,
          [](TAPICall& call) { return call.Connection.AnswerLabel(call.Path.mid(8)); }),
  };
  return routes;
}

void TAPIRoutes::Add(TAPIRoute route) {
  for (TAPIRoute& row : routes_)
    if (SameKey(row, route)) {
      row = std::move(route);
      return;
    }
  routes_.push_back(std::move(route));
}

const TAPIRoute* TAPIRoutes::Find(const QString& method, const QString& path) const {
  const TAPIRoute* best = nullptr;
  auto rank = [](const TAPIRoute& row) {
    return std::tuple(!row.Method.isEmpty(), !row.Prefix, row.Path.size());
  };
  for (const TAPIRoute& row : routes_) {
    if (!row.Method.isEmpty() && row.Method != method) continue;
    const bool matches = row.Prefix ? path.startsWith(row.Path, Qt::CaseInsensitive)
                                    : path.compare(row.Path, Qt::CaseInsensitive) == 0;
    if (matches && (!best || rank(row) > rank(*best))) best = &row;
  }
  return best;
}

TUser* TTCPHttpThrd::Authenticate(QString& refusal, QString& refusalType) const {
  const TAppSettings* settings = AppSettings();
  TUser* user = nullptr;
  refusalType = Text(kAuthError);
  if (apiKey.isEmpty()) {
    TUser* admin = settings ? settings->Users.GetAdministrator() : nullptr;
    // Without a key only a local program may act as the administrator: not another machine,
    // and not a web page in a browser.
    if (TriggerConfig->RejectRequestsWithEmptyOrInvalidAPIKey || !admin ||
        !admin->APIKey.isEmpty() || !IsLocalProgram(sock_.get(), request_)) {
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
  if (!HasAnyRole(*user, urCLIandAPI)) {
    refusal = GetInsufficientRightsText(user);
    refusalType = Text(kAccessDenied);
    return nullptr;
  }
  return user;
}

QString TTCPHttpThrd::ProcessHttpRequest(const QString& method, const QString& uri,
                                         TAPIParams& APIParams, const QString& host, int timeout,
                                         qint64 size, const QString& InputDataStr) {
  Q_UNUSED(host);
  const QString& path = uri;
  const TAPIRoute* route = Owner->Routes.Find(method, path);
  TAPICall call{*this, APIParams, path, nullptr};
  if (route && route->Access == TAPIAccess::Open) return route->Handler(call);

  QString refusal;
  QString refusalType;
  TUser* user = Authenticate(refusal, refusalType);
  if (!user) return SendAnswer(refusal, refusalType);
  call.User = user;
  if (route && route->Access == TAPIAccess::Key) return route->Handler(call);

  TTriggerRunner runner(*TriggerConfig);
  runner.LogConnection = Owner->LogConnection;
  runner.LogQuery = Owner->LogQuery;
  runner.BeginExecution();
  QString error;
  try {
    const TRequestUserScope requestUser(user);
    error = [&]() -> QString {
      if (size > 0 || !InputDataStr.isEmpty()) {
        QString body = InputDataStr;
        if (size > 0) {
          // A refusal answered here ends the execution with its own text as the error; the
          // answer already written is not repeated.
          if (ContentType.compare(QLatin1String("application/json"), Qt::CaseInsensitive) != 0) {
            const QString text = QStringLiteral("Wrong content type: ") + ContentType +
                                 QStringLiteral(" Required content type \"application/json\"");
            SendAnswer(text, Text(kError));
            return text;
          }
          THttpRequestReader reader(*sock_, {timeout});
          QByteArray bytes;
          switch (reader.ReadBody(size, TriggerConfig->MaxRequestBodySize, bytes)) {
            case THttpBodyRead::TooLarge: {
              const QString text = QStringLiteral(
                                       "The request body of %1 bytes is larger than the server "
                                       "takes (%2 bytes).")
                                       .arg(size)
                                       .arg(TriggerConfig->MaxRequestBodySize);
              SendAnswer(text, Text(kError));
              return text;
            }
            case THttpBodyRead::Failed:
              return QStringLiteral("The request body could not be read: ") +
                     reader.SocketErrorText();
            case THttpBodyRead::Read:
              break;
          }
          body = CodePageToUnicode(bytes, Encoding);
        }
        if (TriggerConfig->LogInputData) {
          QString logged = body;
          SaveLog(Prefix() + QStringLiteral("::inputData:") +
                      logged.replace(u'}', QStringLiteral("}\r\n")),
                  lmtInfo);
        }
        const QString bodyError = APIParams.FromJSONText(body);
        if (!bodyError.isEmpty()) {
          LogStep(QStringLiteral("::inputData::error=") + bodyError, lmtError);
          return bodyError;
        }
      }
      if (APIParams.AsyncPrintMode) SendAnswer(QString(), Text(kOK));
      if (!route) return QStringLiteral("Unknown URI: ") + path;
      if (route->Right != urUnknown && !HasAnyRole(*user, route->Right)) {
        const QString text = GetInsufficientRightsText(user);
        SendAnswer(text, Text(kAccessDenied));
        return text;
      }
      return route->Handler(call);
    }();
  } catch (...) {
    error = CurrentExceptionMessage();
  }
  return runner.EndExecution(error, QString());
}

QString TTCPHttpThrd::RunPrint(TAPIParams& params, TUser* user) {
  TPrintResult result;
  Owner->PrintWorker.Run([&] {
    const TRequestUserScope requestUser(user);
    const std::lock_guard<std::mutex> hold(APICriticalSection());
    result =
        TPrintHelper::RunPrintOperation(TPrintHelper::TPrintConfig::Init().WithAPIParams(&params));
  });
  return AnswerPrintResult(result, params);
}

QString TTCPHttpThrd::AnswerPrintResult(const TPrintResult& done, TAPIParams& params) {
  if (IsDebugLogLevel() && params.ReturnPrintResult)
    SaveLog(QStringLiteral("printResult: \r\n") + done.GetReport_JSON(), lmtInfo);
  const TPrintResult result = WithoutFileContent(done);
  if (params.ReturnPrintResult) return SendAnswer(result.GetReport_JSON(), Text(kOK));
  // The file actually written: the print may have added an extension or a number to the name.
  QString written;
  bool outputsOK = true;
  for (const TPrintJobResult& job : result.PrintJobs) {
    outputsOK = outputsOK && job.IsOK();
    if (written.isEmpty() && !job.SavedFilePathList.isEmpty())
      written = job.SavedFilePathList.first();
  }
  // Files written by outputs that all ended well were printed, whatever failed after them (the
  // print history on a full disk): the answer names them and says what failed, so that a client
  // does not take the request for undone and print again.
  const bool printed = outputsOK && !written.isEmpty();
  if (!result.IsOK() && !printed) return result.ErrS();
  Json answer = Json::object();
  if (!params.OutputFile.trimmed().isEmpty()) {
    const QString file = written.isEmpty() ? params.OutputFile : written;
    const QString suffix = QFileInfo(file).suffix();
    const QString reference = QStringLiteral("/labels/printed-files/") +
                              Owner->PrintedFiles.RegisterPrintedFile(file) +
                              (suffix.isEmpty() ? QString() : u'.' + suffix);
    answer["fileRef"] = reference.toStdString();
  }
  if (!result.IsOK()) answer["error"] = result.ErrS().toStdString();
  if (answer.empty()) return SendAnswer(QString(), Text(kOK));
  return SendAnswer(JsonText(answer), Text(kOK));
}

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
  if (params.TextFormat) return SendAnswer(names.join(QStringLiteral("\r\n")), Text(kOK));
  return SendAnswer(JsonText(list), QString(), QStringLiteral("application/json"));
}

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
