/*
 * Gives Pascal scripts database access by binding native objects to script classes. Open runs the
 * query and copies its whole result into memory, after which First and Next only move a row index
 * and the fields read from that copy. A data set and the field objects taken from it share the
 * rows through a shared pointer, and Open, Close and Free swap in a new row set instead of
 * changing the old one. Errors reach the script as exceptions. TStringList has to be registered
 * with the engine beforehand, since TQuery keeps its SQL text in one.
 */
#include "pascalengine/PascalDatabase.h"

#include "foundation/Exceptions.h"
#include "pascalengine/PascalVariants.h"
#include "platform/pascal/PascalStringList.h"
#include "printdata/AllImportSettingsTypesMain.h"
#include "printdata/DatabaseConnection.h"
#include "printdata/ImportDataSource.h"

#include <QVariant>

#include <memory>
#include <vector>

namespace kp {

namespace {

// A query's rows read at Open, walked by First and Next.
struct TDataSetRows {
  std::vector<QString> names;
  // Each row holds one value per entry of names, in the same order, so a column index valid for
  // names is valid for every row.
  std::vector<std::vector<QVariant>> rows;
  // Runs from 0 to rows.size(); the upper end means past the last row, so with 3 rows the value 3
  // is the end.
  int current = 0;
  bool active = false;
  // Ignores case; of several columns with the same name the first one is found, and -1 means none.
  int FieldIndex(const QString& name) const {
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i].compare(name, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
  }
};

class TDataSetObject : public TPascalObject {
 public:
  TDataSetObject(const TPascalClass* cls, std::shared_ptr<TPascalObject> sql)
      : TPascalObject(cls), sql(std::move(sql)), data(std::make_shared<TDataSetRows>()) {}

  QString databaseType = QStringLiteral("SQLite");
  QString databaseName;
  QString userName;
  QString password;
  std::shared_ptr<TPascalObject> sql;
  std::shared_ptr<TDataSetRows> data;

 protected:
  // Puts an empty row set in place instead of a null pointer, so data can always be dereferenced.
  // Field objects the script still holds keep the former rows alive.
  void Free() override {
    data = std::make_shared<TDataSetRows>();
    sql.reset();
  }
};

// One column of a data set; its values are the current row's.
class TDbFieldObject : public TPascalObject {
 public:
  TDbFieldObject(const TPascalClass* cls, std::shared_ptr<TDataSetRows> data, int column)
      : TPascalObject(cls), data_(std::move(data)), column_(column) {}
  // Needs no range check: the column was looked up or checked against the names of this same row
  // set when the field was made.
  QString Name() const { return data_->names[size_t(column_)]; }
  // Looks up the row at each call, so a field taken once before a loop follows First and Next. An
  // empty result or a position past the last row raises the exception.
  QVariant Value() const {
    if (!data_->active || data_->current < 0 || data_->current >= int(data_->rows.size()))
      throw TException(QStringLiteral("The data set is at its end: field '") + Name() +
                       QStringLiteral("' has no value."));
    return data_->rows[size_t(data_->current)][size_t(column_)];
  }

