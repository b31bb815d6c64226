/*
 * Serves the cells of a print-data grid from its records and writes edits back into them. Rows are
 * resolved by RecordOfRow and columns by FieldOfColumn; both give null outside their range, so
 * data and setData test the pointers rather than the index. Typed text passes through ConvertText
 * before it is stored, and DisplayText forms the shown text unless the CellText hook supplies it.
 * The row count is cached, so RecordsChanged has to follow a change in the number of records
 * before views learn of it.
 */
#include "gui/datawindows/PrintDataModel.h"

#include "model/data/DataRec.h"

#include <QDateTime>
#include <QLocale>

namespace kp {

void TPrintDataModel::SetTable(TDataRecords* records, std::vector<TFieldProps*> fields) {
  beginResetModel();
  fRecords = records;
  fFields = std::move(fields);
  // Both per-column lists have one slot more than the fields, for the record number in column 0.
  // They start afresh here, so read-only marks and header hints have to be set after SetTable;
  // earlier ones are lost.
  fReadOnly.assign(fFields.size() + 1, false);
  fReadOnly[0] = true;
  fHeaderHints.assign(fFields.size() + 1, QString());
  fRowCount = fRecords ? fRecords->Count() : 0;
  endResetModel();
}

void TPrintDataModel::RecordsChanged() {
  // Rows are added or removed at the end, so that the view keeps its focus and selection on
  // the rows that stay; the values of those may have changed as well.
  const int count = fRecords ? fRecords->Count() : 0;
  // fRowCount still holds the count the views know and changes only between the begin and end
  // calls, as Qt requires. Growing from 5 records to 8 announces rows 5 to 7; shrinking from 8 to
  // 5 removes that same range.
  if (count > fRowCount) {
    beginInsertRows(QModelIndex(), fRowCount, count - 1);
    fRowCount = count;
    endInsertRows();
  } else if (count < fRowCount) {
    beginRemoveRows(QModelIndex(), count, fRowCount - 1);
    fRowCount = count;
    endRemoveRows();
  }
  if (fRowCount > 0) Q_EMIT dataChanged(index(0, 0), index(fRowCount - 1, columnCount() - 1));
}

void TPrintDataModel::SetColumnReadOnly(int column, bool readOnly) {
  // Column 0 is refused, so the record number stays read-only whatever the caller asks.
  if (column > 0 && column < static_cast<int>(fReadOnly.size())) fReadOnly[column] = readOnly;
}

bool TPrintDataModel::IsColumnReadOnly(int column) const {
  // A column out of range counts as read-only, including the -1 of an invalid index. The range
  // tests come first because they guard the lookup.
  return column < 0 || column >= static_cast<int>(fReadOnly.size()) || fReadOnly[column];
}

TFieldProps* TPrintDataModel::FieldOfColumn(int column) const {
  if (column < 1 || column > static_cast<int>(fFields.size())) return nullptr;
  return fFields[column - 1];
}

TDataRec* TPrintDataModel::RecordOfRow(int row) const {
  // Both counts are tested because the records can shrink before RecordsChanged lowers fRowCount;
  // such a row then has no record instead of reading past the end.
  if (!fRecords || row < 0 || row >= fRowCount || row >= fRecords->Count()) return nullptr;
  return fRecords->Items[row].get();
}

bool TPrintDataModel::IsCheckBoxColumn(int column) const {
  const TFieldProps* field = FieldOfColumn(column);
  return field && field->FieldDataType() == ptBoolean;
}

int TPrintDataModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : fRowCount;
}

int TPrintDataModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(fFields.size()) + 1;
}

