/*
 * Shows a mark's picture and hint, hides itself when there is no mark, and opens the hint as a
 * message on a click.
 */
#include "gui/printing/dialog/PrintDialogMarkButton.h"

#include "foundation/UserInteraction.h"

#include <QStyle>

namespace kp {

TPrintDialogMarkButton::TPrintDialogMarkButton(TPrintDialogMarkKind kind, QWidget* parent)
    : QToolButton(parent), kind_(kind) {
  setIcon(Picture(style(), kind_));
  setAutoRaise(true);
  hide();
  // The text is read from the tooltip at the click, so the message is the hint last given to Show.
  connect(this, &QToolButton::clicked, this, [this] {
    ShowQuestion(QString(), toolTip(), QString(), dbYes, 0, 0,
                 kind_ == TPrintDialogMarkKind::Error ? dtError : dtWarn);
  });
}

void TPrintDialogMarkButton::Show(const TPrintDialogMark& mark) {
  // A mark of kind None leaves kind and picture alone; they matter again only with the next shown
  // mark.
  if (mark.Shown() && mark.kind != kind_) {
    kind_ = mark.kind;
    setIcon(Picture(style(), kind_));
  }
  setToolTip(mark.hint);
  setVisible(mark.Shown());
}

QIcon TPrintDialogMarkButton::Picture(const QStyle* style, TPrintDialogMarkKind kind) {
  switch (kind) {
    case TPrintDialogMarkKind::Error:
      return style->standardIcon(QStyle::SP_MessageBoxCritical);
    case TPrintDialogMarkKind::Warning:
      return style->standardIcon(QStyle::SP_MessageBoxWarning);
    case TPrintDialogMarkKind::None:
      break;
  }
  return {};
}

}  // namespace kp
