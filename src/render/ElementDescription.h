// The texts that describe an element to the user: its kind, content and fields, the caption of
// lists and the hint over the design surface, in the user's language and unit of length.
#pragma once

#include "template/ElementTypes.h"

#include <QString>

namespace kp {

class TVisualLabelElement;

// Read from the template element; what differs by kind is asked of its kind row and content.
class TElementDescription {
 public:
  explicit TElementDescription(const TVisualLabelElement& element) : element_(element) {}

  // The caption of the kind (of the sub-kind where it has one of its own).
  static QString KindName(TElementType elementType, TPolygonType polygonType,
                          TFormControlType formControlType = fctUnknown);
  // "Image" for an element with a background picture (static, SVG or loaded), else the kind.
  QString DisplayName() const;
  // "<content type>[ (RTF)| (HTML)]: <text>", the text cut to maxTextLen plus "..."; empty for
  // a kind whose text is not described or an empty text.
  QString DisplayContent(int maxTextLen) const;
  // "[Field], [Other]" for the fields a formula, script or mixed text names; never cut.
  QString DisplayDataFields() const;
  QString DisplayCaption(int maxTextLen, bool dontAddID) const;
  // The multi-line hint: identity and kind, sizes, angle, visibility condition, content,
  // errors and warnings; off the label only the identity and the content.
  QString BriefInfo(bool isOffLabel) const;

 private:
  const TVisualLabelElement& element_;
};

}  // namespace kp
