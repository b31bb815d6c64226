// Enhanced metafile pictures (EMF) as RTF texts carry them: converted to SVG by libemf2svg and
// drawn with Qt Svg.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace kp {

// The metafile drawn over a transparent picture of that size in pixels; a null image for data
// that is no enhanced metafile or that the converter refuses.
QImage RenderEnhancedMetafile(const QByteArray& data, const QSize& pixels);

}  // namespace kp
