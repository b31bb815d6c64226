// The table of the stored element kinds: one row per TElementType, keyed by the ordinal the
// label file stores, saying what the kind has and holding the kind's own steps of the model.
#pragma once

#include "foundation/JsonHelpers.h"
#include "template/ElementTypes.h"

#include <QString>

#include <vector>

namespace kp {

class TLabelElement;

// A new kind is one row here (and one content class and GUI row in the layers above). The
// layers ask a row what an element has instead of testing its ordinal.
struct TElementKind {
  TElementType Id = eltUnknown;
  const char* Name = "";  // in logs and tests

  // Language key of the kind's caption. A sub-kind (the polygon or form-control kind, by its
  // ordinal) with an entry in SubCaptionKeys is shown by that one instead.
  const char* CaptionKey = "";
  std::vector<const char*> SubCaptionKeys;
  // The stored sub-kind: the form-control kind, else the polygon kind.
  bool SubKindIsFormControl = false;

  // A border is drawn and takes its width inside the bounds.
  bool HasBorder = true;
  // The text is laid out in words and lines (not the data of a symbol or the value of a control).
  bool WrapsText = true;
  // An outline drawn with its border and fill, which may both be left clear (a hollow shape).
  bool IsShape = false;
  // Its sides are shown or hidden one by one.
  bool HasSides = false;
  // Stores and reads the angle 0: never turned.
  bool FixedZeroAngle = false;
  // A segment: its height is its border width.
  bool HeightIsBorderWidth = false;
  // Drawn as a window control over the label (by the surface or a form), not by the label.
  bool DrawnAsControl = false;
  // Numbers the labels: its counter settings count and the value is part of its text.
  bool IsCounter = false;
  // The border colour draws its symbol and the fill colour its background, whatever the types.
  bool ColorsDrawItsSymbol = false;
  // Drawn stretched it no longer reads: printing warns when the label's size changes.
  bool NeedsTrueSize = false;

  // The default points and sides of an element of a design, with what goes with them; none
  // keeps what the element has. A look it sets is not reported.
  void (*InitPointsAndSides)(TLabelElement& element) = nullptr;
  // The kind's members of the element object of the label file (the sub-kind as "subType"),
  // read right after the kind and written right after "type".
  void (*ReadKindProps)(const Json& obj, TLabelElement& element) = nullptr;
  void (*WriteKindProps)(const TLabelElement& element, Json& obj) = nullptr;
  // After the whole element object was read; none: nothing.
  void (*FinishRead)(TLabelElement& element) = nullptr;
  // Base name of an element of its sub-kind ("InputField"); none: the kind names none.
  QString (*NameFromSubKind)(const TLabelElement& element) = nullptr;

  // The caption key of an element of the kind with these sub-kinds.
  const char* CaptionKeyFor(TPolygonType polygon, TFormControlType control) const;
};

// Every stored kind and eltUnknown, by ordinal.
const std::vector<TElementKind>& ElementKinds();
// The row of the kind; an ordinal past the table gives eltUnknown's row.
const TElementKind& ElementKindOf(TElementType type);

}  // namespace kp
