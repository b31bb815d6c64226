// The one table from an element's kind to the drawing of its content, and from a text format
// to the drawing of texts that the plain and styled text drawing does not lay out. Later
// layers register their drawing (barcodes, rich text, HTML) when the core objects are made.
#pragma once

#include "template/ElementTypes.h"

#include <functional>

class QPainter;

namespace kp {

class TVisualLabelElement;

using TElementContentDrawer = std::function<void(TVisualLabelElement& element, QPainter& painter)>;

// Until something else is registered: barcodes draw their symbol, form controls draw no
// content, every other kind draws its text.
TElementContentDrawer ElementContentDrawer(TElementType type);
// None restores the default of the kind.
void RegisterElementContentDrawer(TElementType type, TElementContentDrawer drawer);

// Rich text and HTML: none registered at first, and such texts draw nothing (logged once
// per format). Plain formats are not looked up here.
TElementContentDrawer TextFormatDrawer(TElementTextFormat format);
void RegisterTextFormatDrawer(TElementTextFormat format, TElementContentDrawer drawer);

}  // namespace kp
