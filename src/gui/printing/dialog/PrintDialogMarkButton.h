// A mark beside a field of the print dialog: its picture tells an error from a warning, its hint
// is the problem, and a click shows the hint in the program's message box.
#pragma once

#include "gui/printing/dialog/PrintDialogModel.h"

#include <QIcon>
#include <QToolButton>

class QStyle;

namespace kp {

class TPrintDialogMarkButton : public QToolButton {
 public:
  // Hidden, with the picture of the kind until a mark is shown.
  TPrintDialogMarkButton(TPrintDialogMarkKind kind, QWidget* parent);

  // Shown with the mark's picture unless the mark is none; the hint in any case.
  void Show(const TPrintDialogMark& mark);
  // The picture of a mark of that kind (none for None), as tabs carry it too.
  static QIcon Picture(const QStyle* style, TPrintDialogMarkKind kind);

 private:
  TPrintDialogMarkKind kind_;
};

}  // namespace kp
