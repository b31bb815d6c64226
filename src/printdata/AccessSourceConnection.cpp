#include "printdata/AccessSourceConnection.h"

#include "foundation/CodePages.h"
#include "foundation/Crypto.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <mutex>

#include <mdbsql.h>
#include <mdbtools.h>

namespace kp {

namespace {

std::mutex mdbSqlParserLock;  // guards mdb_sql_run_query

// Room for one bound value: a memo column up to its limit of 65535 characters in UTF-8.
constexpr size_t kBindSize = 65536 * 3 + 1;
const char* const kDateFormat = "%Y-%m-%d %H:%M:%S";

void SetFormats(MdbHandle* mdb) {
  mdb_set_bind_size(mdb, kBindSize);
  mdb_set_date_fmt(mdb, kDateFormat);
  mdb_set_boolean_fmt_numbers(mdb);
}

TDbColumn DescribeColumn(const MdbColumn& source, bool isJet3) {
  TDbColumn column;
  column.name = QString::fromUtf8(source.name);
  column.dataType = AccessColumnTypeToDataType(source.col_type);
  // Text sizes are in bytes: two per character from Jet 4 on.
  column.size = source.col_type == MDB_TEXT && !isJet3 ? source.col_size / 2 : source.col_size;
  column.isWideMemo = source.col_type == MDB_MEMO;
  return column;
}

// A bound value as mdbtools writes it, turned into the value of its column type.
QVariant TypedValue(const TDbColumn& column, const char* text, int length) {
  const QString value = QString::fromUtf8(text, length);
  switch (column.dataType) {
    case ptInteger:
      return value.toLongLong();
    case ptFloat:
      return value.toDouble();
    case ptBoolean:
      return value.trimmed() == QLatin1String("1");
    case ptDate: {
      const QDateTime when = QDateTime::fromString(value, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
      return when.isValid() ? QVariant(when) : QVariant(value);
    }
    default:
      return value;
  }
}

// The rows of one table by libmdb, no SQL involved.
class TAccessTableQuery : public TDbQuery {
 public:
  TAccessTableQuery(MdbHandle* mdb, MdbTableDef* table) : mdb_(mdb), table_(table) {
    mdb_read_columns(table_);
    mdb_rewind_table(table_);
    const bool isJet3 = mdb_->f->jet_version == MDB_VER_JET3;
    buffers_.resize(table_->num_cols);
    lengths_.resize(table_->num_cols);
    for (unsigned int i = 0; i < table_->num_cols; ++i) {
      const auto* column = static_cast<MdbColumn*>(g_ptr_array_index(table_->columns, i));
      columns_.push_back(DescribeColumn(*column, isJet3));
      buffers_[i].resize(kBindSize);
      mdb_bind_column(table_, static_cast<int>(i + 1), buffers_[i].data(), &lengths_[i]);
    }
  }
  ~TAccessTableQuery() override { mdb_free_tabledef(table_); }

  QString Next(bool& hasRow) override {
    for (int& length : lengths_) length = 0;
    hasRow = mdb_fetch_row(table_) != 0;
    return {};
  }

  QVariant Value(int index) const override {
    if (index < 0 || static_cast<size_t>(index) >= columns_.size()) return {};
    const size_t i = static_cast<size_t>(index);
    auto* column = static_cast<MdbColumn*>(g_ptr_array_index(table_->columns, i));
    // mdbtools gives an empty value for NULL; only a fixed column's null bit tells them apart,
    // and a text, memo or binary column reads an empty value as empty.
    if (lengths_[i] == 0) return {};
    if (column->col_type == MDB_OLE) {
      size_t size = 0;
      void* data = mdb_ole_read_full(mdb_, column, &size);
      const QByteArray bytes(static_cast<const char*>(data), static_cast<qsizetype>(size));
      free(data);
      return bytes;
    }
    if (column->col_type == MDB_BINARY) return QByteArray(buffers_[i].data(), lengths_[i]);
    return TypedValue(columns_[i], buffers_[i].data(), lengths_[i]);
  }

 private:
  MdbHandle* mdb_;  // owned by the connection
  MdbTableDef* table_;
  std::vector<std::vector<char>> buffers_;
  std::vector<int> lengths_;
};

// The rows of an SQL text by mdbtools' SQL engine, which reads the file with a handle of its
// own; values come as texts and are typed by the column they come from.
class TAccessSqlQuery : public TDbQuery {
 public:
  explicit TAccessSqlQuery(MdbSQL* sql) : sql_(sql) {
    const bool isJet3 = sql_->mdb->f->jet_version == MDB_VER_JET3;
    for (unsigned int i = 0; i < sql_->num_columns; ++i) {
      const auto* selected = static_cast<MdbSQLColumn*>(g_ptr_array_index(sql_->columns, i));
      TDbColumn column;
      column.name = QString::fromUtf8(selected->name);
      if (MdbTableDef* table = sql_->cur_table) {
        for (unsigned int j = 0; j < table->num_cols; ++j) {
          const auto* source = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, j));
          if (g_ascii_strcasecmp(source->name, selected->name) == 0) {
            column = DescribeColumn(*source, isJet3);
            break;
          }
        }
      }
      columns_.push_back(column);
    }
    // The query has bound its columns to sql_->bound_values.
  }
  ~TAccessSqlQuery() override { mdb_sql_exit(sql_); }

