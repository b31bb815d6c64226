// Sorting and filtering of a print-data grid. The filter is a quick search (a text that any of
// its columns contains, letter case ignored) and conditions on single columns, all of which hold.
// Rows are mapped through two index lists, so a million records sort and filter without an item per
// row; sorting reads each key once.
#pragma once

#include <QAbstractProxyModel>

#include <utility>
#include <vector>

namespace kp {

enum TGridFilterType {
  gftEqual,
  gftNotEqual,
  gftLargerThan,
  gftSmallerThan,
  gftLargerOrEqualThan,
  gftSmallerOrEqualThan,
  gftStartsWith,
  gftContains,
  gftEmpty,
  gftNotEmpty
};

// One column's condition. Text in double quotes is compared as text; "*" in it stands for any
// characters. Other texts compare as numbers (or dates in the local short form) when both the
// cell and the text read as one, else as text ignoring letter case.
struct TGridFilterCondition {
  int Column = 0;  // model column
  TGridFilterType Type = gftEqual;
  QString Text;
};

struct TGridFilterItem {
  std::vector<int> Columns;  // model columns, any of which may contain Text
  QString Text;
  std::vector<TGridFilterCondition> Conditions = {};  // joined by a logical and
};

class TPrintDataFilterModel : public QAbstractProxyModel {
 public:
  explicit TPrintDataFilterModel(QObject* parent = nullptr) : QAbstractProxyModel(parent) {}

  void setSourceModel(QAbstractItemModel* model) override;

  bool HasFilterItems() const { return !fFilter.Columns.empty() || !fFilter.Conditions.empty(); }
  const TGridFilterItem& Filter() const { return fFilter; }
  // An item without columns and conditions removes the filter.
  void SetFilter(TGridFilterItem filter);
  void ClearFilter() { SetFilter({}); }
  // The filter's stored form, "c1,c2,...\ttext" and a line per condition; empty without a
  // filter.
  QString FilterToText() const;
  // Reads what FilterToText wrote; false (and no change) for a text that is not of that form.
  bool FilterFromText(const QString& text);
  bool IsSourceRowFiltered(int sourceRow) const;

  // The sort order: one column (or none, -1) and its direction. Equal keys keep record order.
  int SortedColumn() const { return fSortColumn; }
  Qt::SortOrder SortOrder() const { return fSortOrder; }
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
  QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  bool AcceptsRow(int sourceRow) const;
  bool ConditionHolds(const TGridFilterCondition& condition, int sourceRow) const;
  // Record order, or the sort order when a column is sorted.
  void BuildOrder();
  // The shown rows from the order and the filter.
  void BuildShownRows();
  // Rebuilds inside a layout change, moving the view's persistent indexes along.
  void Relayout(bool reorder);

  std::vector<int> fOrder;       // every source row in display order
  std::vector<int> fShown;       // display row -> source row
  std::vector<int> fShownIndex;  // source row -> display row, -1 when filtered
  int fSortColumn = -1;
  Qt::SortOrder fSortOrder = Qt::AscendingOrder;
  TGridFilterItem fFilter;
  std::vector<std::pair<bool, double>> fWantedNumbers;  // per condition: its text as a number
};

}  // namespace kp
