/*
 * Draws the interface icons from SVG fragments held in the code. A fragment is coloured and
 * wrapped into a full document, which is then rendered either by the icon engine, at whatever size
 * Qt asks for, or straight into a pixmap. No picture is cached here: each drawing builds and
 * parses its document again.
 */
#include "gui/shell/InterfaceIcons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <cmath>

namespace kp {

namespace {

constexpr char kRegularColour[] = "#4FC3F7";
constexpr char kDisabledColour[] = "#9E9E9E";

// 24 × 24 pictures of our own; "@" stands for the colour of the list.
const char* SvgOf(TInterfaceIcon icon) {
  // Shapes with a fixed colour keep it in both states. The information, warning, error and logo
  // pictures contain no "@", so they look the same when disabled.
  switch (icon) {
    case iiMenu:
      return R"(<rect x="3" y="5" width="18" height="2.5" rx="1" fill="@"/>
<rect x="3" y="10.75" width="18" height="2.5" rx="1" fill="@"/>
<rect x="3" y="16.5" width="18" height="2.5" rx="1" fill="@"/>)";
    case iiDesigner:
      return R"(<rect x="2.5" y="4.5" width="14" height="15" rx="1.5" fill="none" stroke="@" stroke-width="2"/>
<path d="M12 16 L20.5 7.5 L22.5 9.5 L14 18 L11.5 18.5 Z" fill="@"/>)";
    case iiPrinting:
      return R"(<rect x="6" y="2.5" width="12" height="6" fill="none" stroke="@" stroke-width="2"/>
<rect x="2.5" y="8.5" width="19" height="9" rx="2" fill="@"/>
<rect x="6" y="14" width="12" height="7.5" fill="#FFFFFF" stroke="@" stroke-width="2"/>)";
    case iiPrintServer:
      return R"(<rect x="3" y="3" width="18" height="7" rx="1.5" fill="none" stroke="@" stroke-width="2"/>
<rect x="3" y="14" width="18" height="7" rx="1.5" fill="none" stroke="@" stroke-width="2"/>
<circle cx="7" cy="6.5" r="1.4" fill="@"/><circle cx="7" cy="17.5" r="1.4" fill="@"/>)";
    case iiHelp:
      return R"(<circle cx="12" cy="12" r="9.5" fill="none" stroke="@" stroke-width="2"/>
<path d="M9 9.5 A3 3 0 1 1 13 12.3 C12.3 12.7 12 13.2 12 14" fill="none" stroke="@" stroke-width="2" stroke-linecap="round"/>
<circle cx="12" cy="17.3" r="1.3" fill="@"/>)";
    case iiUser:
      return R"(<circle cx="12" cy="8" r="4.5" fill="@"/>
<path d="M3 21.5 C3 15.5 21 15.5 21 21.5 Z" fill="@"/>)";
    case iiLock:
      return R"(<path d="M7.5 11 V7.5 A4.5 4.5 0 0 1 16.5 7.5 V11" fill="none" stroke="@" stroke-width="2"/>
<rect x="4.5" y="11" width="15" height="10.5" rx="2" fill="@"/>)";
    case iiInfo:
      return R"(<circle cx="12" cy="12" r="10.5" fill="#4FC3F7"/>
<rect x="10.7" y="10" width="2.6" height="8" rx="1" fill="#FFFFFF"/><circle cx="12" cy="6.7" r="1.6" fill="#FFFFFF"/>)";
    case iiWarning:
      return R"(<path d="M12 2 L23 21.5 H1 Z" fill="#FB8C00"/>
<rect x="10.8" y="8" width="2.4" height="7.5" rx="1" fill="#FFFFFF"/><circle cx="12" cy="18.3" r="1.4" fill="#FFFFFF"/>)";
    case iiError:
      return R"(<circle cx="12" cy="12" r="10.5" fill="#E64A19"/>
<path d="M7.5 7.5 L16.5 16.5 M16.5 7.5 L7.5 16.5" stroke="#FFFFFF" stroke-width="2.6" stroke-linecap="round"/>)";
    case iiLogo:
      return R"(<rect x="1" y="1" width="22" height="22" rx="4" fill="#2B579A"/>
<path d="M6 5 V19 M6 12 L15 5 M9.2 9.5 L16 19" stroke="#FFFFFF" stroke-width="2.6" stroke-linecap="round" fill="none"/>
<circle cx="18" cy="6" r="2" fill="#4FC3F7"/>)";
  }
  // Reached by a value without a picture; the document is then empty and the icon transparent.
  return "";
}

QByteArray Document(TInterfaceIcon icon, bool disabled) {
  QByteArray body(SvgOf(icon));
  // Replaces every "@" in the fragment, so that sign cannot be used for anything else in a
  // picture.
  body.replace('@', disabled ? kDisabledColour : kRegularColour);
  // The view box matches the 24-unit grid of the fragments and lets the renderer scale them to the
  // target.
  return QByteArrayLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">)") +
         body + QByteArrayLiteral("</svg>");
}

// Draws the picture afresh at every size, so that it stays sharp on any screen.
class TSvgIconEngine : public QIconEngine {
 public:
  explicit TSvgIconEngine(TInterfaceIcon icon) : icon_(icon) {}
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    // Disabled is the one mode with its own colour; the active and selected modes look like the
    // normal one, and the on/off state is ignored.
    QSvgRenderer renderer(Document(icon_, mode == QIcon::Disabled));
    renderer.render(painter, rect);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    QPixmap picture(size);
    // A new pixmap has undefined content, so it must be cleared before the shapes are drawn over
    // it.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    return picture;
  }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                       qreal scale) override {
    QPixmap picture = pixmap(size * scale, mode, state);
    picture.setDevicePixelRatio(scale);
    return picture;
  }
  // QIcon calls this when a shared icon has to be detached. The engine holds nothing but the icon
  // value, so a copy is complete, and the caller owns it.
  QIconEngine* clone() const override { return new TSvgIconEngine(icon_); }

 private:
  TInterfaceIcon icon_;
};

}  // namespace

// QIcon takes ownership of the engine and deletes it.
QIcon InterfaceIcon(TInterfaceIcon icon) { return QIcon(new TSvgIconEngine(icon)); }

// The size is in real pixels and no device pixel ratio is set, so the caller has to allow for
// screen scaling.
QPixmap InterfaceIconPixmap(TInterfaceIcon icon, int sizePx, bool disabled) {
  QPixmap picture(sizePx, sizePx);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  QSvgRenderer renderer(Document(icon, disabled));
  renderer.render(&painter, QRectF(0, 0, sizePx, sizePx));
  return picture;
}

TIconSizes IconSizesFor(int pixelsPerInch) {
  // 96 pixels per inch is scale 1, giving 20 and 36. At 144 the scale is 1.5, giving 30 and 54; at
  // 110 the products 22.9 and 41.25 round to 23 and 41.
  const double scale = pixelsPerInch / 96.0;
  return {static_cast<int>(std::lround(scale * 20)), static_cast<int>(std::lround(scale * 36))};
}

}  // namespace kp