  QString Next(bool& hasRow) override {
    hasRow = sql_->cur_table && mdb_sql_fetch_row(sql_, sql_->cur_table) != 0;
    if (mdb_sql_has_error(sql_)) return QString::fromUtf8(mdb_sql_last_error(sql_));
    return {};
  }

  QVariant Value(int index) const override {
    if (index < 0 || static_cast<unsigned int>(index) >= sql_->bound_values->len) return {};
    const auto* text = static_cast<const char*>(g_ptr_array_index(sql_->bound_values, index));
    const int length = text ? static_cast<int>(strlen(text)) : 0;
    if (length == 0) return {};
    const TDbColumn& column = columns_[static_cast<size_t>(index)];
    if (column.dataType == ptBLOB) return QByteArray(text, length);
    return TypedValue(column, text, length);
  }

 private:
  MdbSQL* sql_;
};

class TAccessSourceConnection : public TDbConnection {
 public:
  TAccessSourceConnection(MdbHandle* mdb, QString fileName)
      : mdb_(mdb), fileName_(std::move(fileName)) {}
  ~TAccessSourceConnection() override { mdb_close(mdb_); }

  QString TableNames(QStringList& names) override {
    names.clear();
    for (unsigned int i = 0; i < mdb_->num_catalog; ++i) {
      auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb_->catalog, i));
      if (entry->object_type == MDB_TABLE && !mdb_is_system_table(entry))
        names.append(QString::fromUtf8(entry->object_name));
    }
    return {};
  }

  std::unique_ptr<TDbQuery> OpenQuery(const QString& text, QString& error) override {
    error.clear();
    MdbSQL* sql = mdb_sql_init();
    if (!mdb_sql_open(sql, fileName_.toLocal8Bit().data())) {
      error = QStringLiteral("The file \"%1\" cannot be opened.").arg(fileName_);
      mdb_sql_exit(sql);
      return nullptr;
    }
    SetFormats(sql->mdb);
    const QByteArray bytes = text.toUtf8();
    MdbSQL* ran = nullptr;
    {
      // mdbtools does not promise a reentrant SQL parser: one text is parsed at a time.
      std::lock_guard lock(mdbSqlParserLock);
      ran = mdb_sql_run_query(sql, bytes.constData());
    }
    if (!ran || mdb_sql_has_error(sql)) {
      error = mdb_sql_has_error(sql) ? QString::fromUtf8(mdb_sql_last_error(sql))
                                     : QStringLiteral("The SQL text cannot be run.");
      mdb_sql_exit(sql);
      return nullptr;
    }
    return std::make_unique<TAccessSqlQuery>(sql);
  }

  // A table is read by its catalogue name, so its name never becomes SQL text.
  std::unique_ptr<TDbQuery> OpenTable(const QString& table, QString& error) override {
    error.clear();
    QByteArray name = table.toUtf8();
    MdbTableDef* found = mdb_read_table_by_name(mdb_, name.data(), MDB_TABLE);
    if (!found) {
      error = QStringLiteral("The table \"%1\" does not exist.").arg(table);
      return nullptr;
    }
    return std::make_unique<TAccessTableQuery>(mdb_, found);
  }

 protected:
  QString QuoteIdentifier(const QString& name, QString& error) const override {
    if (name.contains(u']')) {
      error = QStringLiteral("The name \"%1\" cannot be quoted.").arg(name);
      return {};
    }
    return u'[' + name + u']';
  }

 private:
  MdbHandle* mdb_;
  QString fileName_;
};

}  // namespace

