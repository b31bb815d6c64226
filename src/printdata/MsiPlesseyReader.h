// Our own reader of MSI and Plessey codes on a grey page picture (the barcode reading library
// has none): every few rows and columns are cut into bars and spaces and read in both
// directions; a code counts when neighbouring scan lines agree on it.
#pragma once

#include <QImage>
#include <QPoint>
#include <QString>

#include <vector>

namespace kp {

struct TLinearCode {
  QString text;
  QPoint centre;  // in pixels of the picture
};

enum TLinearSymbology : unsigned { lsMsi = 1, lsPlessey = 2 };

// The codes of the symbologies (TLinearSymbology bits) on the picture (Format_Grayscale8), in
// no particular order. MSI gives its digits as they are coded (a check digit stays); Plessey
// gives its hexadecimal digits once its check bits agree.
std::vector<TLinearCode> ReadMsiPlesseyCodes(const QImage& gray, unsigned symbologies);

}  // namespace kp
