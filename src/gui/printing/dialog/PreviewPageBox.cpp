/*
 * Paints the picture it was given and runs the paint hook when that picture does not match the
 * visible part of the box.
 */
#include "gui/printing/dialog/PreviewPageBox.h"

#include <QPainter>

#include <utility>

namespace kp {

TPreviewPageBox::TPreviewPageBox(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPreviewPageBox::SetPicture(QImage picture, QPoint at) {
  fPicture = std::move(picture);
  fPictureAt = at;
  update();
}

QRect TPreviewPageBox::VisiblePart() const {
  if (parentWidget() == nullptr) return rect();
  // A box at x -30 in its parent has its visible part begin at x 30.
  return rect() & QRect(-pos(), parentWidget()->size());
}

void TPreviewPageBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (fPicture.isNull())
    painter.fillRect(rect(), Qt::white);
  else
    painter.drawImage(fPictureAt, fPicture);
  // An empty picture differs from a visible part that has size, so it also runs the hook.
  if (OnPaint && QRect(fPictureAt, fPicture.size()) != VisiblePart()) OnPaint();
}

}  // namespace kp
