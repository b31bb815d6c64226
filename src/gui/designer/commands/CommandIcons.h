// Pictures of the designer's commands, drawn at twice the tool bar's size: the element kinds'
// come from their GUI rows (ElementKindsGui.h), the Select and edit commands' from here.
#pragma once

#include <QColor>
#include <QIcon>
#include <QPolygonF>
#include <QString>

class QPainter;

namespace kp {

// The side of a picture as it is drawn, and the ink and fill every picture uses.
inline constexpr int kCommandIconSide = 40;
inline const QColor kCommandIconInk(0x17, 0x6D, 0xC4);
inline const QColor kCommandIconFill(0xD6, 0xE8, 0xFA);

// A picture painted by the routine on a transparent square, with the ink as a round 2.5-pixel
// pen and the fill as brush.
QIcon PaintedIcon(void (*paint)(QPainter& painter));
// The picture of a command by its name ("ObjectsEllipse", "EditBringToFront"); a null icon for
// a name without one.
QIcon CommandIcon(const QString& name);

// Shared pieces of the pictures: a regular polygon around the centre, and a centred text.
QPolygonF RegularIconPolygon(int corners, double radius, double startDegrees);
void IconText(QPainter& painter, const QString& text, int pixelSize, bool bold = true);

}  // namespace kp
