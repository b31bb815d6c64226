// The rows of the print history (PrintJobs of printlog.db) that the print log window shows:
// the filter picks the rows' IDs, and the ten columns of each row are read on demand in pages,
// so a history of any size opens and scrolls at once. Every read holds the program-wide
// critical section, which the print operation takes to write a row, and lasts only that read.
#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

namespace kp {

struct TPrintLogFilter {
  bool Information = true;  // jobs without an error
  bool Errors = true;       // jobs with an error
  QString BeginText;        // ISO 8601 with the local offset; compared as texts
  QString EndText;
  QString Text;  // a LIKE pattern between two "%": "%" and "_" act as wildcards
};

class TPrintLogModel : public QAbstractTableModel {
 public:
  enum TColumn {
    colDate,
    colLabel,
    colQuantity,
    colPrinter,
    colError,
    colUser,
    colSysUser,
    colComputer,
    colJobLocation,
    colID,
    kColumnCount
  };

  explicit TPrintLogModel(QObject* parent = nullptr);

  // The column captions and widths (pixels at 96 dpi).
  static QString Caption(int column);
  static int Width(int column);

  // Reads the IDs of the rows for the filter in the table's order; a missing database gives no
  // rows and no error. Error text (the rows read so far stay).
  QString Fill(const TPrintLogFilter& filter, const QString& databaseFileName);
  void Clear();
  // Keeps only the rows of which a column holds the text (letter case ignored); empty: all.
  QString Search(const QString& text);

  qint64 IdOfRow(int row) const;
  int RowOfId(qint64 id) const;
  // The saved job file of the row with the ID, from the database; empty when it has vanished.
  QString JobLocation(qint64 id, QString& error) const;
  // The shown texts of a row (read on demand).
  QStringList RowTexts(int row) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  // Sorts the rows by the column's shown text (letter case ignored).
  void sort(int column, Qt::SortOrder order) override;

  static constexpr int kPageSize = 200;

 private:
  // The columns of the given IDs read into the cache. Error text.
  QString ReadRows(const std::vector<qint64>& ids) const;
  // Every row of the filter, read whole (for sorting and searching).
  QString ReadAll(std::vector<std::pair<qint64, QStringList>>& rows) const;
  QString WhereClause() const;

  QString fileName_;
  TPrintLogFilter filter_;
  std::vector<qint64> filtered_;  // the filter's rows
  std::vector<qint64> ids_;       // the rows shown, in their order
  mutable QHash<qint64, QStringList> cache_;
};

}  // namespace kp