 private:
  std::shared_ptr<TDataSetRows> data_;
  int column_;
};

// Each data set binding gets its object here, so a call on a freed data set or on an object of
// another kind ends in a script exception.
TDataSetObject& DataSetOf(TPascalCall& call) {
  auto* set = call.SelfAs<TDataSetObject>();
  if (set == nullptr || set->IsFreed()) throw TException(QStringLiteral("Invalid class typecast"));
  return *set;
}

TDbFieldObject& FieldOf(TPascalCall& call) {
  auto* field = call.SelfAs<TDbFieldObject>();
  if (field == nullptr) throw TException(QStringLiteral("Invalid class typecast"));
  return *field;
}

// The reference is good only until the data set's rows are replaced by Open, Close or Free.
TDataSetRows& ActiveRows(TPascalCall& call) {
  TDataSetRows& rows = *DataSetOf(call).data;
  if (!rows.active) throw TException(QStringLiteral("The data set is not open."));
  return rows;
}

// Reads every row of the query into the data set.
void OpenDataSet(TDataSetObject& set) {
  // Everything is read into local objects first. Any exception on the way leaves the data set with
  // the rows and position it had before the call.
  const TAllImportSettingsTypes* kinds = AllImportSettingsTypesMain();
  if (kinds == nullptr) throw TException(QStringLiteral("The data source kinds are not loaded."));
  // Case and surrounding blanks don't matter: ' SQLite ' becomes 'sqlite'.
  const QString type = set.databaseType.trimmed().toLower();
  TImportDataSource source;
  if (type == QLatin1String("sqlite"))
    source.SetImportSettingsType(kinds->edtSQLite);
  else if (type == QLatin1String("odbc"))
    source.SetImportSettingsType(kinds->edtODBC);
  else if (type == QLatin1String("access"))
    source.SetImportSettingsType(kinds->edtAccess);
  else
    throw TException(QStringLiteral("Unknown database type '") + set.databaseType +
                     QStringLiteral("': use 'SQLite', 'ODBC' or 'Access'."));
  source.UserName = set.userName;
  source.Password = set.password;
  // The cast gives null for a missing list as well as for another type; both end as an empty text
  // and are refused below.
  const auto* sqlList = dynamic_cast<const TPascalStringList*>(set.sql.get());
  const QString sql = sqlList ? sqlList->Text().trimmed() : QString();
  if (sql.isEmpty()) throw TException(QStringLiteral("The query has no SQL text."));
  QString error;
  std::unique_ptr<TDbConnection> connection = GetConnection(source, set.databaseName, error);
  if (!connection)
    throw TException(error.isEmpty() ? QStringLiteral("The database cannot be opened.") : error);
  // Declared after the connection, so the query is destroyed first, while its connection still
  // exists.
  std::unique_ptr<TDbQuery> query = connection->OpenQuery(sql, error);
  if (!query) throw TException(error);
  auto rows = std::make_shared<TDataSetRows>();
  for (;;) {
    bool hasRow = false;
    // An error in the middle of the result discards the rows read so far; a script never sees part
    // of a result.
    error = query->Next(hasRow);
    if (!error.isEmpty()) throw TException(error);
    // Some databases name the columns with the first row.
    if (rows->names.empty())
      for (const TDbColumn& column : query->Columns()) rows->names.push_back(column.name);
    // Leaves the loop only after the column names were asked for, so a query without rows can
    // still report its fields.
    if (!hasRow) break;
    std::vector<QVariant> row;
    row.reserve(rows->names.size());
    // Goes by the number of names, which keeps each row as wide as the column list.
    for (int i = 0; i < int(rows->names.size()); ++i) row.push_back(query->Value(i));
    rows->rows.push_back(std::move(row));
  }
  rows->active = true;
  // The fields a script took before keep the rows they were taken from.
  set.data = std::move(rows);
}

// Collects the outcome of the many registrations and keeps only the first error, prefixed with the
// declaration it belongs to. Later ones don't replace it, and registration goes on after a
// failure.
class TDbRegistrar {
 public:
  void Check(const QString& what, const QString& error) {
    if (!error.isEmpty() && error_.isEmpty()) error_ = what + QStringLiteral(": ") + error;
  }
  QString Error() const { return error_; }

