/*
 * Shows the print log of a SQLite database as a table without loading it whole. Fill runs the
 * filter and keeps the matching IDs in filtered_; ids_ holds those on show, in row order, and is
 * what Search narrows and sort rearranges. Cell texts are read by page when a row is asked for and
 * stay in cache_ under their ID until the next Fill or Clear. Each reading method takes the
 * program lock and opens the database anew, so no connection stays open between calls.
 */
#include "gui/printservermanager/PrintLogModel.h"

#include "foundation/Conversions.h"
#include "foundation/ProgramCriticalSection.h"
#include "foundation/SqliteDatabase.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/AllTablesMain.h"
#include "model/settings/FolderMacros.h"

#include <QDateTime>
#include <QFile>

#include <algorithm>

namespace kp {

namespace {

struct TColumnInfo {
  const char* caption;
  int width;
};
// The position is the column number. This order, the one in ColumnNames and the column constants
// have to change together.
constexpr TColumnInfo kColumns[] = {
    {"Date", 180},         {"Label", 200}, {"Print quantity", 100}, {"Printer", 300},
    {"Error", 300},        {"User", 100},  {"System user", 100},    {"Computer", 100},
    {"Job location", 400}, {"ID", 50},
};

// The catalogue names of the ten columns in the window's order; empty without the catalogue.
QStringList ColumnNames() {
  const TAllFieldsMain* f = AllFieldsMain();
  if (!f) return {};
  // A missing field adds an empty name instead of being left out, so the names after it keep their
  // positions.
  QStringList names;
  for (const TFieldProps* field :
       {f->PrintJobs_DateTime, f->PrintJobs_LabelName, f->PrintJobs_PrintQuantity,
        f->PrintJobs_PrinterName, f->PrintJobs_Error, f->PrintJobs_UserName,
        f->PrintJobs_SysUserName, f->PrintJobs_CompName, f->PrintJobs_JobLocation, f->ID})
    names << (field ? field->FieldName : QString());
  return names;
}

QString TableName() {
  const TAllTablesMain* tables = AllTablesMain();
  return tables && tables->PrintJobs ? tables->PrintJobs->TableName : QStringLiteral("PrintJobs");
}

// The shown text of a stored value.
QString ShownText(int column, const QString& value) {
  // Search and sort work on these texts too. Year first and fixed widths make the text order of
  // dates the same as their time order.
  if (column == TPrintLogModel::colDate) {
    if (value.isEmpty()) return {};
    return DateTimeToQDateTime(TextToDateTime(value, false))
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
  }
  // Shows the stored path and, in brackets, the path with its folder macros expanded.
  if (column == TPrintLogModel::colJobLocation)
    return value + QStringLiteral(" (") + ExpandFolderMacros(value) + u')';
  if (column == TPrintLogModel::colID) return QString::number(value.toLongLong());
  return value;
}

// Binds the filter's values to the statement prepared with WhereClause.
QString BindFilter(TSqliteStatement& query, const TPrintLogFilter& filter) {
  QString error = query.Bind(":b", filter.BeginText);
  if (error.isEmpty()) error = query.Bind(":e", filter.EndText);
  // The same test as in WhereClause, which writes :t just for a text that is not blank. The text
  // "abc" is bound as "%abc%" and so matches anywhere in a field.
  if (error.isEmpty() && !filter.Text.trimmed().isEmpty())
    error = query.Bind(":t", u'%' + filter.Text.trimmed() + u'%');
  return error;
}

}  // namespace

TPrintLogModel::TPrintLogModel(QObject* parent) : QAbstractTableModel(parent) {}

QString TPrintLogModel::Caption(int column) {
  return column >= 0 && column < kColumnCount ? QString::fromLatin1(kColumns[column].caption)
                                              : QString();
}

int TPrintLogModel::Width(int column) {
  return column >= 0 && column < kColumnCount ? kColumns[column].width : 100;
}

// Builds the condition from filter_, with placeholders that BindFilter fills. The names are
// indexed without a check, so the caller first makes sure that the catalogue is there, as Fill
// does. With both kinds wanted no condition on errors is added; with neither, the constant 0 lets
// no row through. Errors alone gives "COALESCE(..., '') <> ''", where a NULL error counts as no
// error.
QString TPrintLogModel::WhereClause() const {
  const QStringList names = ColumnNames();
  QStringList conditions;
  if (filter_.Information && !filter_.Errors)
    conditions << QStringLiteral("COALESCE(%1, '') = ''").arg(names[colError]);
  else if (!filter_.Information && filter_.Errors)
    conditions << QStringLiteral("COALESCE(%1, '') <> ''").arg(names[colError]);
  else if (!filter_.Information && !filter_.Errors)
    conditions << QStringLiteral("0");
  // Both bounds are inclusive.
  conditions << QStringLiteral("%1 >= :b AND %1 <= :e").arg(names[colDate]);
  if (!filter_.Text.trimmed().isEmpty()) {
    QStringList any;
    for (int column : {colUser, colSysUser, colComputer, colPrinter, colLabel, colError})
      any << names[column] + QStringLiteral(" LIKE :t");
    // The brackets keep the OR group together, as AND binds more tightly in SQL.
    conditions << u'(' + any.join(QStringLiteral(" OR ")) + u')';
  }
  return QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
}

// Replaces the whole content and returns the error text, empty on success. A missing file or
// catalogue is no error and gives an empty table.
QString TPrintLogModel::Fill(const TPrintLogFilter& filter, const QString& databaseFileName) {
  beginResetModel();
  fileName_ = databaseFileName;
  filter_ = filter;
  filtered_.clear();
  ids_.clear();
  // IDs may mean other rows in another database, so old texts must not survive the change.
  cache_.clear();
  QString error;
  const QStringList names = ColumnNames();
  if (!names.isEmpty() && QFile::exists(fileName_)) {
    // Declared before the database and the statement, and therefore destroyed after them: both are
    // closed while the lock is still held.
    const TProgramLock lock(ProgramCriticalSection());
    TSqliteDatabase db;
    TSqliteStatement query;
    error = db.Open(fileName_);
    if (error.isEmpty())
      error = query.Prepare(db, QStringLiteral("SELECT ") + names[colID] +
                                    QStringLiteral(" FROM ") + TableName() + WhereClause());
    if (error.isEmpty()) error = BindFilter(query, filter_);
    bool row = false;
    // Ends at the first error or when Step finds no further row. The rows read before an error
    // stay in the list.
    while (error.isEmpty() && (error = query.Step(&row)).isEmpty() && row)
      filtered_.push_back(query.ColumnText(0).toLongLong());
  }
  // Drops an earlier search and sort order.
  ids_ = filtered_;
  endResetModel();
  return error;
}

// The file name and the filter are kept; just the rows go.
void TPrintLogModel::Clear() {
  beginResetModel();
  filtered_.clear();
  ids_.clear();
  cache_.clear();
  endResetModel();
}

// Reads the rows of the given IDs in one query and puts their shown texts into cache_. An empty
// list returns at once, so callers may pass a page that is cached already.
QString TPrintLogModel::ReadRows(const std::vector<qint64>& ids) const {
  const QStringList names = ColumnNames();
  if (ids.empty() || names.isEmpty() || !QFile::exists(fileName_)) return {};
  QStringList numbers;
  for (const qint64 id : ids) numbers << QString::number(id);
  const TProgramLock lock(ProgramCriticalSection());
  TSqliteDatabase db;
  TSqliteStatement query;
  // The IDs are numbers this model read from the table itself.
  QString error = db.Open(fileName_);
  if (error.isEmpty())
    error =
        query.Prepare(db, QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) +
                              QStringLiteral(" FROM ") + TableName() + QStringLiteral(" WHERE ") +
                              names[colID] + QStringLiteral(" IN (") + numbers.join(u',') + u')');
  bool row = false;
  while (error.isEmpty() && (error = query.Step(&row)).isEmpty() && row) {
    // The query names the columns in the window's order, so a result column and a model column
    // have the same number.
    QStringList texts;
    for (int column = 0; column < kColumnCount; ++column)
      texts << ShownText(column, query.ColumnText(column));
    cache_.insert(query.ColumnText(colID).toLongLong(), texts);
  }
  // A row that vanished meanwhile shows empty cells rather than being read again and again.
  for (const qint64 id : ids)
    if (!cache_.contains(id)) cache_.insert(id, QStringList());
  return error;
}

