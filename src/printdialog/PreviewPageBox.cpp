/*
 * Paints a stored picture and asks its owner for a new one when the sizes differ.
 */
#include "printdialog/PreviewPageBox.h"

#include <QPainter>

#include <utility>

namespace kp {

TPreviewPageBox::TPreviewPageBox(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPreviewPageBox::SetPicture(QImage picture) {
  fPicture = std::move(picture);
  update();
}

void TPreviewPageBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (fPicture.isNull())
    painter.fillRect(rect(), Qt::white);
  else
    painter.drawImage(0, 0, fPicture);
  // A null picture is 0 x 0, so it too triggers the callback.
  if (OnPaint && fPicture.size() != size()) OnPaint();
}

}  // namespace kp
