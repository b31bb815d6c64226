/*
 * Draws the command pictures as shapes on a 40 by 40 square. CommandIcon looks a name up among the
 * painters here, then among the insert commands, and passes the routine found to PaintedIcon,
 * which prepares pixmap, pen and brush before calling it. A routine may change pen, brush and font
 * freely, because each picture gets its own painter. The coordinates in the painters are written
 * for a side of 40, so a change of kCommandIconSide means redrawing them.
 */
#include "gui/designer/commands/CommandIcons.h"

#include "gui/designer/kinds/ElementKindsGui.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

#include <cmath>
#include <map>

namespace kp {

namespace {

// References rather than copies, so they do not depend on when the colours themselves are
// constructed.
const QColor& kInk = kCommandIconInk;
const QColor& kFill = kCommandIconFill;

// Two overlapping boxes, the front one filled.
void Stack(QPainter& p, bool frontOnTop, int shift) {
  // A positive shift moves this box down and the other one up. With 0 they overlap from x 14 to 26
  // and from y 18 to 22.
  const QRectF back(6, 6 + shift, 20, 16);
  const QRectF front(14, 18 - shift, 20, 16);
  p.setBrush(Qt::white);
  // The box drawn second covers the first in the overlap, so the drawing order alone decides which
  // one lies on top; the upper one gets the ink.
  p.drawRect(frontOnTop ? back : front);
  p.setBrush(kInk);
  p.drawRect(frontOnTop ? front : back);
}

// Four text lines aligned left (0), centred (1), right (2) or justified (3).
void TextLines(QPainter& p, int alignment) {
  p.setPen(QPen(kInk, 3, Qt::SolidLine, Qt::RoundCap));
  for (int i = 0; i < 4; ++i) {
    const double width = alignment == 3 || i % 2 == 0 ? 28 : 18;
    // For a short line, centred starts at 20 - 9 = 11 and ends at 29, while right-aligned starts
    // at 34 - 18 = 16 and ends at 34.
    const double left = alignment == 0 || alignment == 3 ? 6
                        : alignment == 1                 ? 20 - width / 2
                                                         : 34 - width;
    p.drawLine(QPointF(left, 9 + i * 7.5), QPointF(left + width, 9 + i * 7.5));
  }
}

// A box with a bar at its top (0), middle (1) or bottom (2).
void VerticalPlace(QPainter& p, int place) {
  // The painter arrives with the fill as its brush, so an empty frame has to switch it off.
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(6, 5, 28, 30));
  // Set after the frame is drawn, so only the bar gets the thicker pen.
  p.setPen(QPen(kInk, 4, Qt::SolidLine, Qt::RoundCap));
  const double y = place == 0 ? 11 : place == 1 ? 20 : 29;
  p.drawLine(QPointF(12, y), QPointF(28, y));
}

// A magnifier with a plus, a minus or nothing.
void Magnifier(QPainter& p, int sign) {
  p.setBrush(kFill);
  p.drawEllipse(QPointF(17, 17), 11, 11);
  p.setPen(QPen(kInk, 4, Qt::SolidLine, Qt::RoundCap));
  // The handle starts at the rim: at 45 degrees the circle reaches 17 + 11 * 0.707, about 24.8.
  p.drawLine(QPointF(25, 25), QPointF(35, 35));
  p.setPen(QPen(kInk, 2.5, Qt::SolidLine, Qt::RoundCap));
  // Both signs share the horizontal stroke and only a positive one adds the vertical; 0 leaves the
  // lens empty.
  if (sign != 0) p.drawLine(QPointF(12, 17), QPointF(22, 17));
  if (sign > 0) p.drawLine(QPointF(17, 12), QPointF(17, 22));
}

void StyledLetter(QPainter& p, const QString& letter, bool italic, bool underline, bool strike) {
  QFont font = p.font();
  // Italic must be set on the painter before IconText, which starts from the painter's font and
  // changes only size and weight.
  font.setItalic(italic);
  p.setFont(font);
  p.setPen(kInk);
  IconText(p, letter, 26, true);
  p.setPen(QPen(kInk, 2.5, Qt::SolidLine, Qt::RoundCap));
  if (underline) p.drawLine(QPointF(11, 35), QPointF(29, 35));
  if (strike) p.drawLine(QPointF(8, 21), QPointF(32, 21));
}

using TPainter = void (*)(QPainter&);

// The Select command and the edit commands.
const std::map<QString, TPainter>& Painters() {
  // Built on first use and then kept. The lambdas capture nothing, as TPainter is a plain function
  // pointer, so variants such as the alignment are written as constants in each entry.
  static const std::map<QString, TPainter> painters = {
      {"ObjectsNone",
       [](QPainter& p) {
         p.setBrush(kInk);
         p.drawPolygon(
             QPolygonF({{12, 6}, {12, 32}, {18, 26}, {23, 35}, {27, 33}, {22, 24}, {30, 24}}));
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
         // Drawn second, so its white brush hides the corner of the sheet behind it.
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
         // A red pen of its own replaces the ink that PaintedIcon has set.
         p.setPen(QPen(QColor(0xC4, 0x2B, 0x1C), 4, Qt::SolidLine, Qt::RoundCap));
         p.drawLine(QPointF(10, 10), QPointF(30, 30));
         p.drawLine(QPointF(30, 10), QPointF(10, 30));
       }},
      {"EditBringToFront", [](QPainter& p) { Stack(p, true, 0); }},
      {"EditSendToBack", [](QPainter& p) { Stack(p, false, 0); }},
      {"EditMoveUp",
       [](QPainter& p) {
         Stack(p, true, 0);
         // This short line at the right edge is all that sets the picture apart from
         // EditBringToFront.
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
      {"FormatBold",
       [](QPainter& p) { StyledLetter(p, QStringLiteral("B"), false, false, false); }},
      {"FormatItalic",
       [](QPainter& p) { StyledLetter(p, QStringLiteral("I"), true, false, false); }},
      {"FormatUnderline",
       [](QPainter& p) { StyledLetter(p, QStringLiteral("U"), false, true, false); }},
      {"FormatStrikethrough",
       [](QPainter& p) { StyledLetter(p, QStringLiteral("S"), false, false, true); }},
      {"FormatAlignLeft", [](QPainter& p) { TextLines(p, 0); }},
      {"FormatCenter", [](QPainter& p) { TextLines(p, 1); }},
      {"FormatAlignRight", [](QPainter& p) { TextLines(p, 2); }},
      {"FormatAlignJustify", [](QPainter& p) { TextLines(p, 3); }},
      {"FormatAlignTop", [](QPainter& p) { VerticalPlace(p, 0); }},
      {"FormatVCenter", [](QPainter& p) { VerticalPlace(p, 1); }},
      {"FormatAlignBottom", [](QPainter& p) { VerticalPlace(p, 2); }},
      {"ViewZoomIn", [](QPainter& p) { Magnifier(p, 1); }},
      {"ViewZoomOut", [](QPainter& p) { Magnifier(p, -1); }},
      {"ViewActualSize", [](QPainter& p) { IconText(p, QStringLiteral("1:1"), 15); }},
      {"FitLabelToEditArea",
       [](QPainter& p) {
         p.setBrush(kFill);
         p.drawRect(QRectF(11, 13, 18, 14));
         p.setPen(QPen(kInk, 2.5, Qt::SolidLine, Qt::RoundCap));
         for (const QPointF& c : {QPointF(4, 4), QPointF(36, 4), QPointF(4, 36), QPointF(36, 36)}) {
           // The two legs of each corner mark point inwards: from x 4 to 11 on the left, from x 36
           // to 29 on the right.
           const double dx = c.x() < 20 ? 7 : -7;
           const double dy = c.y() < 20 ? 7 : -7;
           p.drawLine(c, QPointF(c.x() + dx, c.y()));
           p.drawLine(c, QPointF(c.x(), c.y() + dy));
         }
       }},
      {"actViewAligntoToCenter",
       [](QPainter& p) {
         p.setBrush(kFill);
         p.drawRect(QRectF(10, 10, 20, 20));
         p.setPen(QPen(kInk, 2, Qt::SolidLine, Qt::RoundCap));
         p.drawLine(QPointF(20, 2), QPointF(20, 38));
         p.drawLine(QPointF(2, 20), QPointF(38, 20));
       }},
      {"actAlignToLabel",
       [](QPainter& p) {
         p.setBrush(Qt::NoBrush);
         // Dashed for the label's outline only; the solid pen is set again before the element is
         // drawn.
         p.setPen(QPen(kInk, 2, Qt::DashLine));
         p.drawRect(QRectF(4, 4, 32, 32));
         p.setPen(QPen(kInk, 2.5));
         p.setBrush(kFill);
         p.drawRect(QRectF(12, 13, 16, 14));
       }},
  };
  return painters;
}

}  // namespace

QPolygonF RegularIconPolygon(int corners, double radius, double startDegrees) {
  QPolygonF polygon;
  for (int i = 0; i < corners; ++i) {
    // Qt's y axis points down, so the corners run clockwise and -90 starts at the top. Four
    // corners with radius 10 from 0 degrees give (30,20), (20,30), (10,20) and (20,10).
    const double angle = (startDegrees + 360.0 * i / corners) * M_PI / 180.0;
    polygon << QPointF(kCommandIconSide / 2.0 + radius * std::cos(angle),
                       kCommandIconSide / 2.0 + radius * std::sin(angle));
  }
  return polygon;
}

void IconText(QPainter& painter, const QString& text, int pixelSize, bool bold) {
  // Keeps what the painter's font already has, such as italic; the changed font stays set on the
  // painter afterwards.
  QFont font = painter.font();
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  painter.setFont(font);
  painter.drawText(QRectF(0, 0, kCommandIconSide, kCommandIconSide), Qt::AlignCenter, text);
}

QIcon PaintedIcon(void (*paint)(QPainter& painter)) {
  QPixmap pixmap(kCommandIconSide, kCommandIconSide);
  // A new pixmap has undefined content, so it must be cleared before anything is drawn.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(kInk, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(kFill);
  paint(painter);
  // Painting has to end before the pixmap is handed to the icon.
  painter.end();
  return QIcon(pixmap);
}

QIcon CommandIcon(const QString& name) {
  const auto found = Painters().find(name);
  // A name in the map here wins over an insert command of the same name.
  if (found != Painters().end()) return PaintedIcon(found->second);
  const TInsertCommand* command = InsertCommandByName(name);
  // An unknown name, or a command without a painter, gives a null icon, so the action can still be
  // made without a picture.
  return command && command->Paint ? PaintedIcon(command->Paint) : QIcon();
}

}  // namespace kp
