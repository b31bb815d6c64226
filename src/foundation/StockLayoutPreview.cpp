/*
 * Paints a scaled picture of a label sheet: background, sheet, a grid of rounded labels and a grey
 * frame on top. The layout is copied and turned for landscape, then fitted into the whole-pixel
 * area, which gives the scales that place each label. Exceptions are logged and go no further, so
 * a partial picture can remain.
 */
#include "foundation/StockLayoutPreview.h"

#include "foundation/Exceptions.h"
#include "foundation/LogSaver.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>

#include <utility>

namespace kp {

namespace {

QColor PreviewColor(TColor color) {
  // Red sits in the lowest byte: 0x0000FF gives pure red, 0xFF0000 pure blue.
  return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                static_cast<int>((color >> 16) & 0xFF));
}

}  // namespace

void DrawStockLayoutPreview(QPaintDevice& canvas, const QSizeF& targetSize, TColor backgroundColor,
                            const TStockLayoutPreviewData& layout, QRectF* sheetRect) {
  try {
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const int areaW = static_cast<int>(targetSize.width());
    const int areaH = static_cast<int>(targetSize.height());
    painter.fillRect(QRect(0, 0, areaW, areaH), PreviewColor(backgroundColor));
    TStockLayoutPreviewData l = layout;
    // Leaves before the divisions below; sheetRect is then not written, so the caller's value
    // stays.
    if (l.PageSize.x() == 0 || l.PageSize.y() == 0) return;
    if (l.Landscape) {
      l.PageSize = l.PageSize.transposed();
      l.Gaps = l.Gaps.transposed();
      std::swap(l.LabelCountX, l.LabelCountY);
      std::swap(l.MarginLeft, l.MarginTop);
      std::swap(l.MarginRight, l.MarginBottom);
    }
    const int neededH = static_cast<int>(areaW * l.PageSize.y() / l.PageSize.x());
    const int neededW = static_cast<int>(areaH * l.PageSize.x() / l.PageSize.y());
    int sheetW = areaW;
    int sheetH = neededH;
    // The full width is used unless the sheet would be too high. A 100 x 200 page in a 200 x 100
    // area needs height 400, so the height rules: the sheet is 50 x 100 with left 75 and top 0.
    if (areaH < neededH) {
      sheetW = neededW;
      sheetH = areaH;
    }
    const int left = (areaW - sheetW) / 2;
    const int top = (areaH - sheetH) / 2;
    if (sheetRect) *sheetRect = QRectF(left, top, sheetW, sheetH);
    // Taken per axis from the truncated pixel sizes, so the scaled page fills the sheet rectangle
    // exactly.
    const double scaleX = sheetW / l.PageSize.x();
    const double scaleY = sheetH / l.PageSize.y();

    const QRect sheet(left, top, sheetW, sheetH);
    painter.setClipRect(sheet);
    const bool oneLabel = l.LabelCountX * l.LabelCountY == 1;
    painter.fillRect(sheet, (!l.AutoPlacement || oneLabel) ? QColor(0xFD, 0xFB, 0xC2) : Qt::white);

    QPen outline(QColor(0x4E, 0x72, 0x9A), 3.0);
    outline.setJoinStyle(Qt::MiterJoin);
    const double w = l.LabelSize.x() * scaleX;
    const double h = l.LabelSize.y() * scaleY;
    double y = top + l.MarginTop * scaleY;
    for (int row = 0; row < l.LabelCountY; ++row) {
      double x = left + l.MarginLeft * scaleX;
      for (int column = 0; column < l.LabelCountX; ++column) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(x, y, w, h), l.LabelRadius.x() * scaleX,
                             l.LabelRadius.y() * scaleY);
        painter.fillPath(shape, Qt::white);
        // The pen stays inside the shape.
        painter.save();
        // A stroke runs half on each side of the path and this clip cuts the outer half, so the
        // doubled width of 6 shows as 3. Intersecting keeps the sheet's clip, and the restore
        // lifts the label's clip before the next label is drawn.
        painter.setClipPath(shape, Qt::IntersectClip);
        QPen inside = outline;
        inside.setWidthF(outline.widthF() * 2);
        painter.strokePath(shape, inside);
        painter.restore();
        x += w + l.Gaps.x() * scaleX;
      }
      y += h + l.Gaps.y() * scaleY;
    }
    painter.setClipping(false);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(QColor(0xC0, 0xC0, 0xC0), 1.0));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel pen draws the right and bottom edges one pixel beyond the size given; with 1
    // taken off, a sheet 50 wide at left 75 has its frame on pixels 75 to 124.
    painter.drawRect(QRectF(left, top, sheetW - 1, sheetH - 1));
  } catch (...) {
    // The preview stays as far as it was drawn.
    AddToLog(QStringLiteral("Stock layout preview: ") + CurrentExceptionMessage(), lmtError);
  }
}

}  // namespace kp
