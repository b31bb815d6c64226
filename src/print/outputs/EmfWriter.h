// Enhanced metafiles (EMF) of drawn pages, written with libuemf: the page's picture as one
// device-independent bitmap stretched over the frame of the page's size.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace kp {

// The EMF of the picture at its resolution (its dots per metre; 96 per inch without them),
// drawn on white. Error text, empty on success.
QString EncodeEmf(const QImage& image, QByteArray& bytes);

}  // namespace kp
