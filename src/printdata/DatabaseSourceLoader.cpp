#include "printdata/DatabaseSourceLoader.h"

#include "foundation/Exceptions.h"
#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "foundation/Result.h"
#include "foundation/TextUtils.h"
#include "foundation/UserInteraction.h"
#include "model/ModelContext.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/DataRec.h"
#include "model/settings/FolderMacros.h"
#include "printdata/DatabaseConnection.h"
#include "printdata/ImportContext.h"
#include "printdata/ImportDataSource.h"
#include "printdata/TextRowReader.h"

namespace kp {

namespace {

// Whether decoded bytes are the content of a file (a picture, a PDF, an archive, SVG) rather
// than a word that happens to be valid hexadecimal or Base64 text ("Name", "cafe", "1234").
bool IsFileContent(const QByteArray& bytes) {
  static const QByteArray kSignatures[] = {
      QByteArray("\x89PNG", 4),    QByteArray("\xFF\xD8\xFF", 3),
      QByteArray("GIF8"),          QByteArray("BM"),
      QByteArray("II*\0", 4),      QByteArray("MM\0*", 4),
      QByteArray("RIFF"),          QByteArray("%PDF"),
      QByteArray("PK\x03\x04", 4), QByteArray("<svg"),
      QByteArray("<?xml")};
  for (const QByteArray& signature : kSignatures)
    if (bytes.startsWith(signature)) return true;
  return false;
}

// A large text column's value: hexadecimal or Base64 text becomes binary content when it is a
// data URI or decodes to a file's content; any other text stays text.
bool DecodeLargeTextColumn(const QString& text, QByteArray& bytes) {
  if (IsHexText(text)) {
    QByteArray decoded;
    if (!HexTextToStream(text, decoded).isEmpty() || !IsFileContent(decoded)) return false;
    bytes = std::move(decoded);
    return true;
  }
  const QString body = StripDataURIPrefix(text);
  if (!IsBase64Text(body)) return false;
  QByteArray decoded = QByteArray::fromBase64(body.toLatin1());
  if (body.size() == text.size() && !IsFileContent(decoded)) return false;
  bytes = std::move(decoded);
  return true;
}

// The driver's texts never show a password: not the source's, nor one in its connection string.
QString WithoutSourcePasswords(QString text, const TImportDataSource& source,
                               const QString& connText) {
  if (!connText.isEmpty()) text.replace(connText, MaskConnectionStringPassword(connText));
  if (!source.Password.isEmpty()) text.replace(source.Password, QStringLiteral("***"));
  return text;
}

QString ReadDatabaseRows(TImportContext& context, TImportDataSource& source, TDbQuery& query) {
  // The shared row rules see the column names as a headers row in front of the rows: the
  // database's row n is the reader's row n + 1.
  TImportDataSource work;
  work.Assign(&source);
  work.HeadersRow = 1;
  work.DataFirstRow = source.DataFirstRow > 0 ? source.DataFirstRow + 1 : 0;
  work.DataLastRow = source.DataLastRow > 0 ? source.DataLastRow + 1 : 0;
  work.AutoDetectLastRowBasedOnEmptyFields = false;
  TTextRowReader reader(context, work);
  source.DataFieldsLoadedFromSource.clear();
  source.FieldIndexesToSkip.clear();

  std::vector<QByteArray> binaries;  // per value of the record being made
  const TTextRowReader::TValueOf valueOf = [&query, &binaries](int column,
                                                               const TFieldProps&) -> QVariant {
    const TDbColumn& described = query.Columns()[static_cast<size_t>(column)];
    QVariant value = query.Value(column);
    QByteArray bytes;
    if (value.typeId() == QMetaType::QByteArray) {
      bytes = value.toByteArray();
      value = QVariant();
    } else if (value.typeId() == QMetaType::QString &&
               (described.isWideMemo || described.size >= kLargeTextColumnSize) &&
               DecodeLargeTextColumn(value.toString(), bytes)) {
      value = QVariant();
    }
    binaries.push_back(std::move(bytes));
    return value;
  };

  QString error;
  int row = 0;
  bool hasRow = true;
  while (true) {
    error = query.Next(hasRow);
    if (!error.isEmpty() || !hasRow) break;
    ++row;
    if (row == 1) {
      // Columns are typed by the database; the reader then finds these fields by name.
      QStringList names;
      TAllFieldsMain* catalogue = AllFieldsMain();
      for (const TDbColumn& column : query.Columns()) {
        const QString name = column.name.trimmed();
        names.append(name);
        if (catalogue && !name.isEmpty())
          catalogue->GetOrAddField(name, QString(), column.dataType, fptTemplateVar);
      }
      TDataRec* none = nullptr;
      if (!reader.ReadSheetRow(1, names, valueOf, none, error)) break;
    }
    binaries.clear();
    TDataRec* record = nullptr;
    if (!reader.ReadSheetRow(row + 1, {}, valueOf, record, error)) break;
    if (!record) continue;
    for (size_t i = 0; i < binaries.size() && i < record->FieldsValues.size(); ++i)
      if (!binaries[i].isEmpty()) record->FieldsValues[i].SetBinary(binaries[i]);
  }
  source.DataFieldsLoadedFromSource = work.DataFieldsLoadedFromSource;
  source.FieldIndexesToSkip = work.FieldIndexesToSkip;
  return error;
}

}  // namespace

QString LoadDatabaseData(TImportContext& context, TImportDataSource& source,
                         TDbConnection& connection) {
  QString sql = source.SQLStr.trimmed();
  std::unique_ptr<TDbQuery> query;
  QString error;
  if (sql.isEmpty()) {
    QStringList tables;
    error = connection.TableNames(tables);
    if (!error.isEmpty()) return error;
    // The print server reads the first table that the database lists.
    const bool printServer = !UserInteraction().MayAsk();
    if (!context.EnableUI && !printServer)
      return QStringLiteral(
          "Data source table selection is not supported when enableUI is not TRUE.");
    if (tables.isEmpty()) return QStringLiteral("The database holds no table.");
    int chosen = printServer ? 0 : -1;
    if (!printServer &&
        (ShowSelectQuestion(QString(), GetLangConst(QStringLiteral("cMsg428")) + u':', tables,
                            chosen) != mrOk ||
         chosen < 0 || chosen >= tables.size()))
      return kOperationCanceledByUser;
    query = connection.OpenTable(tables[chosen], error);
  } else {
    query = connection.OpenQuery(sql, error);
  }
  if (!query) return error;
  return ReadDatabaseRows(context, source, *query);
}

QString TDatabaseSourceLoader::Load(TImportContext& context, TImportDataSource& source) const {
  source.DataFieldsLoadedFromSource.clear();
  source.FieldIndexesToSkip.clear();
  QString connText = source.ConnStr.trimmed();
  if (source.IsAFile())
    connText = source.LoadPath.isEmpty() ? ExpandFolderMacros(connText) : source.LoadPath;
  try {
    if (IsDebugLogLevel())
      AddToLog(QStringLiteral("Database source \"%1\": connecting to %2")
                   .arg(source.Name, MaskConnectionStringPassword(connText)));
    QString error;
    const std::unique_ptr<TDbConnection> connection = GetConnection(source, connText, error);
    if (!connection)
      return WithoutSourcePasswords(QStringLiteral("Unable to create connection. ") + error, source,
                                    connText);
    return WithoutSourcePasswords(LoadDatabaseData(context, source, *connection), source, connText);
  } catch (...) {
    return WithoutSourcePasswords(CurrentExceptionMessage(), source, connText);
  }
}

}  // namespace kp
