// The table options window: which columns of a grid show, their widths and how many columns stay
// frozen at the left.
#pragma once

#include <QDialog>

#include <functional>
#include <vector>

class QLineEdit;
class QSpinBox;
class QTableWidget;
class QToolButton;

namespace kp {

class TFieldProps;
class TGridState;
class TKestrelpadGrid;
class TTableProperties;

class TfrmGridConfig : public QDialog {
 public:
  // Called with the modal result after the window closed.
  using TGridConfigCallbackProc = std::function<void(int modalResult)>;

  // Shows the window for the grid's data columns (the table's fields by position) modally and
  // returns the modal result. "OK" keeps the grid's view state through gridState when given.
  static int Execute(TKestrelpadGrid* grid, const TTableProperties* table, TGridState* gridState,
                     TGridConfigCallbackProc callback, QWidget* owner);

  TfrmGridConfig(TKestrelpadGrid* grid, const TTableProperties* table, TGridState* gridState,
                 QWidget* owner);

  void btnApplyClick();
  void SetAllShown(bool shown);

  TKestrelpadGrid* TargetGrid = nullptr;
  const TTableProperties* TargetTP = nullptr;
  int VisibleFrozenCols = 0;
  TGridConfigCallbackProc CallbackProc;

  QSpinBox* sedFrozenCols = nullptr;
  QToolButton* btnCheckAll = nullptr;
  QToolButton* btnUnCheckAll = nullptr;
  QLineEdit* bedGridSearch = nullptr;
  QTableWidget* gridColumns = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  void Search(const QString& text);

  TGridState* gridState_ = nullptr;
  std::vector<int> targetColumns_;  // per row of gridColumns, the grid column it stands for
};

}  // namespace kp
