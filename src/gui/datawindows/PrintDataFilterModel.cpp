/*
 * Sorts and filters the rows of a source model for the grid without moving the records. fOrder
 * lists all source rows in sort order, fShown the accepted ones by display row, and fShownIndex
 * leads back from source row to display row. BuildShownRows reads fOrder, so BuildOrder has to run
 * first whenever the records or the sorting change. Both run between the opening and closing
 * signals of a reset or a layout change, so that views meet finished maps. A new filter rebuilds
 * only the shown rows; sorting and added or removed records rebuild the order too.
 */
#include "gui/datawindows/PrintDataFilterModel.h"

#include "gui/datawindows/PrintDataModel.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <numeric>

namespace kp {

void TPrintDataFilterModel::setSourceModel(QAbstractItemModel* model) {
  beginResetModel();
  // Without this the former source would go on triggering rebuilds here.
  if (QAbstractItemModel* old = sourceModel()) disconnect(old, nullptr, this, nullptr);
  QAbstractProxyModel::setSourceModel(model);
  if (model) {
    // The source's reset is passed on in two halves: views are told before the old rows go, and
    // released only after both maps match the new ones.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
      BuildOrder();
      BuildShownRows();
      endResetModel();
    });
    // Rows come and go at the end of the records; the order is made again around them.
    connect(model, &QAbstractItemModel::rowsInserted, this, [this] { Relayout(true); });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { Relayout(true); });
    // Repeats the change in display rows. The order and the filter are not worked out again, so an
    // edited row keeps its place until the next layout or reset.
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
              if (fShown.empty()) return;
              int first = static_cast<int>(fShown.size());
              int last = -1;
              // Neighbouring source rows may be scattered on display, so the span around them is
              // reported: source rows 2 to 4 shown at 7, hidden and 3 give display rows 3 to 7.
              for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
                if (row >= static_cast<int>(fShownIndex.size()) || fShownIndex[row] < 0) continue;
                first = std::min(first, fShownIndex[row]);
                last = std::max(last, fShownIndex[row]);
              }
              if (last >= 0) {
                Q_EMIT dataChanged(index(first, topLeft.column()),
                                   index(last, bottomRight.column()));
              }
            });
    connect(model, &QAbstractItemModel::headerDataChanged, this,
            &QAbstractItemModel::headerDataChanged);
  }
  BuildOrder();
  BuildShownRows();
  endResetModel();
}

namespace {

// A cell or condition text read as a number: a number, else a date in the local short form
// or ISO 8601, as a day count.
bool ReadAsNumber(const QString& text, double& value) {
  if (text.isEmpty()) return false;
  bool ok = false;
  value = text.toDouble(&ok);  // the quick C form first: most cells are plain numbers
  if (ok) return true;
  // Numbers in the user's own notation, such as with a decimal comma, are tried only after the
  // plain form has failed.
  const QLocale locale;
  value = locale.toDouble(text, &ok);
  if (ok) return true;
  // Dates hold a separator that numbers do not.
  if (!text.contains(u'-') && !text.contains(u'/') && !text.contains(u'.')) return false;
  QDateTime date = locale.toDateTime(text, QLocale::ShortFormat);
  // A date without a time counts as midnight, so it reads as a whole day.
  if (!date.isValid()) date = QDateTime(locale.toDate(text, QLocale::ShortFormat), QTime());
  if (!date.isValid()) date = QDateTime::fromString(text, Qt::ISODate);
  if (!date.isValid()) return false;
  // Days are counted from 30 December 1899, with the time of day as the fraction: noon on 1
  // January 1900 reads as 2.5. Dates and plain numbers thus share one scale.
  value = static_cast<double>(QDateTime(QDate(1899, 12, 30), QTime()).msecsTo(date)) / 86400000.0;
  return true;
}

}  // namespace

void TPrintDataFilterModel::SetFilter(TGridFilterItem filter) {
  fFilter = std::move(filter);
  // The quick search looks only into its listed columns, so a text without columns would have no
  // effect.
  if (fFilter.Columns.empty()) fFilter.Text.clear();
  // Each condition's text is read as a number once, not once per row.
  fWantedNumbers.clear();
  for (const TGridFilterCondition& condition : fFilter.Conditions) {
    double number = 0;
    // A leading quote asks for comparison as text, so such a condition is never noted as a number.
    const bool isNumber = !condition.Text.startsWith(u'"') && ReadAsNumber(condition.Text, number);
    fWantedNumbers.emplace_back(isNumber, number);
  }
  // The sort order does not depend on the filter and is kept.
  Relayout(false);
}