// Collects the texts of every filtered row, also of those that a search hides. It goes page by
// page, which limits the length of a single IN list, and asks just for IDs not yet cached. On an
// error "rows" stays empty, as it is filled after the last page.
QString TPrintLogModel::ReadAll(std::vector<std::pair<qint64, QStringList>>& rows) const {
  rows.clear();
  rows.reserve(filtered_.size());
  for (size_t at = 0; at < filtered_.size(); at += kPageSize) {
    std::vector<qint64> missing;
    for (size_t i = at; i < std::min(filtered_.size(), at + kPageSize); ++i)
      if (!cache_.contains(filtered_[i])) missing.push_back(filtered_[i]);
    if (const QString error = ReadRows(missing); !error.isEmpty()) return error;
  }
  for (const qint64 id : filtered_) rows.emplace_back(id, cache_.value(id));
  return {};
}

// Starts from filtered_ and not from the rows on show, so a new search can bring back rows the
// last one hid. It compares the shown texts of all columns without regard to case. A blank text
// restores the full list, in the order of Fill.
QString TPrintLogModel::Search(const QString& text) {
  const QString wanted = text.trimmed();
  std::vector<std::pair<qint64, QStringList>> rows;
  QString error;
  // Read before the reset begins, so the views still see a consistent model while the database is
  // busy.
  if (!wanted.isEmpty()) error = ReadAll(rows);
  beginResetModel();
  if (wanted.isEmpty()) {
    ids_ = filtered_;
  } else {
    ids_.clear();
    for (const auto& [id, texts] : rows)
      if (std::any_of(texts.begin(), texts.end(),
                      [&](const QString& t) { return t.contains(wanted, Qt::CaseInsensitive); }))
        ids_.push_back(id);
  }
  endResetModel();
  return error;
}

