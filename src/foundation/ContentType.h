// The kinds of computed text and the leading markers ("#formula#", ...) that carry them.
#pragma once

#include <QString>

#include <cstdint>

namespace kp {

enum TContentType : std::uint8_t {
  ctText = 0,
  ctFormula = 1,
  ctPascal = 2,
  ctJavaScript = 3,
  ctTextWithFormulas = 4,
  ctUnknown = 5,  // as an argument: detect from the text's marker
};

// The marker of a kind; empty for ctText and ctUnknown.
QString ContentTypeMarker(TContentType type);
TContentType GetContentTypeOfText(const QString& text);
QString StripContentTypeMarker(const QString& text, TContentType type = ctUnknown);
QString SetContentTypeMarker(const QString& text, TContentType type, bool replace);

}  // namespace kp