// Conditions follow the quick search as lines "\ncolumn,type\ttext"; texts keep no line break.
QString TPrintDataFilterModel::FilterToText() const {
  // No filter gives an empty text, which FilterFromText refuses; whoever restores a state has to
  // treat that case separately.
  if (!HasFilterItems()) return QString();
  QStringList columns;
  for (int column : fFilter.Columns) columns << QString::number(column);
  // Columns 1 and 3 searched for abc give "1,3", a tab and "abc". The first tab ends the numbers,
  // so a tab inside the text survives the way back. The condition types are stored as their
  // numbers, so renumbering the enum would change the meaning of saved texts.
  QString text = columns.join(u',') + u'\t' + QString(fFilter.Text).replace(u'\n', u' ');
  for (const TGridFilterCondition& condition : fFilter.Conditions)
    text += QStringLiteral("\n%1,%2\t").arg(condition.Column).arg(int(condition.Type)) +
            QString(condition.Text).replace(u'\n', u' ');
  return text;
}

bool TPrintDataFilterModel::FilterFromText(const QString& text) {
  const QStringList lines = text.split(u'\n');
  // Filled completely before SetFilter is called, so a text refused at any line leaves the current
  // filter as it was.
  TGridFilterItem filter;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QString& line = lines[i];
    const qsizetype tab = line.indexOf(u'\t');
    // The first line may have no columns, when there are only conditions; a condition line always
    // needs its two numbers.
    if (tab < 0 || (i > 0 && tab == 0)) return false;
    std::vector<int> numbers;
    if (tab > 0) {
      for (const QString& part : line.left(tab).split(u',')) {
        bool ok = false;
        const int number = part.toInt(&ok);
        if (!ok || number < 0) return false;
        numbers.push_back(number);
      }
    }
    if (i == 0) {
      filter.Columns = numbers;
      filter.Text = line.mid(tab + 1);
    } else {
      // Relies on gftNotEmpty being the highest type. Negative numbers were already refused above.
      if (numbers.size() != 2 || numbers[1] > gftNotEmpty) return false;
      filter.Conditions.push_back(
          {numbers[0], static_cast<TGridFilterType>(numbers[1]), line.mid(tab + 1)});
    }
  }
  if (filter.Columns.empty() && filter.Conditions.empty()) return false;
  SetFilter(std::move(filter));
  return true;
}

bool TPrintDataFilterModel::IsSourceRowFiltered(int sourceRow) const {
  // Asks the conditions directly instead of the maps, so the answer follows the record's present
  // content even when the shown rows were built before an edit.
  return HasFilterItems() && !AcceptsRow(sourceRow);
}

// The condition must be an element of fFilter.Conditions itself, not a copy: its address gives the
// position of its prepared number.
bool TPrintDataFilterModel::ConditionHolds(const TGridFilterCondition& condition,
                                           int sourceRow) const {
  const QModelIndex index = sourceModel()->index(sourceRow, condition.Column);
  QString cell = index.data(Qt::DisplayRole).toString();
  // Check box cells without text can be filtered by the words true and false.
  if (cell.isEmpty() && index.data(Qt::CheckStateRole).isValid())
    cell = index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStringLiteral("true")
                                                                 : QStringLiteral("false");
  QString wanted = condition.Text;
  const bool quoted = wanted.size() >= 2 && wanted.startsWith(u'"') && wanted.endsWith(u'"');
  // Quotes force text comparison. Is 9 larger than 10? Unquoted it is not, as both are numbers;
  // against "10" in quotes it is, because the character 9 comes after 1.
  if (quoted) wanted = wanted.mid(1, wanted.size() - 2);
  switch (condition.Type) {
    case gftEmpty:
      return cell.trimmed().isEmpty();
    case gftNotEmpty:
      return !cell.trimmed().isEmpty();
    case gftStartsWith:
    case gftContains: {
      // Stars at either end are dropped, since these two types already leave the rest of the cell
      // open; a star inside the text is taken literally.
      QString part = wanted;
      while (part.startsWith(u'*')) part.remove(0, 1);
      while (part.endsWith(u'*')) part.chop(1);
      return condition.Type == gftStartsWith ? cell.startsWith(part, Qt::CaseInsensitive)
                                             : cell.contains(part, Qt::CaseInsensitive);
    }
    default:
      break;
  }
  int order = 0;
  double a = 0;
  double b = 0;
  const size_t position = static_cast<size_t>(&condition - fFilter.Conditions.data());
  const bool wantedIsNumber =
      position < fWantedNumbers.size() ? fWantedNumbers[position].first : ReadAsNumber(wanted, b);
  if (position < fWantedNumbers.size()) b = fWantedNumbers[position].second;
  // Numbers are compared only if both sides read as one. A cell such as "n/a" against 10 falls
  // through to the text comparison.
  if (!quoted && wantedIsNumber && ReadAsNumber(cell, a)) {
    order = a < b ? -1 : (a > b ? 1 : 0);
  } else if (quoted && wanted.contains(u'*')) {
    // A star works as a wildcard only within quotes, and the pattern has to cover the whole cell:
    // "ab*" in quotes accepts Abc but not cab.
    const QRegularExpression pattern(QRegularExpression::wildcardToRegularExpression(wanted),
                                     QRegularExpression::CaseInsensitiveOption);
    order = pattern.match(cell).hasMatch() ? 0 : cell.compare(wanted, Qt::CaseInsensitive);
    // Brackets are special in patterns, so a cell reading [ab]* equals the wanted text and still
    // misses the pattern. It must not count as equal, hence the 1.
    if (order == 0 && !pattern.match(cell).hasMatch()) order = 1;
  } else {
    order = cell.compare(wanted, Qt::CaseInsensitive);
  }
  switch (condition.Type) {
    case gftEqual:
      return order == 0;
    case gftNotEqual:
      return order != 0;
    case gftLargerThan:
      return order > 0;
    case gftSmallerThan:
      return order < 0;
    case gftLargerOrEqualThan:
      return order >= 0;
    case gftSmallerOrEqualThan:
      return order <= 0;
    default:
      return true;
  }
}

