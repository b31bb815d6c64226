// The table from a stored element kind to its content, and from a text format to its drawing;
// later layers register theirs (rich text, HTML) when the core objects are made.
#pragma once

#include "template/ElementTypes.h"

#include <functional>
#include <memory>
#include <vector>

class QPainter;

namespace kp {

class TElementContent;
class TVisualLabelElement;

using TElementContentDrawer = std::function<void(TVisualLabelElement& element, QPainter& painter)>;

struct TElementContentRow {
  TElementType Id;
  std::unique_ptr<const TElementContent> Content;
};

// One row per stored kind and eltUnknown, by ordinal; a new kind is one row here.
const std::vector<TElementContentRow>& ElementContentRows();
// The content of the kind; an ordinal past the table gives eltUnknown's.
const TElementContent& ElementContentOf(TElementType type);

// The drawing registered for the kind, else its content's Draw.
TElementContentDrawer ElementContentDrawer(TElementType type);
// None restores the content's drawing.
void RegisterElementContentDrawer(TElementType type, TElementContentDrawer drawer);

// Plain texts draw with the text content and texts with inline markup with the styled-text
// content until something else is registered; rich text and HTML draw nothing until their
// drawing is registered (logged once per format).
TElementContentDrawer TextFormatDrawer(TElementTextFormat format);
// None restores the default of the format.
void RegisterTextFormatDrawer(TElementTextFormat format, TElementContentDrawer drawer);

}  // namespace kp
