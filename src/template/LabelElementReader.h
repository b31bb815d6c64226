// Reading one element object of a label file into a new element of its design, and the pieces
// of it that the reader of older label files shares.
#pragma once

#include "foundation/JsonHelpers.h"

#include <QString>

namespace kp {

class TLabelElement;
class TLabelImage;

// Fills an element just created for its design (so it holds the defaults and has its owner)
// from its object in the design's "elements" array. Raises TException when a static picture
// does not decode; everything else that cannot be read is treated as missing.
void ReadLabelElementJSON(const Json& obj, TLabelElement& element);

// Options and dot size that are still below 0 take the defaults of the element's symbology,
// when the barcode catalogue is built and knows it.
void FillBarcodeOptionsFromCatalogue(TLabelElement& element);
// The legacy 2D component text: stored without its marker, and when something is left it is
// appended to the element text after a "|".
void FoldLegacy2DComponentData(TLabelElement& element, const QString& data);
// Decodes Base64 (line breaks ignored) into a picture of any format the platform reads and
// makes it the image's picture. Raises TException with the decoder's message.
void ReadStaticPicture(const QString& base64, TLabelImage& image);
// Replaces the element's sides (points) by one per object entry of the array, reading the
// given keys; entries that are not objects are skipped.
void ReadElementSides(const Json& array, TLabelElement& element, const char* visibleKey);
void ReadElementPoints(const Json& array, TLabelElement& element, const char* xKey,
                       const char* yKey);
// A named element is offered as the data field "element." + name.
void RegisterElementField(const QString& elementName);

}  // namespace kp
