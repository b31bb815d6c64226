/*
 * Tags a text with its kind through a leading marker and reads the kind back from it. Detection
 * and stripping rest on ContentTypeMarker, so a marker's spelling lives in one place, and a text
 * whose start matches no marker counts as ctText.
 */
#include "foundation/ContentType.h"

namespace kp {

QString ContentTypeMarker(TContentType type) {
  switch (type) {
    case ctFormula:
      return QStringLiteral("#formula#");
    case ctPascal:
      return QStringLiteral("#pascal#");
    case ctJavaScript:
      return QStringLiteral("#javascript#");
    case ctTextWithFormulas:
      return QStringLiteral("#textWithFormulas#");
    default:
      return {};
  }
}

TContentType GetContentTypeOfText(const QString& text) {
  if (!text.startsWith('#')) return ctText;
  // The closing '#' keeps one marker from being a prefix of another, so the order here does not
  // matter.
  for (const TContentType type : {ctFormula, ctPascal, ctJavaScript, ctTextWithFormulas})
    if (text.startsWith(ContentTypeMarker(type))) return type;
  return ctText;
}

QString StripContentTypeMarker(const QString& text, TContentType type) {
  if (type == ctUnknown) type = GetContentTypeOfText(text);
  // The marker's length is cut whether or not the text really starts with it.
  return text.mid(ContentTypeMarker(type).size());
}

QString SetContentTypeMarker(const QString& text, TContentType type, bool replace) {
  if (!replace) return ContentTypeMarker(type) + text;
  const TContentType current = GetContentTypeOfText(text);
  if (current == type) return text;
  return ContentTypeMarker(type) + StripContentTypeMarker(text, current);
}

}  // namespace kp
