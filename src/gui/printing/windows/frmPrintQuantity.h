// The print quantity window: one quantity per label design (grouped or alternating printing),
// giving a print quantity text, or a pattern of (print quantity, record count) pairs that the
// caller spreads over the selected records.
#pragma once

#include <QDialog>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QCheckBox;
class QTabWidget;
class QTableWidget;

namespace kp {

class TVisualLabel;

// Pairs in grid order: the print quantity text as typed and the number of consecutive records
// that receive it.
using TPrintQuantityPattern = std::vector<std::pair<QString, qint32>>;

class TfrmPrintQuantity : public QDialog {
 public:
  // Without a label nothing is shown and mrNone comes back. After Cancel or Escape: mrCancel,
  // an empty result and no pattern. After OK on "Regular": the print quantity text (empty for
  // a label without label designs) and no pattern. After OK on "By pattern": an empty result
  // and the pattern (possibly empty).
  static int Execute(const TVisualLabel* label, const QString& printQuantity, QString& result,
                     std::optional<TPrintQuantityPattern>& pattern);

  TfrmPrintQuantity(const TVisualLabel& label, const QString& printQuantity,
                    QWidget* parent = nullptr);
  ~TfrmPrintQuantity() override;

  // The pages, in this order.
  enum TPage { pgRegular = 0, pgPattern = 1 };
  void SetPage(TPage page);

  // Ends the edits under way, reads the active page and accepts; a Regular quantity that is no
  // whole number is reported (ErrorText) and keeps the window open.
  void btnOKClick();
  void btnCancelClick();

  QString Result;
  std::optional<TPrintQuantityPattern> Pattern;
  QString ErrorText;

  TVisualLabel& VisualLabel() const { return *visualLabel_; }
  QTableWidget* RegularGrid() const { return gridRegular_; }
  QTableWidget* PatternGrid() const { return gridPattern_; }
  QCheckBox* AlternatingBox() const { return chbAlternating_; }
  QTabWidget* Pages() const { return pages_; }

  static const QString& RegularHelpText();
  static const QString& PatternHelpText();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class TClickOutsideFilter;
  void FillRegularGrid();
  void AppendPatternRow();
  // Reads the Regular page; false with ErrorText set for a cell that holds no whole number.
  bool ReadRegular();
  void ReadPattern();
  void EndEdits();

  std::unique_ptr<TVisualLabel> visualLabel_;
  QString printQuantity_;
  QTabWidget* pages_ = nullptr;
  QTableWidget* gridRegular_ = nullptr;
  QTableWidget* gridPattern_ = nullptr;
  QCheckBox* chbAlternating_ = nullptr;
  std::unique_ptr<TClickOutsideFilter> clickFilter_;
};

}  // namespace kp
