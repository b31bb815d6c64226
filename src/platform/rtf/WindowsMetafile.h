// Windows metafile pictures (WMF) as RTF texts carry them: our own player draws the records a
// picture is usually made of (pens, brushes and fonts; lines, rectangles, ellipses, polygons
// and text; device-independent bitmaps) with QPainter.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace kp {

// Draws the metafile (with or without its placeable header) onto a white-less, transparent
// picture of that size in pixels, its window stretched over the whole picture. A null image
// for data that is no metafile; records the player does not know are passed over.
QImage RenderWindowsMetafile(const QByteArray& data, const QSize& pixels);

}  // namespace kp
