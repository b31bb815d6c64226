// The base of the formula editors' modal windows: the placement remembered under the window's
// name and the usage records of its showing and closing.
#pragma once

#include <QDialog>
#include <QString>

namespace kp {

class TFormulaDialog : public QDialog {
 public:
  // placementName: the section of the placement store; usageName: the usage records' prefix.
  TFormulaDialog(const QString& placementName, const QString& usageName, QWidget* parent);

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  QString placementName_;
  QString usageName_;
  bool shown_ = false;
};

// The owner of the editors' windows when the caller names none: the active window.
QWidget* FormulaDialogParent(QWidget* parent);

}  // namespace kp
