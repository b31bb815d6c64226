// The barcode content: the symbology, its data and libzint options drawn as vectors at the
// printer's resolution, the sample without live data, and errors of data that does not encode.
#pragma once

#include "render/ShapeContent.h"

class QString;

namespace kp {

class TBarcodeContent : public TShapeContent {
 public:
  TBarcodeContent() : TShapeContent(kPointsOutline) {}

  // The symbol from the element's symbology and options (a formula's choice first), encoded by
  // libzint and drawn as vectors into the bounds; failures become the element's error text.
  void Draw(TVisualLabelElement& element, QPainter& painter) const override;
  // The symbology's sample data; empty for a symbology the catalogue does not know.
  QString TextWithoutDataSources(const TVisualLabelElement& element) const override;
  // The symbology's caption in quotes.
  QString KindDetail(const TLabelElement& source) const override;

 private:
  static void DrawSymbol(TVisualLabelElement& element, QPainter& graphics, const QString& text,
                         bool isSample, int barcodeType, bool showText);
};

}  // namespace kp