TFieldDataType AccessColumnTypeToDataType(int columnType) {
  switch (columnType) {
    case MDB_BOOL:
      return ptBoolean;
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
      return ptInteger;
    case MDB_MONEY:
    case MDB_FLOAT:
    case MDB_DOUBLE:
    case MDB_NUMERIC:
      return ptFloat;
    case MDB_DATETIME:
      return ptDate;
    case MDB_BINARY:
    case MDB_OLE:
      return ptBLOB;
    default:
      return ptString;
  }
}

bool ReadAccessPassword(const QString& fileName, QStringList& candidates, QString& error) {
  candidates.clear();
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) {
    error = QStringLiteral("The database file \"%1\" cannot be read: %2")
                .arg(fileName, file.errorString());
    return false;
  }
  QByteArray page = file.read(0x100);
  if (page.size() < 0x98 ||
      (page.mid(4, 15) != "Standard Jet DB" && page.mid(4, 15) != "Standard ACE DB")) {
    error = QStringLiteral("The file \"%1\" is no Access database.").arg(fileName);
    return false;
  }
  const quint8 version = static_cast<quint8>(page[0x14]);
  // The block from 0x18 is kept under RC4 with a fixed key: 126 bytes in Jet 3, 128 after.
  const qsizetype blockSize = version == 0 ? 126 : 128;
  QByteArray block;
  RC4DecryptBytes(QByteArray::fromHex("c7da396b"), page.mid(0x18, blockSize), block);
  page.replace(0x18, blockSize, block);
  if (version == 0) {
    // Jet 3: up to 20 characters of the database's code page.
    const QByteArray secret = page.mid(0x42, 20);
    const qsizetype end = secret.indexOf('\0');
    const quint16 codePage = qFromLittleEndian<quint16>(page.constData() + 0x3C);
    candidates << CodePageToUnicode(secret.left(end < 0 ? secret.size() : end),
                                    codePage ? codePage : 1252);
    return true;
  }
  // Jet 4 and later: up to 20 UTF-16 characters, further masked with a value of the header:
  // by the whole days of the creation date (kept at 0x72) in every character, or by the word
  // at 0x66 in the characters that would lie above 255 without it. Each reading is a candidate.
  const auto word = [&page](int offset) {
    return qFromLittleEndian<quint16>(page.constData() + offset);
  };
  double created = 0;
  std::memcpy(&created, page.constData() + 0x72, sizeof(created));
  const quint32 days = std::isfinite(created) && std::abs(created) < 2e9
                           ? static_cast<quint32>(static_cast<qint32>(created))
                           : 0;
  const quint16 magic = word(0x66);
  QString plain, byDate, byWord;
  bool ended[3] = {false, false, false};
  for (int i = 0; i < 20; ++i) {
    const quint16 unit = word(0x42 + 2 * i);
    const quint16 dateMask = static_cast<quint16>(i % 2 == 0 ? days & 0xFFFF : days >> 16);
    const quint16 units[3] = {unit, static_cast<quint16>(unit ^ dateMask),
                              static_cast<quint16>(unit > 255 ? unit ^ magic : unit)};
    QString* texts[3] = {&plain, &byDate, &byWord};
    for (int k = 0; k < 3; ++k) {
      if (units[k] == 0) ended[k] = true;
      if (!ended[k]) *texts[k] += QChar(units[k]);
    }
  }
  candidates << plain << byDate << byWord;
  return true;
}

std::unique_ptr<TDbConnection> OpenAccessSource(const QString& fileName, const QString& password,
                                                QString& error) {
  error.clear();
  if (!QFileInfo(fileName).isFile()) {
    error = QStringLiteral("The database file \"%1\" does not exist.").arg(fileName);
    return nullptr;
  }
  QStringList stored;
  if (!ReadAccessPassword(fileName, stored, error)) return nullptr;
  // A database without a password opens with any; else the given one must match exactly.
  if (!stored.contains(QString()) && !stored.contains(password)) {
    error = QStringLiteral("Not a valid password.");
    return nullptr;
  }
  MdbHandle* mdb = mdb_open(fileName.toLocal8Bit().constData(), MDB_NOFLAGS);
  if (!mdb) {
    error = QStringLiteral("The file \"%1\" is no Access database.").arg(fileName);
    return nullptr;
  }
  if (!mdb_read_catalog(mdb, MDB_ANY)) {
    mdb_close(mdb);
    error =
        QStringLiteral("The catalogue of the Access database \"%1\" cannot be read.").arg(fileName);
    return nullptr;
  }
  SetFormats(mdb);
  return std::make_unique<TAccessSourceConnection>(mdb, fileName);
}

}  // namespace kp
