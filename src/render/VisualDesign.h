// The drawable side of one template design: its visual elements and layers, the designer's
// selection, zoom and view position, per-design print counters, and the editing operations on
// the selection (align, resize, repeat, delete, copy and paste through the clipboard).
#pragma once

#include "render/VisualLabelElements.h"
#include "template/ElementTypes.h"
#include "template/OwnedList.h"
#include "template/TemplateTypes.h"

#include <QPointF>
#include <QString>

#include <memory>
#include <vector>

namespace kp {

class TDesign;
class TDesigns;
class TVisualLabel;

enum TLabelHorizontalAlignOption { haNoChange, haLeft, haCenter, haRight, haSpaceEqually };
enum TLabelVerticalAlignOption { vaNoChange, vaTop, vaCenter, vaBottom, vaSpaceEqually };
enum TLabelResizeOption { roNoChange, roSmallest, roLargest };

// Editing works on the template elements (Left, Top, Width, Height in millimetres; a line's
// height is its border width) through their setters, each operation inside one update of the
// label, so the label reports once.
class TVisualDesign {
 public:
  TVisualDesign(TDesign* source, TVisualLabel* owner);
  TVisualDesign(const TVisualDesign&) = delete;
  TVisualDesign& operator=(const TVisualDesign&) = delete;
  ~TVisualDesign();

  // Counters, layer choice and view back to their defaults without reports; no selection.
  void Clear();
  // Builds the elements again over the template design's, keeping the selection.
  void CreateVisualElements();
  void CreateVisualLayers();
  // Passes a visual change to the label.
  void DoOnVisualChange(TLabelChangeTypes changeType);

  // The selected elements in element order; the list does not own them.
  const std::vector<TVisualLabelElement*>& SelectedElements() const { return fSelectedElements; }
  const std::vector<TVisualLabelElement*>& GetSelectedElements() const { return fSelectedElements; }
  // Deselects every element but the excluded one.
  void ClearSelection(TVisualLabelElement* excludeElement = nullptr);
  void RebuildSelection();

  void AlignSelection(TLabelHorizontalAlignOption hor, TLabelVerticalAlignOption ver);
  void ResizeSelection(TLabelResizeOption hor, TLabelResizeOption ver);
  // Count copies of each selected element, touching each other in the direction; afterwards
  // exactly the copies are selected.
  void RepeatElement(TLabelElementRepeatDirection direction, int count);
  void DeleteSelection();
  // A label file in its current JSON form whose first design holds copies of the selected
  // elements, as plain text on the clipboard.
  void CopySelectedToClipboard();
  // The elements of the clipboard label's first design, with new IDs, selected; a text that
  // is no label pastes nothing.
  void PasteFromClipboard();

  double Zoom() const { return fZoom; }
  // A negative value stays as given (no zoom chosen); others are kept within 0.01 .. 100.
  void SetZoom(double value);
  QPointF ViewPointOffset() const { return fViewPointOffset; }
  void SetViewPointOffset(const QPointF& value);
  // Zoom -1 and offset (0, 0), written without a report.
  void ResetView();

  // Called by the formula editor, which comes later.
  static TVisualLabelElement* GetFirstElement(const TVisualDesign* vd);
  // The first element whose counter prints 2 or more copies per number outside the
  // labels-per-page scope.
  TVisualLabelElement* GetElementForCopiesPerSerialNumberFeature() const;

  TVisualLabel* Owner = nullptr;  // not owned
  TDesign* Source = nullptr;      // not owned
  // When 0 or above, only the elements of this layer are drawn.
  int LayerIndex = -1;
  std::unique_ptr<TVisualLabelElements> VisualElements;
  std::unique_ptr<TVisualLabelLayers> VisualLayers;
  int PrintQuantity = 0;
  int DesignPrintedCount = 0;
  QString CopiesPerSerialNumberCounter_Value;
  QString CopiesPerSerialNumberCounter_PrevValue;

 private:
  void BeginLabelUpdate();
  void EndLabelUpdate();
  // Appends a template element to the design with the next free ID and selects its new
  // visual element.
  TVisualLabelElement* AppendCopyOf(const TLabelElement& element);

  std::vector<TVisualLabelElement*> fSelectedElements;
  double fZoom = -1;
  QPointF fViewPointOffset;
};

class TVisualDesigns : public TOwnedList<TVisualDesign> {
 public:
  // One visual design per template design, in order.
  TVisualDesigns(TDesigns* source, TVisualLabel* owner);

  TVisualLabel* Owner() const { return fOwner; }
  TDesigns* Source() const { return fSource; }

 private:
  TVisualLabel* fOwner = nullptr;  // not owned
  TDesigns* fSource = nullptr;     // not owned
};

}  // namespace kp
