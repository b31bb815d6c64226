/*
 * Gives an element kind its behaviour where it overrides nothing: drawing goes back to the
 * element's own text drawing, the texts come from the template element, and the hint gets no extra
 * detail.
 */
#include "render/ElementContent.h"

#include "foundation/ContentType.h"
#include "render/VisualLabelElement.h"
#include "template/LabelElement.h"

namespace kp {

void TElementContent::Draw(TVisualLabelElement& element, QPainter& painter) const {
  element.DrawText(painter);
}

QString TElementContent::TextWithoutDataSources(const TVisualLabelElement& element) const {
  return StripContentTypeMarker(element.Source()->Text(), ctUnknown).trimmed();
}

QString TElementContent::FormulaText(const TVisualLabelElement& element, bool /*editMode*/,
                                     const TDataRec* /*record*/) const {
  // Any content type marker stays in the text here, while TextWithoutDataSources strips it.
  return element.Source()->Text();
}

QString TElementContent::KindDetail(const TLabelElement& /*source*/) const { return {}; }

}  // namespace kp
