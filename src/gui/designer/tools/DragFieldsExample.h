// The hint that shows how data fields are put onto a label: a text, a picture, "OK" and
// "User guide".
#pragma once

#include <QDialog>

class QLabel;
class QTextEdit;

namespace kp {

class TfrmDragFieldsExample : public QDialog {
 public:
  explicit TfrmDragFieldsExample(QWidget* parent = nullptr);

  // Shows the hint modally over the owner (none: the program's dialog parent).
  static void Execute(QWidget* owner = nullptr);

  QTextEdit* Memo = nullptr;
  QLabel* Picture = nullptr;
};

}  // namespace kp