// Every condition has to hold, and then one of the searched columns has to contain the text.
// Without either the row is accepted.
bool TPrintDataFilterModel::AcceptsRow(int sourceRow) const {
  for (const TGridFilterCondition& condition : fFilter.Conditions)
    if (!ConditionHolds(condition, sourceRow)) return false;
  if (fFilter.Columns.empty()) return true;
  const QAbstractItemModel* model = sourceModel();
  for (int column : fFilter.Columns) {
    const QString text = model->index(sourceRow, column).data(Qt::DisplayRole).toString();
    if (text.contains(fFilter.Text, Qt::CaseInsensitive)) return true;
  }
  return false;
}

void TPrintDataFilterModel::BuildOrder() {
  const QAbstractItemModel* model = sourceModel();
  const int rows = model ? model->rowCount() : 0;
  fOrder.resize(rows);
  // Starts from stored order, which remains when no valid column is sorted; a sort column of -1
  // therefore removes the sorting.
  std::iota(fOrder.begin(), fOrder.end(), 0);
  if (!model || fSortColumn < 0 || fSortColumn >= model->columnCount()) return;
  const auto* printData = dynamic_cast<const TPrintDataModel*>(model);
  const TFieldProps* field = printData ? printData->FieldOfColumn(fSortColumn) : nullptr;
  const TFieldDataType type = field ? field->FieldDataType() : ptString;
  // Column 0 is sorted as a number whatever its field says, so that record 10 follows 9 and not 1.
  const bool byNumber = fSortColumn == 0 || type == ptInteger || type == ptFloat ||
                        type == ptBoolean || type == ptDate;
  const bool descending = fSortOrder == Qt::DescendingOrder;
  if (byNumber) {
    // Values that are no number sort first.
    std::vector<double> keys(rows);
    // Each key is read from the model once per row, not at every comparison. Unreadable values get
    // minus infinity, which puts them last when descending.
    for (int row = 0; row < rows; ++row) {
      const QVariant value = model->index(row, fSortColumn).data(TPrintDataModel::SortRole);
      bool ok = false;
      double number = 0;
      if (type == ptDate) {
        const QDateTime time = value.toDateTime();
        ok = time.isValid();
        number = ok ? double(time.toMSecsSinceEpoch()) : 0;
      } else {
        number = value.toDouble(&ok);
      }
      keys[row] = ok ? number : -std::numeric_limits<double>::infinity();
    }
    // Descending swaps the operands instead of reversing the result, so rows with equal keys keep
    // their stored order in both directions.
    std::stable_sort(fOrder.begin(), fOrder.end(), [&keys, descending](int left, int right) {
      return descending ? keys[right] < keys[left] : keys[left] < keys[right];
    });
  } else {
    // Case-folded once; the first eight code units are packed into two numbers beside the
    // row, so that most comparisons touch no string data.
    struct TKey {
      quint64 high, low;
      int row;
    };
    std::vector<QString> texts(rows);
    std::vector<TKey> keys(rows);
    for (int row = 0; row < rows; ++row) {
      texts[row] = model->index(row, fSortColumn).data(Qt::DisplayRole).toString().toCaseFolded();
      const QString& text = texts[row];
      quint64 parts[2] = {0, 0};
      for (qsizetype i = 0; i < 8; ++i) {
        const quint64 unit = i < text.size() ? text[i].unicode() : 0;
        // Four 16-bit units go into each number, the first one highest, so comparing the numbers
        // compares the text from its start. "ab" gives 0x0061006200000000 and 0; missing units are
        // 0, which puts a shorter text before its extensions.
        parts[i / 4] |= unit << (48 - 16 * (i % 4));
      }
      keys[row] = {parts[0], parts[1], row};
    }
    const auto less = [&texts](const TKey& left, const TKey& right) {
      if (left.high != right.high) return left.high < right.high;
      if (left.low != right.low) return left.low < right.low;
      // Equal numbers settle texts of up to eight units; only when one is longer are the strings
      // themselves compared.
      return (texts[left.row].size() > 8 || texts[right.row].size() > 8) &&
             texts[left.row] < texts[right.row];
    };
    std::stable_sort(keys.begin(), keys.end(),
                     [&less, descending](const TKey& left, const TKey& right) {
                       return descending ? less(right, left) : less(left, right);
                     });
    for (int i = 0; i < rows; ++i) fOrder[i] = keys[i].row;
  }
}

