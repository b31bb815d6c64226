// The period filter of the two log windows: "Period:" with its list and, for "Custom period",
// the panel of begin and end date and time; the bounds as the filters compare them.
#pragma once

#include <QWidget>

#include <functional>

class QComboBox;
class QDateEdit;
class QTimeEdit;
class QWidget;

namespace kp {

class TLogPeriodFilter : public QWidget {
 public:
  // listName: the object name of the period list.
  explicit TLogPeriodFilter(const QString& listName, QWidget* parent = nullptr);

  // The pickers from now back by the chosen entry; nothing for "Custom period".
  void Compute();
  // ISO 8601 with the local time-zone offset.
  QString BeginText() const;
  QString EndText() const;
  QComboBox* PeriodList() const { return cbPeriod_; }

  // A picker changed, or another entry changed the bounds (not while the pickers are filled).
  std::function<void()> OnChange;

 private:
  void Changed();

  QComboBox* cbPeriod_ = nullptr;
  QWidget* pnlCustomPeriod_ = nullptr;
  QDateEdit* dtBegin_ = nullptr;
  QTimeEdit* tmBegin_ = nullptr;
  QDateEdit* dtEnd_ = nullptr;
  QTimeEdit* tmEnd_ = nullptr;
  int filling_ = 0;
};

}  // namespace kp
