/*
 * Opens an Access or Excel file by trying connection strings until one works.
 * OpenADOConnectionForFile asks the connection for the installed providers, has
 * AddADOCandidateStrings build strings for the fitting ones in order of preference, and lets
 * TryCandidates open them in turn. The first success ends the search and leaves the connection
 * open; otherwise the failures add up to one error text. Throughout, an empty error text means
 * success.
 */
#include "foundation/DbFileConnection.h"

#include <QFileInfo>

namespace kp {

namespace {

const QLatin1String kCRLF("\r\n");

// Only the provider name is upper-cased, so the marker must be given in upper case.
bool Contains(const QString& provider, const char* marker) {
  return provider.toUpper().contains(QLatin1String(marker));
}

// A value of a provider connection string. One that holds ';' or quotes, or starts or ends
// with a blank, is enclosed in double quotes so that it cannot add or change attributes.
QString ProviderValue(const QString& value) {
  const bool plain = !value.contains(u';') && !value.contains(u'"') && !value.contains(u'\'') &&
                     value.trimmed().size() == value.size();
  if (plain) return value;
  // Inner double quotes are doubled: a"b;c becomes "a""b;c".
  QString quoted = value;
  quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
  return u'"' + quoted + u'"';
}

// A value of an ODBC connection string: braces where ';' or braces would end or confuse it.
QString OdbcValue(const QString& value) {
  const bool plain = !value.contains(u';') && !value.contains(u'{') && !value.contains(u'}') &&
                     value.trimmed().size() == value.size();
  if (plain) return value;
  // Only the closing brace is doubled, as it alone would end the value: a;b}c becomes {a;b}}c}.
  QString braced = value;
  braced.replace(QLatin1String("}"), QLatin1String("}}"));
  return u'{' + braced + u'}';
}

// The folder part of a path without its trailing delimiter (the root keeps its '/').
QString FolderOf(const QString& path) {
  // Only '/' counts as a delimiter: "C:/data/book.xls" gives "C:/data", and a name without one
  // gives an empty folder.
  const qsizetype at = path.lastIndexOf(u'/');
  if (at < 0) return {};
  return at == 0 ? QStringLiteral("/") : path.left(at);
}

// Returns the string that opened, or an empty one when all failed or there were none. The log-in
// is passed on only when user ID and password are both given.
QString TryCandidates(TDbFileConnection& connection, const QStringList& candidates,
                      const QString& userID, const QString& password, QString& errors) {
  const bool logIn = !userID.isEmpty() && !password.isEmpty();
  for (const QString& candidate : candidates) {
    // Closed first so that a new string is never set on a connection still open, including one the
    // caller left open.
    connection.Close();
    connection.SetConnectionString(candidate);
    const QString error = logIn ? connection.Open(userID, password) : connection.Open({}, {});
    if (error.isEmpty()) return candidate;
    errors += kCRLF + error + kCRLF + candidate;
  }
  return {};
}

}  // namespace

int AddADOCandidateStrings(QStringList& list, const QString& fileName, const QString& provider,
                           int fileKind, int excelVersion, const QString& userID,
                           const QString& password) {
  if (fileKind != kDbFileAccess && fileKind != kDbFileExcel) return 1;
  if (Contains(provider, "ACE.OLEDB.") || Contains(provider, "JET.OLEDB.")) {
    QString candidate = QLatin1String("Provider=") + provider + QLatin1String(";Data Source=") +
                        ProviderValue(fileName) + u';';
    if (fileKind == kDbFileAccess) {
      candidate += QLatin1String("Persist Security Info=False;");
      if (!userID.isEmpty())
        candidate += QLatin1String("Jet OLEDB:Database User ID=") + ProviderValue(userID) + u';';
      if (!password.isEmpty())
        candidate += QLatin1String("Jet OLEDB:Database Password=") + ProviderValue(password) + u';';
    } else if (excelVersion == 0) {
      // The value is quoted because it contains ';' itself. HDR=NO treats the first row as data
      // and IMEX=1 reads mixed columns as text. Versions other than 0 and 11 get no Extended
      // Properties.
      candidate += QLatin1String("Extended Properties=\"Excel 8.0;HDR=NO;IMEX=1\"");
    } else if (excelVersion == 11) {
      candidate += QLatin1String("Extended Properties=\"Excel 12.0 Xml;HDR=NO;IMEX=1\"");
    }
    list << candidate;
    return 0;
  }
  if (Contains(provider, "MSDASQL")) {
    // The same data source under its English and its Russian name, so one provider yields two
    // candidates.
    const QStringList names =
        fileKind == kDbFileAccess
            ? QStringList{QStringLiteral("MS Access Database"),
                          QStringLiteral("База данных MS Access")}
            : QStringList{QStringLiteral("Excel Files"), QStringLiteral("Файлы Excel")};
    const QString driverSettings =
        fileKind == kDbFileAccess
            ? QStringLiteral("DriverId=25;FIL=MS Access;MaxBufferSize=2048;PageTimeout=5;")
            : QStringLiteral("DriverId=1046;MaxBufferSize=2048;PageTimeout=5;");
    for (const QString& dsn : names) {
      QString odbc = QLatin1String("DSN=") + dsn + QLatin1String(";DBQ=") + OdbcValue(fileName) +
                     QLatin1String(";DefaultDir=") + OdbcValue(FolderOf(fileName)) + u';' +
                     driverSettings;
      // The password is left out of this string; it reaches the driver through Open, when a user
      // ID comes with it.
      if (!userID.isEmpty()) odbc += QLatin1String("UID=") + OdbcValue(userID) + u';';
      // The ODBC string is the quoted value of Extended Properties: its quotes are doubled.
      odbc.replace(QLatin1String("\""), QLatin1String("\"\""));
      list << QLatin1String("Provider=") + provider +
                  QLatin1String(".1;Persist Security Info=False;Extended Properties=\"") + odbc +
                  u'"';
    }
    return 0;
  }
  return 1;
}

QString OpenADOConnectionForFile(TDbFileConnection& connection, const QString& fileName,
                                 bool showError, int fileKind, const QString& provider,
                                 int excelVersion, const QString& userID, const QString& password) {
  Q_UNUSED(showError);
  QStringList installed;
  if (!connection.GetProviderNames(installed).isEmpty())
    return QStringLiteral("Get Providers Names.");

  QStringList candidates;
  const auto add = [&](const QString& name) {
    AddADOCandidateStrings(candidates, fileName, name, fileKind, excelVersion, userID, password);
  };
  // The caller's choice goes first, whether or not it is among the installed providers.
  if (!provider.isEmpty()) add(provider);
  // The marker loop is the outer one, so each ACE provider precedes any JET one: JET 4.0, ACE
  // 12.0, ACE 16.0 are tried as ACE 12.0, ACE 16.0, JET 4.0.
  for (const char* marker : {"ACE.OLEDB.", "JET.OLEDB."})
    for (const QString& name : installed)
      if (Contains(name, marker)) add(name);
  // For Access files the ODBC route is tried only if the caller names that provider.
  if (fileKind == kDbFileExcel)
    for (const QString& name : installed)
      if (Contains(name, "MSDASQL")) add(name);

  const QFileInfo file(fileName);
  if (fileName.isEmpty() || !file.exists() || file.isDir())
    return QLatin1String("DB not exists. ") + fileName;

  QString error = QLatin1String("Open DB. ") + fileName;
  // A non-empty return is the string that worked, hence the empty text for success. Without
  // candidates the connection is not touched and the provider list below shows what was installed.
  if (!TryCandidates(connection, candidates, userID, password, error).isEmpty()) return {};
  error += kCRLF + QLatin1String("Providers List:") + kCRLF + installed.join(kCRLF);
  return error;
}

}  // namespace kp
