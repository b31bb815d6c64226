/*
 * Draws the pictures of the tool bar and edit commands with QPainter calls, so no image files are
 * involved. CommandIcon looks a name up in a table of drawing functions, prepares a transparent
 * pixmap with a common pen and fill, and lets the function found paint on it. Because a call gets
 * its own painter, a drawing function may change pen, brush or font without putting them back. The
 * coordinates in the table are pixels of a 40 by 40 square, so they depend on kSide staying 40.
 * QPixmap needs a running GUI application.
 */
#include "gui/designer/commands/KindIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

#include <cmath>
#include <functional>
#include <map>

namespace kp {

namespace {

constexpr int kSide = 40;  // drawn at twice the 20-pixel tool bar size, scaled down by Qt
const QColor kInk(0x17, 0x6D, 0xC4);
const QColor kFill(0xD6, 0xE8, 0xFA);

// Spaces the corners evenly on a circle around the middle of the picture, (20, 20). The y axis
// points down, so -90 degrees is the top and growing angles run clockwise: four corners with
// radius 16 from -90 start at (20, 4) and go on to (36, 20), which gives the diamond.
QPolygonF RegularPolygon(int corners, double radius, double startDegrees) {
  QPolygonF polygon;
  for (int i = 0; i < corners; ++i) {
    const double angle = (startDegrees + 360.0 * i / corners) * M_PI / 180.0;
    polygon << QPointF(kSide / 2.0 + radius * std::cos(angle),
                       kSide / 2.0 + radius * std::sin(angle));
  }
  return polygon;
}

// Ten points 36 degrees apart, even ones on the outer radius 16 and odd ones on the inner radius
// 7, make five tips. The centre lies at y = 21 because the tips reach 16 up but only about 13
// down, so the star spans roughly 5 to 34.
QPolygonF Star() {
  QPolygonF polygon;
  for (int i = 0; i < 10; ++i) {
    const double radius = i % 2 ? 7 : 16;
    const double angle = (-90 + 36.0 * i) * M_PI / 180.0;
    polygon << QPointF(20 + radius * std::cos(angle), 21 + radius * std::sin(angle));
  }
  return polygon;
}

// The text takes its colour from the painter's pen, not its brush. The size is in pixels, which
// keeps the text in proportion to the square whatever the screen's resolution.
void Text(QPainter& p, const QString& text, int pixelSize, bool bold = true) {
  QFont font = p.font();
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  p.setFont(font);
  p.drawText(QRectF(0, 0, kSide, kSide), Qt::AlignCenter, text);
}

// Two overlapping boxes, the front one filled.
void Stack(QPainter& p, bool frontOnTop, int shift) {
  // The names back and front stand for places, upper left and lower right; the order of drawing
  // decides which one covers the other. With shift 0 the boxes share the area from (14, 18) to
  // (26, 22), and the box drawn last, in ink, hides the other there.
  const QRectF back(6, 6 + shift, 20, 16);
  const QRectF front(14, 18 - shift, 20, 16);
  p.setBrush(Qt::white);
  p.drawRect(frontOnTop ? back : front);
  p.setBrush(kInk);
  p.drawRect(frontOnTop ? front : back);
}

using TPainter = std::function<void(QPainter&)>;

const std::map<QString, TPainter>& Painters() {
  // Built on the first call and kept until the program ends. Names are compared with case, and of
  // two entries with the same name the map would keep the first.
  static const std::map<QString, TPainter> painters = {
      {"ObjectsNone",
       [](QPainter& p) {
         p.setBrush(kInk);
         p.drawPolygon(
             QPolygonF({{12, 6}, {12, 32}, {18, 26}, {23, 35}, {27, 33}, {22, 24}, {30, 24}}));
       }},
      {"ObjectsText", [](QPainter& p) { Text(p, QStringLiteral("T"), 32); }},
      {"ObjectsRectangle", [](QPainter& p) { p.drawRect(QRectF(5, 9, 30, 22)); }},
      {"ObjectsLine", [](QPainter& p) { p.drawLine(QPointF(6, 32), QPointF(34, 8)); }},
      {"ObjectsRoundRect", [](QPainter& p) { p.drawRoundedRect(QRectF(5, 9, 30, 22), 7, 7); }},
      {"ObjectsEllipse", [](QPainter& p) { p.drawEllipse(QRectF(5, 8, 30, 24)); }},
      {"ObjectsTriangle", [](QPainter& p) { p.drawPolygon(RegularPolygon(3, 17, -90)); }},
      {"ObjectsRhomboid", [](QPainter& p) { p.drawPolygon(RegularPolygon(4, 16, -90)); }},
      {"ObjectsPentagon", [](QPainter& p) { p.drawPolygon(RegularPolygon(5, 16, -90)); }},
      {"ObjectsHexagon", [](QPainter& p) { p.drawPolygon(RegularPolygon(6, 16, 0)); }},
      {"ObjectsArc",
       [](QPainter& p) {
         p.setBrush(Qt::NoBrush);
         // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock,
         // so this is the upper half of the circle. The pie below starts at the top and sweeps 270
         // degrees, leaving out the upper right quarter.
         p.drawArc(QRectF(6, 8, 28, 28), 0, 180 * 16);
       }},
      {"ObjectsPie", [](QPainter& p) { p.drawPie(QRectF(6, 6, 28, 28), 90 * 16, 270 * 16); }},
      {"ObjectsStar", [](QPainter& p) { p.drawPolygon(Star()); }},
      {"Objects1D",
       [](QPainter& p) {
         // An outline of the common pen, 2.5 wide, would thicken the bars and close the narrow
         // gaps between them.
         p.setPen(Qt::NoPen);
         p.setBrush(kInk);
         const int widths[] = {2, 1, 3, 1, 2, 3, 1, 2, 1, 3, 2};
         double x = 6;
         // Even entries are bars and odd ones gaps, with 0.6 added after each. The first bar
         // covers 6 to 8.6; the gap entry 1 then moves x from 9.2 to 11.1, where the second bar
         // starts.
         for (int i = 0; i < 11; ++i) {
           if (i % 2 == 0) p.drawRect(QRectF(x, 8, widths[i] * 1.3, 24));
           x += widths[i] * 1.3 + 0.6;
         }
       }},
      {"ObjectsQR",
       [](QPainter& p) {
         p.setBrush(Qt::NoBrush);
         // Three corners get a framed square with a solid core; the fourth gets the loose blocks
         // that follow. fillRect draws no outline, so the small blocks keep their exact size.
         for (const QPointF& at : {QPointF(6, 6), QPointF(24, 6), QPointF(6, 24)}) {
           p.drawRect(QRectF(at, QSizeF(10, 10)));
           p.fillRect(QRectF(at + QPointF(3, 3), QSizeF(4, 4)), kInk);
         }
         p.fillRect(QRectF(24, 24, 4, 4), kInk);
         p.fillRect(QRectF(30, 30, 4, 4), kInk);
         p.fillRect(QRectF(30, 24, 4, 2), kInk);
       }},
      {"ObjectsPicture",
       [](QPainter& p) {
         p.setBrush(Qt::white);
         p.drawRect(QRectF(5, 8, 30, 24));
         p.setBrush(kInk);
         p.drawPolygon(QPolygonF({{8, 29}, {17, 17}, {23, 24}, {27, 20}, {32, 29}}));
         p.drawEllipse(QRectF(25, 11, 5, 5));
       }},
      {"ObjectsIcon",
       [](QPainter& p) {
         p.setBrush(kInk);
         p.drawEllipse(QRectF(6, 6, 28, 28));
         p.setPen(QPen(Qt::white, 3));
         // From 200 degrees over 140 degrees the arc passes the lowest point at 270, which makes
         // it a smile.
         p.drawArc(QRectF(12, 12, 16, 14), 200 * 16, 140 * 16);
       }},
      {"ObjectsCurrencySymbol", [](QPainter& p) { Text(p, QStringLiteral("$"), 30); }},
      {"ObjectsCounter", [](QPainter& p) { Text(p, QStringLiteral("123"), 17); }},
      {"FormControlsInputField",
       [](QPainter& p) {
         p.setBrush(Qt::white);
         p.drawRect(QRectF(4, 12, 32, 16));
         p.drawLine(QPointF(9, 16), QPointF(9, 24));
       }},
      {"FormControlsDropdown",
       [](QPainter& p) {
         p.setBrush(Qt::white);
         p.drawRect(QRectF(4, 12, 32, 16));
         p.setBrush(kInk);
         p.drawPolygon(QPolygonF({{24, 17}, {32, 17}, {28, 23}}));
       }},
      {"FormControlsCheckbox",
       [](QPainter& p) {
         p.setBrush(Qt::white);
         p.drawRect(QRectF(8, 8, 24, 24));
         p.drawPolyline(QPolygonF({{12, 20}, {18, 26}, {28, 13}}));
       }},
      {"FormControlsList",
       [](QPainter& p) {
         p.setBrush(Qt::white);
         p.drawRect(QRectF(6, 5, 28, 30));
         for (int y : {12, 20, 28}) p.drawLine(QPointF(10, y), QPointF(30, y));
       }},
      {"FormControlsButton",
       [](QPainter& p) {
         p.setBrush(kFill);
         p.drawRoundedRect(QRectF(4, 11, 32, 18), 4, 4);
         Text(p, QStringLiteral("OK"), 11);
       }},
      {"EditProperties",
       [](QPainter& p) {
         p.setBrush(Qt::white);
         p.drawRect(QRectF(7, 5, 26, 30));
         for (int y : {13, 20, 27}) p.drawLine(QPointF(12, y), QPointF(28, y));
       }},
      {"EditCopy",
       [](QPainter& p) {
         p.setBrush(Qt::white);
         p.drawRect(QRectF(6, 5, 18, 22));
         p.drawRect(QRectF(15, 13, 18, 22));
       }},
      {"EditCut",
       [](QPainter& p) {
         p.setBrush(Qt::NoBrush);
         p.drawEllipse(QRectF(6, 24, 10, 10));
         p.drawEllipse(QRectF(24, 24, 10, 10));
         p.drawLine(QPointF(14, 25), QPointF(28, 5));
         p.drawLine(QPointF(26, 25), QPointF(12, 5));
       }},
      {"EditPaste",
       [](QPainter& p) {
         p.setBrush(kFill);
         p.drawRect(QRectF(7, 7, 26, 28));
         p.setBrush(Qt::white);
         p.drawRect(QRectF(14, 4, 12, 7));
       }},
      {"EditDelete",
       [](QPainter& p) {
         p.setPen(QPen(QColor(0xC4, 0x2B, 0x1C), 4, Qt::SolidLine, Qt::RoundCap));
         p.drawLine(QPointF(10, 10), QPointF(30, 30));
         p.drawLine(QPointF(30, 10), QPointF(10, 30));
       }},
      {"EditBringToFront", [](QPainter& p) { Stack(p, true, 0); }},
      {"EditSendToBack", [](QPainter& p) { Stack(p, false, 0); }},
      {"EditMoveUp",
       [](QPainter& p) {
         Stack(p, true, 0);
         // The stroke at the upper right is what tells this picture from the one for bringing to
         // front, whose boxes are the same.
         p.drawLine(QPointF(34, 4), QPointF(34, 12));
       }},
      {"EditMoveDown",
       [](QPainter& p) {
         Stack(p, false, 0);
         p.drawLine(QPointF(6, 28), QPointF(6, 36));
       }},
      {"EditAlign",
       [](QPainter& p) {
         p.drawLine(QPointF(6, 4), QPointF(6, 36));
         p.setBrush(kFill);
         p.drawRect(QRectF(6, 8, 26, 9));
         p.drawRect(QRectF(6, 23, 16, 9));
       }},
      {"EditSize",
       [](QPainter& p) {
         p.setBrush(kFill);
         p.drawRect(QRectF(5, 8, 14, 24));
         p.drawRect(QRectF(22, 8, 14, 24));
       }},
      {"actAlignToLabel",
       [](QPainter& p) {
         p.setBrush(Qt::NoBrush);
         p.setPen(QPen(kInk, 2, Qt::DashLine));
         p.drawRect(QRectF(4, 4, 32, 32));
         // Back to a solid pen, or the inner box would be dashed like the frame around it.
         p.setPen(QPen(kInk, 2.5));
         p.setBrush(kFill);
         p.drawRect(QRectF(12, 13, 16, 14));
       }},
  };
  return painters;
}

}  // namespace

QIcon CommandIcon(const QString& name) {
  const auto found = Painters().find(name);
  if (found == Painters().end()) return {};
  QPixmap pixmap(kSide, kSide);
  // A new pixmap has undefined content, so it must be cleared before anything is drawn on it.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // These settings are what the table's functions start from; the plain shapes, such as the
  // rectangle, set nothing themselves and rely on them.
  painter.setPen(QPen(kInk, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(kFill);
  found->second(painter);
  // Painting has to end before the pixmap is handed to the icon, while the painter no longer holds
  // it.
  painter.end();
  return QIcon(pixmap);
}

}  // namespace kp
