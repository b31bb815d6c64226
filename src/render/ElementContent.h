// What an element's kind does in the drawing layer: its outline, what it draws inside its body,
// how its content is evaluated and what its description adds. One class per kind family.
#pragma once

#include <QString>

class QPainter;
class QPainterPath;
class QRectF;

namespace kp {

class TDataRec;
class TLabelElement;
class TVisualLabelElement;

// The objects are shared by every element of their kind and keep no state: elements of one
// kind are drawn on several threads at once.
class TElementContent {
 public:
  virtual ~TElementContent() = default;

  // The vertices are the element's points placed in the bounds.
  virtual bool OutlineFromPoints() const = 0;
  // Adds the outline in rect (target pixels) to the path; fullPath false gives only the visible
  // sides of a polygon, as open figures.
  virtual void AddOutline(const TVisualLabelElement& element, QPainterPath& path,
                          const QRectF& rect, bool fullPath) const = 0;
  // False for a segment: nothing is clipped to it, and a gradient border runs along its stroke.
  virtual bool EnclosesArea() const = 0;
  // The border pen's width over the border width.
  virtual double BorderPenFactor(const TLabelElement& source) const = 0;

  // Draws what the element shows inside its body; by default its text, in the text's format.
  virtual void Draw(TVisualLabelElement& element, QPainter& painter) const;

  // What the designer shows on a label without data sources for a content that names fields
  // no data supplies; by default the element's own text.
  virtual QString TextWithoutDataSources(const TVisualLabelElement& element) const;
  // The formula text evaluated for the element's record (none without one); by default the
  // element's text.
  virtual QString FormulaText(const TVisualLabelElement& element, bool editMode,
                              const TDataRec* record) const;
  // The designer warns of fields in the formula that no data supplies.
  virtual bool WarnsOfUnboundFields() const { return true; }

  // The element's text is part of its description.
  virtual bool DescribesText() const { return true; }
  // Added to the kind's name in the element's hint (a barcode's symbology); empty: nothing.
  virtual QString KindDetail(const TLabelElement& source) const;
};

}  // namespace kp
