// The device mode of a queue: the values a print job gives a printer, with the mask of the
// ones the printer takes. It is our own record of what CUPS and the queue's PPD or IPP
// attributes expose; the field meanings follow the stored print settings.
#pragma once

#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace kp {

inline constexpr quint32 DM_ORIENTATION = 0x1;
inline constexpr quint32 DM_PAPERSIZE = 0x2;
inline constexpr quint32 DM_PAPERLENGTH = 0x4;
inline constexpr quint32 DM_PAPERWIDTH = 0x8;
inline constexpr quint32 DM_COPIES = 0x100;
inline constexpr quint32 DM_DEFAULTSOURCE = 0x200;
inline constexpr quint32 DM_PRINTQUALITY = 0x400;
inline constexpr quint32 DM_COLOR = 0x800;
inline constexpr quint32 DM_DUPLEX = 0x1000;
inline constexpr quint32 DM_YRESOLUTION = 0x2000;

inline constexpr qint16 DMORIENT_PORTRAIT = 1;
inline constexpr qint16 DMORIENT_LANDSCAPE = 2;
// A paper size given by dmPaperWidth and dmPaperLength alone.
inline constexpr qint16 DMPAPER_USER = 256;
inline constexpr qint16 DMCOLOR_MONOCHROME = 1;
inline constexpr qint16 DMCOLOR_COLOR = 2;
inline constexpr qint16 DMDUP_SIMPLEX = 1;
inline constexpr qint16 DMDUP_VERTICAL = 2;    // long edge
inline constexpr qint16 DMDUP_HORIZONTAL = 3;  // short edge

// Millimetres as the tenths a device mode holds: to the nearest, halves to even.
inline qint16 TenthsOfMm(float mm) {
  const double tenths = std::nearbyint(static_cast<double>(mm) * 10);
  return static_cast<qint16>(std::clamp(tenths, -32768.0, 32767.0));
}

struct TDevMode {
  quint32 dmFields = 0;
  qint16 dmOrientation = DMORIENT_PORTRAIT;
  qint16 dmPaperSize = 0;    // a paper number of the queue's formats, or DMPAPER_USER
  qint16 dmPaperLength = 0;  // tenths of a millimetre
  qint16 dmPaperWidth = 0;
  qint16 dmCopies = 1;
  qint16 dmDefaultSource = 0;  // a paper source ID of the queue; 0: the queue's choice
  qint16 dmPrintQuality = 0;   // horizontal dots per inch; 0: the queue's default
  qint16 dmColor = 0;
  qint16 dmDuplex = 0;
  qint16 dmYResolution = 0;  // vertical dots per inch
  bool operator==(const TDevMode&) const = default;
};

}  // namespace kp
