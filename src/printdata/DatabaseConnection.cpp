/*
 * Opens the connection that fits a database source's kind and handles the text around it: quoted
 * identifiers and connection strings with passwords. GetConnection picks one of three openers, and
 * OpenTable builds its query on the connection's own quoting and OpenQuery. Masking and removing
 * passwords both rest on SplitConnectionString, whose parts, joined again with ';', give back the
 * text as written.
 */
#include "printdata/DatabaseConnection.h"

#include "foundation/LangConst.h"
#include "printdata/AccessSourceConnection.h"
#include "printdata/AllImportSettingsTypesMain.h"
#include "printdata/ImportDataSource.h"
#include "printdata/OdbcSourceConnection.h"
#include "printdata/SqliteSourceConnection.h"

namespace kp {

std::unique_ptr<TDbQuery> TDbConnection::OpenTable(const QString& table, QString& error) {
  const QString quoted = QuoteIdentifier(table, error);
  // An empty result means the name cannot be quoted; error already says why.
  if (quoted.isEmpty()) return nullptr;
  return OpenQuery(QStringLiteral("SELECT * FROM ") + quoted, error);
}

QString QuoteSqlIdentifier(const QString& name, QChar quote) {
  QString doubled = name;
  // Inner quotes are doubled before the outer ones are added, so a"b becomes "a""b" and the name
  // cannot end the identifier early.
  doubled.replace(quote, QString(2, quote));
  return quote + doubled + quote;
}

std::unique_ptr<TDbConnection> GetConnection(const TImportDataSource& source,
                                             const QString& connStr, QString& error) {
  // Cleared first, so that a null result with an empty error means the kind is not one of these
  // three or there is no catalogue.
  error.clear();
  const TAllImportSettingsTypes* kinds = AllImportSettingsTypesMain();
  if (!kinds) return nullptr;
  const bool isODBC = source.IsKind(kinds->edtODBC);
  const bool isSQLite = source.IsKind(kinds->edtSQLite);
  const bool isAccess = source.IsKind(kinds->edtAccess);
  if (!isODBC && !isSQLite && !isAccess) return nullptr;
  const QString text = connStr.trimmed();
  if (text.isEmpty()) {
    // The missing setting is worded differently for a file source and for a connection string.
    error = GetLangConst(source.IsAFile() ? QStringLiteral("cMsg424") : QStringLiteral("cMsg395")) +
            u' ' + GetLangConst(QStringLiteral("cMsg429")) + u'.';
    return nullptr;
  }
  if (isSQLite) return OpenSqliteSource(text, error);
  if (isAccess) return OpenAccessSource(text, source.Password, error);
  return OpenOdbcSource(text, source.UserName, source.Password, error);
}

namespace {

// One "key=value" of a connection string; a value in braces may hold ';' and doubles '}'.
struct TConnectionPart {
  QString key;
  QString rawValue;  // as written, braces included
  bool hasValue = false;
};

// Cuts at each ';' outside braces. PWD={a;b}}c};UID=x gives two parts, the first with the raw
// value {a;b}}c}; a plain split at ';' would tear the password apart.
std::vector<TConnectionPart> SplitConnectionString(const QString& text) {
  std::vector<TConnectionPart> parts;
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n) {
    TConnectionPart part;
    while (i < n && text[i] != u'=' && text[i] != u';') part.key += text[i++];
    if (i < n && text[i] == u'=') {
      part.hasValue = true;
      ++i;
      // Taken before the spaces are skipped, so the raw value keeps them and the text can be
      // rebuilt unchanged.
      qsizetype start = i;
      while (i < n && text[i].isSpace()) ++i;
      if (i < n && text[i] == u'{') {
        ++i;
        while (i < n) {
          if (text[i] == u'}') {
            // A doubled brace is part of the value and the scan goes on; a single one closes it.
            // Without a closing brace the value runs to the end of the text.
            if (i + 1 < n && text[i + 1] == u'}') {
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          ++i;
        }
      }
      while (i < n && text[i] != u';') ++i;
      part.rawValue = text.mid(start, i - start);
    }
    parts.push_back(std::move(part));
    if (i < n && text[i] == u';') {
      ++i;
      if (i == n) parts.push_back({});  // keeps a trailing ';'
    }
  }
  return parts;
}

bool IsPasswordKey(const TConnectionPart& part) {
  // Spaces around the key are ignored only for this comparison; the part keeps its key as written.
  const QString key = part.key.trimmed();
  return key.compare(QLatin1String("PWD"), Qt::CaseInsensitive) == 0 ||
         key.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0;
}

}  // namespace

QString MaskConnectionStringPassword(const QString& connStr) {
  QStringList joined;
  for (const TConnectionPart& part : SplitConnectionString(connStr)) {
    // A braced password is replaced whole, so PWD={a;b} becomes PWD=***, while an empty PWD= stays
    // as it is and shows that no password was given.
    const bool secret = IsPasswordKey(part);
    if (!part.hasValue)
      joined.append(part.key);
    else
      joined.append(
          part.key + u'=' +
          (secret && !part.rawValue.trimmed().isEmpty() ? QStringLiteral("***") : part.rawValue));
  }
  return joined.join(u';');
}

QString TakeConnectionStringPassword(const QString& connStr, QString& password) {
  QStringList kept;
  for (const TConnectionPart& part : SplitConnectionString(connStr)) {
    // Everything but password parts is put back unchanged, including a password key without '=',
    // which carries no value to take.
    if (!part.hasValue || !IsPasswordKey(part)) {
      kept.append(part.hasValue ? part.key + u'=' + part.rawValue : part.key);
      continue;
    }
    QString value = part.rawValue.trimmed();
    // Undoes the brace quoting: {a;b}}c} becomes a;b}c.
    if (value.startsWith(u'{') && value.endsWith(u'}') && value.size() >= 2)
      value = value.mid(1, value.size() - 2).replace(QLatin1String("}}"), QLatin1String("}"));
    password = value;
  }
  return kept.join(u';');
}

}  // namespace kp
