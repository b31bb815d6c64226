// The routes of the REST API: the standard table and its handlers (the label listings, downloads
// of printed files and the server's own information); printing runs on the connection.
#include "printserver/api/APIRoutes.h"

#include "foundation/Exceptions.h"
#include "foundation/FileUtils.h"
#include "foundation/JsonHelpers.h"
#include "model/ModelContext.h"
#include "model/data/FieldProps.h"
#include "model/requests/APIParams.h"
#include "model/settings/AppSettings.h"
#include "model/settings/FolderMacros.h"
#include "model/settings/UserSettings.h"
#include "print/job/PrintResult.h"
#include "printserver/api/TCPHttpThrd.h"
#include "render/VisualLabel.h"
#include "scripting/content/ContentEvaluation.h"
#include "template/TemplateFolder.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <cstring>
#include <tuple>

namespace kp {

namespace {

QString Text(const char* text) { return QString::fromLatin1(text); }

// 0 counts as no date; the JSON then holds an empty string.
QString DateText(TDateTime value) {
  return value == 0 ? QString() : FormatDateTimeText(false, true, true, value);
}

// The running system's name, from /etc/os-release.
QString OperatingSystemName() {
  // Where this file cannot be opened or names nothing, name stays empty and Qt's own product name
  // is returned.
  QFile file(QStringLiteral("/etc/os-release"));
  QString name;
  if (file.open(QIODevice::ReadOnly)) {
    for (const QByteArray& raw : file.readAll().split('\n')) {
      const QString line = QString::fromUtf8(raw).trimmed();
      for (const char* key : {"PRETTY_NAME=", "NAME="}) {
        // PRETTY_NAME overwrites what is there, NAME only fills an empty name, so the order of the
        // two lines in the file does not matter: the pretty name wins either way.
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

// Both callers hold APICriticalSection while this reads the label. location is the form with
// folder macros, fullPath the same place with the macros expanded.
Json LabelToJSON(const TLabelTemplate& label) {
  Json obj = Json::object();
  obj["name"] = label.Name().toStdString();
  obj["location"] = CollapseFolderMacros(label.Location()).toStdString();
  obj["fullPath"] = ExpandFolderMacros(label.Location()).toStdString();
  obj["guid"] = label.Guid().toStdString();
  obj["createDate"] = DateText(label.CreateDate()).toStdString();
  obj["modifiedDate"] = DateText(label.ModifiedDate()).toStdString();
  obj["displaysImage"] = label.IsLabelDisplaysDynamicImage();
  // A label whose fields cannot be gathered is still listed. dataFields is set only after its list
  // is complete, so on an error the key is missing rather than partly filled, and a client must be
  // ready for that.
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

QString AnswerServerInfo(TAPICall& call) {
  const TAppSettings* settings = AppSettings();
  const QString version = settings && !settings->ProgramVersionText.isEmpty()
                              ? settings->ProgramVersionText
                              : GetFileVersionText(true);
  return call.Connection.SendAnswer(JsonText({{"version", version.toStdString()}}), QString(),
                                    QStringLiteral("application/json"));
}

// Looks the file up by its id: "/labels/printed-files/a1.pdf" gives "a1", cut at the last dot, and
// the extension is ignored. The file name to send comes from PrintedFiles, not from the request. A
// last segment without a dot has no id and is answered as not found.
QString AnswerPrintedFile(TAPICall& call) {
  const QString last = call.Path.section(u'/', -1);
  const qsizetype dot = last.lastIndexOf(u'.');
  const QString id = dot < 0 ? QString() : last.left(dot);
  const QString file =
      id.isEmpty() ? QString() : call.Connection.Owner->PrintedFiles.GetPrintedFileNameByID(id);
  if (file.isEmpty())
    return call.Connection.SendAnswer(QStringLiteral("File not found."), Text(kAnswerError));
  return call.Connection.SendFile(file);
}

QString AnswerLastPrintTime(TAPICall& call) {
  const TUserSettings* settings = CurrentUserSettings();
  TDateTime last = settings ? settings->LastPrintDateTime : 0;
  // Without settings or a recorded print the client gets midnight of 1 January 2000, so the answer
  // is a date in either case.
  if (last == 0) last = QDateTimeToDateTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
  return call.Connection.SendAnswer(FormatDateTimeText(false, true, true, last), Text(kAnswerOK));
}

// Lists the label folder as JSON objects or, with TextFormat, as names separated by CRLF. A
// loading error is returned, not sent: the connection turns it into an error answer.
QString AnswerLabels(TAPICall& call) {
  Json list = Json::array();
  QStringList names;
  {
    // Held while the templates are loaded, read and freed; the block ends before the answer is
    // sent, so a slow client does not keep other requests waiting for the lock.
    const std::lock_guard<std::mutex> hold(APICriticalSection());
    TLabelTemplateList templates;
    const QString error = LoadLabelTemplatesFromFolder(templates, Folders().Labels);
    if (!error.isEmpty()) return error;
    for (const auto& label : templates) {
      names << label->Name();
      list.push_back(LabelToJSON(*label));
    }
  }
  if (call.Params.TextFormat)
    return call.Connection.SendAnswer(names.join(QStringLiteral("\r\n")), Text(kAnswerOK));
  return call.Connection.SendAnswer(JsonText(list), QString(), QStringLiteral("application/json"));
}

QString AnswerLabel(TAPICall& call, const QString& location) {
  Json obj;
  {
    const std::lock_guard<std::mutex> hold(APICriticalSection());
    const std::unique_ptr<TLabelTemplate> label = TLabelTemplate::CreateFromLocation(location);
    if (!label || label->IsLabelMissing())
      return call.Connection.SendAnswer(QStringLiteral("Template with the name or location \"") +
                                            location + QStringLiteral("\" not found."),
                                        Text(kAnswerError));
    obj = LabelToJSON(*label);
  }
  return call.Connection.SendAnswer(JsonText(obj), QString(), QStringLiteral("application/json"));
}

TAPIRoute Row(const char* method, const char* path, bool prefix, TAPIAccess access, TUserRole right,
              std::function<QString(TAPICall&)> handler) {
  return {QString::fromLatin1(method), QString::fromLatin1(path), prefix, access, right,
          std::move(handler)};
}

// The identity of a row for Add. Access, right and handler do not count, but the prefix flag does,
// so the exact "/labels" and the prefix "/labels" are two rows.
bool SameKey(const TAPIRoute& a, const TAPIRoute& b) {
  return a.Prefix == b.Prefix && a.Method == b.Method &&
         a.Path.compare(b.Path, Qt::CaseInsensitive) == 0;
}

}  // namespace

// The order of the rows has no effect, since Find ranks the matches. The options row has an empty
// prefix, which matches every path, and its named method ranks it above the other rows here, so a
// preflight does not end at a row that needs a key.
TAPIRoutes TAPIRoutes::Standard() {
  using A = TAPIAccess;
  const auto ok = [](TAPICall& call) {
    return call.Connection.SendAnswer(QString(), Text(kAnswerOK));
  };
  TAPIRoutes routes;
  routes.routes_ = {
      // A browser's preflight carries no API key: it learns the CORS lines and runs nothing.
      Row("options", "", true, A::Open, urUnknown, ok),
      Row("", "/server/test", false, A::Open, urUnknown, ok),
      Row("", "/docs", false, A::Open, urUnknown,
          [](TAPICall& call) { return call.Connection.SendAPIPage(); }),
      Row("", "/server/sys-info", false, A::Open, urUnknown,
          [](TAPICall& call) {
            return call.Connection.SendAnswer(OperatingSystemName(), Text(kAnswerOK));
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
      Row("", "/labels", false, A::Execution, urUnknown, AnswerLabels),
      Row("", "/labels", true, A::Execution, urUnknown,
          [](TAPICall& call) { return AnswerLabel(call, call.Path.mid(8)); }),
  };
  return routes;
}

// Replacing in place lets a program override a standard row, such as "/labels/preview", without a
// duplicate. Both ways can change or move rows, so a pointer from Find must not be kept across an
// Add.
void TAPIRoutes::Add(TAPIRoute route) {
  for (TAPIRoute& row : routes_)
    if (SameKey(row, route)) {
      row = std::move(route);
      return;
    }
  routes_.push_back(std::move(route));
}

// The method must be in lower case, as Execute makes it, because it is compared with case; the
// path comes without version prefix and query.
const TAPIRoute* TAPIRoutes::Find(const QString& method, const QString& path) const {
  const TAPIRoute* best = nullptr;
  // Tuples compare from the left: named method, exact path, length. For "/labels/print" the exact
  // row ranks (0, 1, 13) and beats the prefix "/labels" with (0, 0, 7); for
  // "/labels/printed-files/a1.pdf" two prefixes match, and length 21 beats 7.
  auto rank = [](const TAPIRoute& row) {
    return std::tuple(!row.Method.isEmpty(), !row.Prefix, row.Path.size());
  };
  for (const TAPIRoute& row : routes_) {
    if (!row.Method.isEmpty() && row.Method != method) continue;
    const bool matches = row.Prefix ? path.startsWith(row.Path, Qt::CaseInsensitive)
                                    : path.compare(row.Path, Qt::CaseInsensitive) == 0;
    // Two matching rows of equal rank would have the same method, flag and path, and Add replaces
    // such a row, so no tie needs a rule.
    if (matches && (!best || rank(row) > rank(*best))) best = &row;
  }
  return best;
}

}  // namespace kp
