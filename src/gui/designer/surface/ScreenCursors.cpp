/*
 * Draws the designer's own mouse cursors as vector paths and hands out ready cursors by number. A
 * number in the custom range is painted once into a transparent pixmap, paired with its hot spot
 * and kept in a map for later requests. Other numbers are taken as Qt's standard shapes, with the
 * arrow as fallback. The picture can also be had alone, painted anew on each call.
 */
#include "gui/designer/surface/ScreenCursors.h"

#include <QPainter>
#include <QPainterPath>

#include <map>

namespace kp {

namespace {

constexpr int kSize = 32;

// Black strokes on a white rim, so that the cursor shows on light and dark ground alike.
void Outlined(QPainter& painter, const QPainterPath& path, bool filled) {
  // The white pass goes first: 3.5 wide under a 1.5 black stroke, it leaves a rim of 1 pixel on
  // each side.
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.drawPath(path);
  painter.setPen(QPen(Qt::black, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(filled ? QBrush(Qt::white) : QBrush(Qt::NoBrush));
  painter.drawPath(path);
}

// A cross through (16, 16) with a gap of gapRadius around the hot spot.
QPainterPath Cross(double gapRadius) {
  QPainterPath path;
  const double c = 16;
  // With a gap of 2 the horizontal arms run from 14 to 4 and from 18 to 28; a gap of 0 joins them
  // at the centre.
  for (const double sign : {-1.0, 1.0}) {
    path.moveTo(c + sign * gapRadius, c);
    path.lineTo(c + sign * 12, c);
    path.moveTo(c, c + sign * gapRadius);
    path.lineTo(c, c + sign * 12);
  }
  return path;
}

// An arrow head at tip pointing along (dx, dy), a unit direction.
void AddHead(QPainterPath& path, const QPointF& tip, double dx, double dy) {
  const QPointF back(tip.x() - 4 * dx, tip.y() - 4 * dy);
  // The direction turned a quarter, so the wings lie 3.5 to either side. Tip (28, 16) along (1, 0)
  // gives wings at (24, 19.5) and (24, 12.5).
  const QPointF side(-dy * 3.5, dx * 3.5);
  path.moveTo(back + side);
  path.lineTo(tip);
  path.lineTo(back - side);
}

// A hand: palm, thumb and fingers; pointing lifts the first finger.
QPainterPath Hand(bool pointing) {
  QPainterPath path;
  if (pointing) {
    path.addRoundedRect(QRectF(11, 3, 5, 14), 2.5, 2.5);
  } else {
    for (int i = 0; i < 4; ++i) path.addRoundedRect(QRectF(9 + 4.5 * i, 9, 4.5, 7), 2, 2);
  }
  // Runs only for the pointing hand, adding the three folded fingers at x 15, 19 and 23.
  for (int i = pointing ? 1 : 4; i < 4; ++i)
    path.addRoundedRect(QRectF(11 + 4 * i, 11, 4, 7), 2, 2);
  path.addRoundedRect(QRectF(5, 14, 5, 8), 2.5, 2.5);  // thumb
  path.addRoundedRect(QRectF(9, 15, 18, 13), 5, 5);    // palm
  // Merges the overlapping pieces, so that the stroke follows the hand's outline and not each
  // finger's.
  return path.simplified();
}

QPixmap Draw(int number, QPoint& hotSpot) {
  QPixmap pixmap(kSize, kSize);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing, true);
  hotSpot = QPoint(16, 16);
  switch (number) {
    case crHandGrab:
      Outlined(painter, Hand(false), true);
      break;
    case crHandPoint:
      Outlined(painter, Hand(true), true);
      // The tip of the raised finger, which spans x 11 to 16 from y 3.
      hotSpot = QPoint(13, 3);
      break;
    case crCrossHair1:
      Outlined(painter, Cross(2), false);
      break;
    case crCrossHair2: {
      QPainterPath path = Cross(4);
      path.addRect(QRectF(13, 13, 6, 6));
      Outlined(painter, path, false);
      break;
    }
    case crCrossHair3: {
      QPainterPath path = Cross(0);
      path.addEllipse(QPointF(16, 16), 6, 6);
      Outlined(painter, path, false);
      break;
    }
    case crCrossHairLink: {
      QPainterPath path = Cross(2);
      // Two chain links below right of the hot spot.
      path.addRoundedRect(QRectF(19, 21, 7, 4), 2, 2);
      path.addRoundedRect(QRectF(23, 25, 7, 4), 2, 2);
      Outlined(painter, path, false);
      break;
    }
    case crSizeAny: {
      QPainterPath path = Cross(0);
      AddHead(path, QPointF(28, 16), 1, 0);
      AddHead(path, QPointF(4, 16), -1, 0);
      AddHead(path, QPointF(16, 4), 0, -1);
      AddHead(path, QPointF(16, 28), 0, 1);
      Outlined(painter, path, false);
      break;
    }
    case crRotate: {
      QPainterPath path;
      path.arcMoveTo(QRectF(6, 6, 20, 20), 120);
      path.arcTo(QRectF(6, 6, 20, 20), 120, 270);
      // The arc ends at 30 degrees: the head points along the turn there.
      const QPointF end = path.currentPosition();
      // Moves the tip 3 pixels past the arc's end along the tangent, so the 4 pixel head straddles
      // that end.
      AddHead(path, end + QPointF(-1.5, -2.6), -0.5, -0.866);
      path.addEllipse(QPointF(16, 16), 1.5, 1.5);
      Outlined(painter, path, false);
      break;
    }
    default:
      painter.end();
      return QPixmap();
  }
  // The return value is made before the local painter is destroyed, so painting has to end here.
  painter.end();
  return pixmap;
}

}  // namespace

// An unknown number gives a null pixmap with the spot still at (16, 16); hotSpot may be null.
QPixmap ScreenCursorPicture(int number, QPoint* hotSpot) {
  QPoint spot;
  QPixmap pixmap = Draw(number, spot);
  if (hotSpot) *hotSpot = spot;
  return pixmap;
}

QCursor ScreenCursor(int number) {
  static std::map<int, QCursor> cursors;
  // Relies on the custom numbers lying between these two, and a new one also needs a case in Draw.
  if (number >= crHandGrab && number <= crRotate) {
    auto found = cursors.find(number);
    if (found == cursors.end()) {
      QPoint spot;
      const QPixmap pixmap = ScreenCursorPicture(number, &spot);
      found = cursors.emplace(number, QCursor(pixmap, spot.x(), spot.y())).first;
    }
    return found->second;
  }
  if (number >= 0 && number <= Qt::LastCursor) return QCursor(static_cast<Qt::CursorShape>(number));
  return QCursor(Qt::ArrowCursor);
}

}  // namespace kp
