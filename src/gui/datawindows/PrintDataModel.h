// The table model of a print-data grid: one row per record, column 0 the record number and
// one column per field. Values are read from the records when the view asks; nothing is copied.
#pragma once

#include "model/data/DataRecords.h"
#include "model/data/FieldProps.h"

#include <QAbstractTableModel>

#include <functional>
#include <vector>

namespace kp {

class TPrintDataModel : public QAbstractTableModel {
 public:
  // Extra roles: the field's data type, the error note of the value, and the value as it is
  // compared for sorting and searching.
  enum { FieldTypeRole = Qt::UserRole + 1, ErrorRole, SortRole };

  explicit TPrintDataModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

  // Neither the records nor the fields are owned; both must outlive the model or be replaced.
  void SetTable(TDataRecords* records, std::vector<TFieldProps*> fields);
  // The records changed in number: the rows follow the records again.
  void RecordsChanged();
  void SetColumnReadOnly(int column, bool readOnly);
  bool IsColumnReadOnly(int column) const;

  TDataRecords* Records() const { return fRecords; }
  const std::vector<TFieldProps*>& Fields() const { return fFields; }
  // The field of a model column; null for column 0 or past the fields.
  TFieldProps* FieldOfColumn(int column) const;
  // The record of a model row; null past the records.
  TDataRec* RecordOfRow(int row) const;
  bool IsCheckBoxColumn(int column) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                     int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // The text of a value as the grid shows it (dates as ISO text, Booleans as 1 or 0).
  static QString DisplayText(const QVariant& value, TFieldDataType type);
  // A typed text converted to the field's type; an invalid result when it does not convert.
  static QVariant ConvertText(const QString& text, TFieldDataType type);

  // A window that shows the values in its own way gives their texts here (check-box columns
  // keep their boxes); none: DisplayText.
  std::function<QString(const TDataRec& record, const TFieldProps& field)> CellText;
  // A window that checks and follows up an edit stores the typed value here (true when
  // stored); none: the value is stored as it is.
  std::function<bool(TDataRec& record, TFieldProps& field, const QVariant& value)> StoreValue;

 private:
  TDataRecords* fRecords = nullptr;
  std::vector<TFieldProps*> fFields;
  std::vector<bool> fReadOnly;  // per model column
  std::vector<QString> fHeaderHints;
  int fRowCount = 0;
};

}  // namespace kp
