// The default character and paragraph formats that a text host hands to the RTF text
// services, and the resolutions at which RTF units become units of the drawing context.
#pragma once

#include <QColor>
#include <QString>

#include <cstdint>
#include <vector>

namespace kp {

enum TRtfAlignment : std::uint8_t { raLeft = 1, raRight = 2, raCenter = 3, raJustify = 4 };

struct TRtfCharFormat {
  QString faceName;
  int heightTwips = 240;  // 12 points
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  bool isProtected = false;
  int offsetTwips = 0;  // raised (positive) or lowered baseline
  QColor color = Qt::black;
  int charSet = 1;  // 1: the default character set, whose code page is the document's
  int pitchAndFamily = 0;

  bool operator==(const TRtfCharFormat&) const = default;
};

struct TRtfParaFormat {
  TRtfAlignment alignment = raLeft;
  int startIndentTwips = 0;  // of the first line
  int rightIndentTwips = 0;
  int offsetTwips = 0;  // of the lines after the first, from the first line's indent
  // One stop alone is the distance of stops repeated along the line.
  std::vector<int> tabStopsTwips;

  bool operator==(const TRtfParaFormat&) const = default;
};

// Pixels of the drawing context per inch for point sizes and for twip lengths (indents,
// spacing, tab stops, picture sizes). 0 takes the resolution of the painter's device.
struct TRtfResolution {
  double fontDpi = 0;
  double lengthDpi = 0;
};

}  // namespace kp