void TPrintLogModel::sort(int column, Qt::SortOrder order) {
  if (column < 0 || column >= kColumnCount) return;
  std::vector<std::pair<qint64, QStringList>> rows;
  ReadAll(rows);
  QHash<qint64, QString> keys;
  // Keys are taken once per row, so the comparisons need no database access. They cover ids_,
  // which is a subset of filtered_.
  for (const auto& [id, texts] : rows) keys.insert(id, texts.value(column));
  layoutAboutToBeChanged();
  std::stable_sort(ids_.begin(), ids_.end(), [&](qint64 a, qint64 b) {
    // Compared as numbers: 9 comes before 10, whereas as text "10" would come first.
    if (column == colID || column == colQuantity) {
      const qint64 x = keys.value(a).toLongLong();
      const qint64 y = keys.value(b).toLongLong();
      // Descending swaps the operands instead of negating the result. Equal rows then still
      // compare as "not less", which the sort requires, and they keep their former order.
      return order == Qt::AscendingOrder ? x < y : y < x;
    }
    const int c = QString::compare(keys.value(a), keys.value(b), Qt::CaseInsensitive);
    return order == Qt::AscendingOrder ? c < 0 : c > 0;
  });
  layoutChanged();
}

// Gives -1 for a row outside the table, which RowTexts takes as "no such row".
qint64 TPrintLogModel::IdOfRow(int row) const {
  return row >= 0 && row < int(ids_.size()) ? ids_[size_t(row)] : -1;
}

// Searches in row order, so the answer changes with sort and Search; -1 means that the ID is not
// on show.
int TPrintLogModel::RowOfId(qint64 id) const {
  const auto found = std::find(ids_.begin(), ids_.end(), id);
  return found == ids_.end() ? -1 : int(found - ids_.begin());
}

QStringList TPrintLogModel::RowTexts(int row) const {
  const qint64 id = IdOfRow(row);
  if (id < 0) return {};
  // The integer division finds the start of the page: if a page had 100 rows, row 250 would give
  // 250 / 100 * 100 = 200, and rows 200 to 299 would be read, less those in the cache.
  if (!cache_.contains(id)) {
    // The page around the row, so that scrolling reads one page at a time.
    const size_t first = size_t(row) / kPageSize * kPageSize;
    std::vector<qint64> page;
    for (size_t i = first; i < std::min(ids_.size(), first + kPageSize); ++i)
      if (!cache_.contains(ids_[i])) page.push_back(ids_[i]);
    ReadRows(page);
  }
  return cache_.value(id);
}

// Reads the stored location straight from the table, without the expanded path that the cell
// shows. An empty result with an empty error means that no row, file or catalogue was found.
QString TPrintLogModel::JobLocation(qint64 id, QString& error) const {
  error.clear();
  const QStringList names = ColumnNames();
  if (names.isEmpty() || !QFile::exists(fileName_)) return {};
  const TProgramLock lock(ProgramCriticalSection());
  TSqliteDatabase db;
  TSqliteStatement query;
  error = db.Open(fileName_);
  if (error.isEmpty())
    error = query.Prepare(
        db, QStringLiteral("SELECT ") + names[colJobLocation] + QStringLiteral(" FROM ") +
                TableName() + QStringLiteral(" WHERE ") + names[colID] + QStringLiteral(" = :id"));
  if (error.isEmpty()) error = query.Bind(":id", id);
  bool row = false;
  if (error.isEmpty()) error = query.Step(&row);
  return error.isEmpty() && row ? query.ColumnText(0) : QString();
}

// A flat table: a valid parent is a cell, and cells have no children.
int TPrintLogModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(ids_.size());
}

int TPrintLogModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant TPrintLogModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) return {};
  // value() gives an empty text where the row has no texts, so a vanished row shows blank cells.
  return RowTexts(index.row()).value(index.column());
}

QVariant TPrintLogModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole) return Caption(section);
  return QAbstractTableModel::headerData(section, orientation, role);
}

}  // namespace kp