 private:
  QString error_;
};

}  // namespace

QString RegisterPascalDatabase(TPascalEngine& engine) {
  TDbRegistrar r;
  QString error;
  TPascalClass* field = engine.AddClass(QStringLiteral("TField"), QString(), &error);
  r.Check(QStringLiteral("TField"), error);
  TPascalClass* dataSet = engine.AddClass(QStringLiteral("TDataSet"), QString(), &error);
  r.Check(QStringLiteral("TDataSet"), error);
  // Derives from TDataSet, so the methods and properties registered on dataSet below serve queries
  // too. Only TQuery receives a constructor and the connection settings here.
  TPascalClass* query =
      engine.AddClass(QStringLiteral("TQuery"), QStringLiteral("TDataSet"), &error);
  r.Check(QStringLiteral("TQuery"), error);
  const TPascalClass* stringList = engine.FindClass(QStringLiteral("TStringList"));
  if (!field || !dataSet || !query || !stringList) return r.Error();

  // Wraps a reader that takes the field object into a native property function, so the check in
  // FieldOf comes before every read. No writer is passed for any field property.
  const auto fieldProperty = [&](const char* declaration, auto read) {
    r.Check(QString::fromLatin1(declaration),
            field->AddProperty(QString::fromLatin1(declaration),
                               [read](TPascalCall& c) { return read(FieldOf(c)); }));
  };
  fieldProperty("property FieldName: string",
                [](TDbFieldObject& f) { return TPascalValue(f.Name()); });
  fieldProperty("property Value: Variant",
                [](TDbFieldObject& f) { return VariantToPascal(f.Value()); });
  fieldProperty("property IsNull: Boolean",
                [](TDbFieldObject& f) { return TPascalValue(f.Value().isNull()); });
  // A database null reads as an empty string; a script tells the two apart with IsNull.
  fieldProperty("property AsString: string", [](TDbFieldObject& f) {
    const QVariant value = f.Value();
    return TPascalValue(value.isNull() ? QString() : value.toString());
  });
  fieldProperty("property AsInteger: Integer", [](TDbFieldObject& f) {
    const QVariant value = f.Value();
    // A null counts as converted and gives 0. Otherwise toLongLong sets ok: the text '42' gives
    // 42, while 'abc' clears ok and raises EConvertError.
    bool ok = value.isNull();
    const qint64 number = ok ? 0 : value.toLongLong(&ok);
    if (!ok)
      throw EConvertError(
          QStringLiteral("'%1' is not a valid integer value").arg(value.toString()));
    return TPascalValue(number);
  });
  fieldProperty("property AsFloat: Double", [](TDbFieldObject& f) {
    const QVariant value = f.Value();
    // Same rule as AsInteger: null gives 0.0, and a value that can't be converted raises
    // EConvertError.
    bool ok = value.isNull();
    const double number = ok ? 0.0 : value.toDouble(&ok);
    if (!ok)
      throw EConvertError(
          QStringLiteral("'%1' is not a valid floating point value").arg(value.toString()));
    return TPascalValue(number);
  });
  // Follows QVariant's own conversion and never raises a conversion error: null, 0 and the texts
  // '', '0' and 'false' give False, other texts True.
  fieldProperty("property AsBoolean: Boolean",
                [](TDbFieldObject& f) { return TPascalValue(f.Value().toBool()); });

  const auto method = [&](TPascalClass* cls, const char* declaration, TPascalNativeFunction fn) {
    r.Check(QString::fromLatin1(declaration),
            cls->AddMethod(QString::fromLatin1(declaration), std::move(fn)));
  };
  method(dataSet, "procedure Open;", [](TPascalCall& c) {
    OpenDataSet(DataSetOf(c));
    return TPascalValue();
  });
  method(dataSet, "procedure Close;", [](TPascalCall& c) {
    // A new row set instead of clearing the old one: fields taken earlier still read their former
    // rows, while the data set itself now has no columns, no rows and Active False.
    DataSetOf(c).data = std::make_shared<TDataSetRows>();
    return TPascalValue();
  });
  method(dataSet, "procedure First;", [](TPascalCall& c) {
    ActiveRows(c).current = 0;
    return TPascalValue();
  });
  method(dataSet, "procedure Next;", [](TPascalCall& c) {
    TDataSetRows& rows = ActiveRows(c);
    // Stops one past the last row. With 2 rows the index goes 0, 1, 2, and further calls leave it
    // at 2, where Eof is True.
    if (rows.current < int(rows.rows.size())) ++rows.current;
    return TPascalValue();
  });
  method(
      dataSet, "function FieldByName(const FieldName: string): TField;", [field](TPascalCall& c) {
        TDataSetObject& set = DataSetOf(c);
        // ActiveRows refuses a closed data set first, so the script is told that it isn't open
        // rather than that the field is missing.
        const int column = ActiveRows(c).FieldIndex(c.StringArg(0));
        if (column < 0)
          throw TException(QStringLiteral("Field '") + c.StringArg(0) +
                           QStringLiteral("' not found"));
        return TPascalValue::FromObject(std::make_shared<TDbFieldObject>(field, set.data, column));
      });
  method(dataSet, "function FindField(const FieldName: string): TField;", [field](TPascalCall& c) {
    TDataSetObject& set = DataSetOf(c);
    // Doesn't ask for an open data set: a closed one has no names, so the search fails and the
    // script gets nil instead of an exception.
    const int column = set.data->FieldIndex(c.StringArg(0));
    if (column < 0) return TPascalValue::NilObject();
    return TPascalValue::FromObject(std::make_shared<TDbFieldObject>(field, set.data, column));
  });
  const auto setProperty = [&](const char* declaration, TPascalNativeFunction read) {
    r.Check(QString::fromLatin1(declaration),
            dataSet->AddProperty(QString::fromLatin1(declaration), std::move(read)));
  };
  setProperty("property Active: Boolean",
              [](TPascalCall& c) { return TPascalValue(DataSetOf(c).data->active); });
  // Also True for a closed data set and for an empty result, so a loop of the form 'while not Eof
  // do' is then skipped.
  setProperty("property Eof: Boolean", [](TPascalCall& c) {
    const TDataSetRows& rows = *DataSetOf(c).data;
    return TPascalValue(!rows.active || rows.current >= int(rows.rows.size()));
  });
  setProperty("property RecordCount: Integer",
              [](TPascalCall& c) { return TPascalValue(qint64(ActiveRows(c).rows.size())); });
  // Unlike RecordCount, which raises an exception on a closed data set, this gives 0 there.
  setProperty("property FieldCount: Integer",
              [](TPascalCall& c) { return TPascalValue(qint64(DataSetOf(c).data->names.size())); });
  setProperty("property Fields[Index: Integer]: TField", [field](TPascalCall& c) {
    TDataSetObject& set = DataSetOf(c);
    // Checked as a 64-bit number before it is narrowed to int, so a huge index can't wrap round
    // into the valid range.
    const qint64 index = c.IntArg(0);
    if (index < 0 || index >= qint64(set.data->names.size()))
      throw TException(QStringLiteral("List index out of bounds (%1)").arg(index));
    return TPascalValue::FromObject(std::make_shared<TDbFieldObject>(field, set.data, int(index)));
  });

  r.Check(QStringLiteral("TQuery.Create"),
          query->AddConstructor(
              QStringLiteral("constructor Create(AOwner: TObject);"), [stringList](TPascalCall& c) {
                // Every query gets a string list of its own for the SQL text. The AOwner argument
                // isn't read, so passing an owner has no effect on the object made here.
                return TPascalValue::FromObject(std::make_shared<TDataSetObject>(
                    c.ConstructedClass(), std::make_shared<TPascalStringList>(stringList)));
              }));
  // The pointer to member lets one reader and writer pair serve all four settings. Writing only
  // stores the text; OpenDataSet reads it, so a change made while the data set is open counts from
  // the next Open.
  const auto textProperty = [&](const char* declaration, QString TDataSetObject::*member) {
    r.Check(QString::fromLatin1(declaration),
            query->AddProperty(
                QString::fromLatin1(declaration),
                [member](TPascalCall& c) { return TPascalValue(DataSetOf(c).*member); },
                [member](TPascalCall& c) {
                  DataSetOf(c).*member = c.StringArg(0);
                  return TPascalValue();
                }));
  };
  textProperty("property DatabaseType: string", &TDataSetObject::databaseType);
  textProperty("property DatabaseName: string", &TDataSetObject::databaseName);
  textProperty("property UserName: string", &TDataSetObject::userName);
  textProperty("property Password: string", &TDataSetObject::password);
  r.Check(QStringLiteral("TQuery.SQL"),
          query->AddProperty(QStringLiteral("property SQL: TStrings"), [](TPascalCall& c) {
            // Hands out the query's own list, so lines the script adds to it are what the next
            // Open runs. No writer is registered; the text is changed through the list.
            return TPascalValue::FromObject(DataSetOf(c).sql);
          }));
  return r.Error();
}

}  // namespace kp