void TPrintDataFilterModel::BuildShownRows() {
  // Rows the filter rejects keep -1. With fOrder 2, 0, 1 and source row 0 rejected, fShown becomes
  // 2, 1 and fShownIndex becomes -1, 1, 0.
  fShownIndex.assign(fOrder.size(), -1);
  fShown.clear();
  fShown.reserve(fOrder.size());
  for (int source : fOrder) {
    if (!AcceptsRow(source)) continue;
    fShownIndex[source] = static_cast<int>(fShown.size());
    fShown.push_back(source);
  }
}

// Rebuilds the maps while the selection and the current cell, which views hold as persistent
// indexes, stay with their records.
void TPrintDataFilterModel::Relayout(bool reorder) {
  Q_EMIT layoutAboutToBeChanged();
  const QModelIndexList before = persistentIndexList();
  // The source rows are noted before the maps change, because afterwards the old display rows can
  // no longer be translated. This relies on source row numbers still meaning the same records, as
  // they do when rows come and go at the end.
  std::vector<int> sources;
  sources.reserve(before.size());
  for (const QModelIndex& index : before) {
    const int row = index.row();
    sources.push_back(row >= 0 && row < static_cast<int>(fShown.size()) ? fShown[row] : -1);
  }
  if (reorder) BuildOrder();
  BuildShownRows();
  QModelIndexList after;
  after.reserve(before.size());
  for (qsizetype i = 0; i < before.size(); ++i) {
    const int source = sources[i];
    // A source row can be past the end once records were removed, or hidden by the filter; its
    // index then becomes invalid instead of passing to another record.
    const bool shown =
        source >= 0 && source < static_cast<int>(fShownIndex.size()) && fShownIndex[source] >= 0;
    after.push_back(shown ? index(fShownIndex[source], before[i].column()) : QModelIndex());
  }
  changePersistentIndexList(before, after);
  Q_EMIT layoutChanged();
}

void TPrintDataFilterModel::sort(int column, Qt::SortOrder order) {
  // Kept for later, because resets and changes in the number of records sort again by the same
  // column.
  fSortColumn = column;
  fSortOrder = order;
  Relayout(true);
}

QModelIndex TPrintDataFilterModel::index(int row, int column, const QModelIndex& parent) const {
  if (parent.isValid() || row < 0 || row >= static_cast<int>(fShown.size()) || column < 0 ||
      column >= columnCount()) {
    return QModelIndex();
  }
  return createIndex(row, column);
}

QModelIndex TPrintDataFilterModel::parent(const QModelIndex&) const { return QModelIndex(); }

int TPrintDataFilterModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(fShown.size());
}

int TPrintDataFilterModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() || !sourceModel() ? 0 : sourceModel()->columnCount();
}

QModelIndex TPrintDataFilterModel::mapToSource(const QModelIndex& proxyIndex) const {
  if (!proxyIndex.isValid() || !sourceModel() ||
      proxyIndex.row() >= static_cast<int>(fShown.size())) {
    return QModelIndex();
  }
  // The column is the same on both sides; only rows are translated.
  return sourceModel()->index(fShown[proxyIndex.row()], proxyIndex.column());
}

QModelIndex TPrintDataFilterModel::mapFromSource(const QModelIndex& sourceIndex) const {
  if (!sourceIndex.isValid() || sourceIndex.row() >= static_cast<int>(fShownIndex.size())) {
    return QModelIndex();
  }
  // A record hidden by the filter has no display row and gives an invalid index, which callers
  // must expect.
  const int row = fShownIndex[sourceIndex.row()];
  return row < 0 ? QModelIndex() : index(row, sourceIndex.column());
}

QVariant TPrintDataFilterModel::headerData(int section, Qt::Orientation orientation,
                                           int role) const {
  if (!sourceModel()) return QVariant();
  // Row captions number the display rows from 1, so they do not move with the records; column
  // captions come from the source.
  if (orientation == Qt::Vertical) {
    return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
  }
  return sourceModel()->headerData(section, orientation, role);
}

}  // namespace kp