QString TPrintDataModel::DisplayText(const QVariant& value, TFieldDataType type) {
  if (!value.isValid() || value.isNull()) return QString();
  switch (type) {
    case ptBoolean:
      return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case ptDate: {
      const QDateTime time = value.toDateTime();
      if (!time.isValid()) return value.toString();
      // A time of exactly midnight is taken as no time, so only the date is shown; one second
      // later the full form appears.
      return time.time() == QTime(0, 0) ? time.date().toString(Qt::ISODate)
                                        : time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case ptFloat:
      // Fifteen significant digits hide binary rounding: the sum of 0.1 and 0.2 shows as 0.3.
      if (value.canConvert<double>()) return QString::number(value.toDouble(), 'g', 15);
      return value.toString();
    case ptBLOB:
      return QStringLiteral("(BLOB)");
    default:
      return value.toString();
  }
}

// Two results have to be kept apart. An invalid QVariant refuses the text, as for "12a" in an
// integer field, while an emptied number or date gives a valid QVariant with an empty string,
// which setData goes on to store.
QVariant TPrintDataModel::ConvertText(const QString& text, TFieldDataType type) {
  const QString trimmed = text.trimmed();
  bool ok = false;
  switch (type) {
    case ptInteger: {
      if (trimmed.isEmpty()) return QVariant(QString());
      const qint64 number = trimmed.toLongLong(&ok);
      return ok ? QVariant(number) : QVariant();
    }
    case ptFloat: {
      if (trimmed.isEmpty()) return QVariant(QString());
      double number = trimmed.toDouble(&ok);
      // The form with a decimal point is tried first, so 1.5 reads the same in every locale. 1,5
      // fails there and is read by the local rules, as 1.5 where the comma is the decimal sign.
      if (!ok) number = QLocale().toDouble(trimmed, &ok);
      return ok ? QVariant(number) : QVariant();
    }
    case ptBoolean: {
      const QString lower = trimmed.toLower();
      if (lower == u"1" || lower == u"true") return true;
      if (lower == u"0" || lower == u"false" || lower.isEmpty()) return false;
      return QVariant();
    }
    case ptDate: {
      if (trimmed.isEmpty()) return QVariant(QString());
      QDateTime time = QDateTime::fromString(trimmed, Qt::ISODate);
      if (!time.isValid()) time = QDateTime(QDate::fromString(trimmed, Qt::ISODate), QTime(0, 0));
      return time.isValid() ? QVariant(time) : QVariant();
    }
    default:
      return text;
  }
}

QVariant TPrintDataModel::data(const QModelIndex& index, int role) const {
  const TDataRec* record = RecordOfRow(index.row());
  if (!record) return QVariant();
  const int column = index.column();
  if (column == 0) {
    if (role == Qt::DisplayRole || role == SortRole) return index.row() + 1;
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    return QVariant();
  }
  const TFieldProps* field = FieldOfColumn(column);
  if (!field) return QVariant();
  const TFieldDataType type = field->FieldDataType();
  switch (role) {
    case Qt::DisplayRole:
      // The box alone shows a Boolean, through CheckStateRole. This test precedes CellText, so the
      // hook cannot put text beside it.
      if (type == ptBoolean) return QVariant();
      if (CellText) return CellText(*record, *field);
      return DisplayText(record->GetValue(field), type);
    case Qt::EditRole:
    case SortRole:
      // The stored value is returned without DisplayText or CellText, so sorting and editing do
      // not depend on how a window words its cells.
      return record->GetValue(field);
    case Qt::CheckStateRole:
      if (type != ptBoolean) return QVariant();
      return record->GetValue(field).toBool() ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole:
      return int((type == ptFloat || type == ptInteger ? Qt::AlignRight : Qt::AlignLeft) |
                 Qt::AlignVCenter);
    case FieldTypeRole:
      return int(type);
    case ErrorRole:
    case Qt::ToolTipRole: {
      const QVariant error = record->GetError(field);
      return error.isValid() && !error.toString().isEmpty() ? QVariant(error.toString())
                                                            : QVariant();
    }
    default:
      return QVariant();
  }
}

bool TPrintDataModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  TDataRec* record = RecordOfRow(index.row());
  TFieldProps* field = FieldOfColumn(index.column());
  if (!record || !field || IsColumnReadOnly(index.column())) return false;
  QVariant typed = value;
  if (role == Qt::CheckStateRole) {
    // Only Qt::Checked stores true; a partially checked state stores false.
    typed = value.toInt() == Qt::Checked;
  } else if (role != Qt::EditRole) {
    return false;
  } else if (value.typeId() == QMetaType::QString) {
    // Only strings are converted. A value that arrives in another type is passed on as it is.
    typed = ConvertText(value.toString(), field->FieldDataType());
    if (!typed.isValid()) return false;
  }
  if (StoreValue) {
    // A refusal by the hook leaves the row state alone and sends no signal.
    if (!StoreValue(*record, *field, typed)) return false;
  } else {
    record->SetValue(field, typed);
  }
  // Only an unchanged record becomes updated; a record in another state keeps it.
  if (record->RowState == rsNotChanged) record->RowState = rsUpdated;
  Q_EMIT dataChanged(index, index);
  return true;
}

QVariant TPrintDataModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) {
    return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
  }
  // Hints are answered before the caption test below, so a column with an empty caption can still
  // have one.
  if (role == Qt::ToolTipRole) {
    return section >= 0 && section < static_cast<int>(fHeaderHints.size())
               ? QVariant(fHeaderHints[section])
               : QVariant();
  }
  if (role != Qt::DisplayRole) return QVariant();
  const TFieldProps* field = FieldOfColumn(section);
  if (!field || field->FieldName == u"IsSelectedForPrint") return QString();
  return field->GetCaptionOrTemplateVarName();
}

bool TPrintDataModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                                    int role) {
  if (orientation != Qt::Horizontal || role != Qt::ToolTipRole || section < 0 ||
      section >= static_cast<int>(fHeaderHints.size())) {
    return false;
  }
  fHeaderHints[section] = value.toString();
  Q_EMIT headerDataChanged(orientation, section, section);
  return true;
}

Qt::ItemFlags TPrintDataModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (!IsColumnReadOnly(index.column())) {
    // A check-box column is checkable but not editable, so a click toggles it and no text editor
    // opens over the box.
    result |= IsCheckBoxColumn(index.column()) ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
  }
  return result;
}

}  // namespace kp
