/*
 * Pairs a template design with its visual elements and layers, and edits the template through the
 * current selection. The selection is held twice: as a flag on the visual elements and as the list
 * fSelectedElements, which RebuildSelection derives from the flags. Edits to the selection change
 * the template elements behind it between BeginLabelUpdate and EndLabelUpdate, which go to the
 * owning label if there is one. Zoom and view offset are view state: setting them reports a change
 * without touching the template.
 */
#include "render/VisualDesign.h"

#include "foundation/Exceptions.h"
#include "foundation/LogSaver.h"
#include "foundation/UserInteraction.h"
#include "render/VisualLabel.h"
#include "template/Design.h"
#include "template/Designs.h"
#include "template/LabelFileReader.h"
#include "template/LabelTemplate.h"

#include <algorithm>

namespace kp {

TVisualDesign::TVisualDesign(TDesign* source, TVisualLabel* owner) : Owner(owner), Source(source) {
  CreateVisualElements();
  CreateVisualLayers();
  Clear();
}

// The list holds bare pointers into VisualElements, so it is emptied before they are destroyed.
TVisualDesign::~TVisualDesign() {
  fSelectedElements.clear();
  VisualElements.reset();
  VisualLayers.reset();
}

void TVisualDesign::Clear() {
  LayerIndex = -1;
  fZoom = -1;
  fViewPointOffset = QPointF();
  PrintQuantity = 0;
  DesignPrintedCount = 0;
  CopiesPerSerialNumberCounter_Value.clear();
  CopiesPerSerialNumberCounter_PrevValue.clear();
  ClearSelection();
}

// Can be called again to rebuild the elements. The selection is carried over by template element,
// as the old visual elements are gone before the new ones exist. The remembered pointers are
// compared and not followed, so one without a counterpart selects nothing.
void TVisualDesign::CreateVisualElements() {
  std::vector<const TLabelElement*> selected;
  if (VisualElements) {
    for (const TVisualLabelElement* element : fSelectedElements)
      selected.push_back(element->Source());
    fSelectedElements.clear();
    VisualElements.reset();
  }
  VisualElements =
      std::make_unique<TVisualLabelElements>(Source ? &Source->Elements() : nullptr, this);
  for (TVisualLabelElement* element : *VisualElements)
    if (std::find(selected.begin(), selected.end(), element->Source()) != selected.end())
      element->SetSelected(true);
  RebuildSelection();
}

void TVisualDesign::CreateVisualLayers() {
  VisualLayers = std::make_unique<TVisualLabelLayers>(Source ? &Source->Layers() : nullptr, this);
}

void TVisualDesign::DoOnVisualChange(TLabelChangeTypes changeType) {
  if (Owner) Owner->DoOnVisualChange(changeType);
}

// The list comes out in the order of VisualElements, not in the order of picking.
void TVisualDesign::RebuildSelection() {
  fSelectedElements.clear();
  if (!VisualElements) return;
  for (TVisualLabelElement* element : *VisualElements)
    if (element->Selected()) fSelectedElements.push_back(element);
}

// excludeElement keeps the flag it has; it does not become selected by this.
void TVisualDesign::ClearSelection(TVisualLabelElement* excludeElement) {
  if (VisualElements)
    for (TVisualLabelElement* element : *VisualElements)
      if (element != excludeElement) element->SetSelected(false);
  RebuildSelection();
}

void TVisualDesign::BeginLabelUpdate() {
  if (Owner) Owner->BeginUpdate();
}

void TVisualDesign::EndLabelUpdate() {
  if (Owner) Owner->EndUpdate();
}

namespace {

// Positions along one axis of the selected elements' template elements.
struct TAxis {
  float (TLabelElement::*start)() const;
  float (TLabelElement::*size)() const;
  void (TLabelElement::*setStart)(float);
};

// Aligns the elements along one axis; false when "space equally" has too few elements.
bool AlignAxis(const std::vector<TVisualLabelElement*>& elements, const TAxis& axis, int option) {
  // Both option types arrive as int, so these values must agree with the numbering of
  // TLabelHorizontalAlignOption and TLabelVerticalAlignOption.
  enum { kNoChange, kStart, kCenter, kEnd, kSpaceEqually };
  if (option == kNoChange) return true;
  if (option == kSpaceEqually && elements.size() < 3) return false;
  float first = 0;
  float last = 0;
  float sizes = 0;
  // The common span is taken before anything moves, so the targets do not shift while elements are
  // being set.
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const TLabelElement& e = *elements[i]->Source();
    const float start = (e.*axis.start)();
    const float end = start + (e.*axis.size)();
    first = i == 0 ? start : std::min(first, start);
    last = i == 0 ? end : std::max(last, end);
    sizes += (e.*axis.size)();
  }
  if (option == kSpaceEqually) {
    std::vector<TLabelElement*> ordered;
    for (TVisualLabelElement* element : elements) ordered.push_back(element->Source());
    std::stable_sort(ordered.begin(), ordered.end(), [&axis](TLabelElement* a, TLabelElement* b) {
      return (a->*axis.start)() < (b->*axis.start)();
    });
    // Starts 0, 50 and 100 with sizes 10, 20 and 10 span 110 and fill 40, so the gap is 35: the
    // second moves to 45 and the third stays at 100. The next start builds on the element just
    // placed, so the order matters. Overlapping elements can make the gap negative.
    const float gap = (last - first - sizes) / static_cast<float>(ordered.size() - 1);
    for (std::size_t i = 1; i < ordered.size(); ++i) {
      const TLabelElement& previous = *ordered[i - 1];
      (ordered[i]->*axis.setStart)((previous.*axis.start)() + (previous.*axis.size)() + gap);
    }
    return true;
  }
  for (TVisualLabelElement* element : elements) {
    TLabelElement& e = *element->Source();
    const float size = (e.*axis.size)();
    if (option == kStart) (e.*axis.setStart)(first);
    // In a span from 0 to 110 an element of size 20 goes to 45; aligned to the end it goes to 90.
    if (option == kCenter) (e.*axis.setStart)((first + last) / 2 - size / 2);
    if (option == kEnd) (e.*axis.setStart)(last - size);
  }
  return true;
}

const TAxis kHorizontal{&TLabelElement::Left, &TLabelElement::Width, &TLabelElement::SetLeft};
const TAxis kVertical{&TLabelElement::Top, &TLabelElement::Height, &TLabelElement::SetTop};

}  // namespace

void TVisualDesign::AlignSelection(TLabelHorizontalAlignOption hor, TLabelVerticalAlignOption ver) {
  if (fSelectedElements.empty()) return;
  // A copy, so that a change to the selection list during the updates cannot upset the loops.
  const std::vector<TVisualLabelElement*> elements = fSelectedElements;
  BeginLabelUpdate();
  // Horizontal spacing refused for fewer than three elements leaves the vertical axis untouched
  // too.
  if (AlignAxis(elements, kHorizontal, hor)) AlignAxis(elements, kVertical, ver);
  EndLabelUpdate();
}

void TVisualDesign::ResizeSelection(TLabelResizeOption hor, TLabelResizeOption ver) {
  if (fSelectedElements.empty()) return;
  const std::vector<TVisualLabelElement*> elements = fSelectedElements;
  BeginLabelUpdate();
  // The target size is settled over the whole selection before any element is set: widths 30, 50
  // and 20 give 20 for roSmallest and 50 for roLargest.
  float width = elements.front()->Source()->Width();
  float height = elements.front()->Source()->Height();
  for (const TVisualLabelElement* element : elements) {
    const float w = element->Source()->Width();
    const float h = element->Source()->Height();
    if (hor == roSmallest) width = std::min(width, w);
    if (hor == roLargest) width = std::max(width, w);
    if (ver == roSmallest) height = std::min(height, h);
    if (ver == roLargest) height = std::max(height, h);
  }
  for (TVisualLabelElement* element : elements) {
    if (hor != roNoChange) element->Source()->SetWidth(width);
    if (ver != roNoChange) element->Source()->SetHeight(height);
  }
  EndLabelUpdate();
}

// Needs a Source. The template's element list takes ownership of the copy, and the visual element
// added after it refers to that copy.
TVisualLabelElement* TVisualDesign::AppendCopyOf(const TLabelElement& element) {
  auto copy = std::make_unique<TLabelElement>(Source);
  copy->Assign(element);
  // Set after Assign, so that the copy ends with an ID of its own whatever Assign brought along.
  copy->SetID(Source->Elements().GetNextElementID());
  TLabelElement* added = Source->Elements().Add(std::move(copy));
  TVisualLabelElement* visual =
      VisualElements->Add(std::make_unique<TVisualLabelElement>(added, this, false));
  visual->SetSelected(true);
  return visual;
}

void TVisualDesign::RepeatElement(TLabelElementRepeatDirection direction, int count) {
  BeginLabelUpdate();
  // ClearSelection empties the list, so the originals are remembered first; afterwards the copies
  // are the selected ones.
  const std::vector<TVisualLabelElement*> remembered = fSelectedElements;
  ClearSelection();
  for (const TVisualLabelElement* element : remembered) {
    const TLabelElement& source = *element->Source();
    for (int k = 1; k <= count; ++k) {
      TVisualLabelElement* visual = AppendCopyOf(source);
      TLabelElement& copy = *visual->Source();
      switch (direction) {
        case lerdDown:
          // Offsets count from the original and not from the previous copy: top 5 and height 10
          // give 15, 25 and 35 for three copies.
          copy.SetTop(source.Top() + k * source.Height());
          break;
        case lerdRight:
          copy.SetLeft(source.Left() + k * source.Width());
          break;
        case lerdUp:
          copy.SetTop(source.Top() - k * source.Height());
          break;
        case lerdLeft:
          copy.SetLeft(source.Left() - k * source.Width());
          break;
      }
    }
  }
  EndLabelUpdate();
}

void TVisualDesign::DeleteSelection() {
  BeginLabelUpdate();
  // The index stays put after a deletion, as the next element moves into its place. A selected
  // element whose template element is not in Source is skipped.
  for (int i = 0; i < VisualElements->Count();) {
    TVisualLabelElement* element = VisualElements->Items(i);
    const int sourceIndex = Source->Elements().IndexOf(element->Source());
    if (!element->Selected() || sourceIndex < 0) {
      ++i;
      continue;
    }
    // The visual element refers to the template element: it goes first.
    VisualElements->Delete(i);
    Source->Elements().Delete(sourceIndex);
  }
  // The list still points at deleted elements until here, so it is rebuilt before the update ends
  // and others may look at it.
  RebuildSelection();
  EndLabelUpdate();
}

void TVisualDesign::CopySelectedToClipboard() {
  if (!UserInteraction().HasClipboard()) return;
  // The elements travel as a whole label template in JSON, in its first design, which is where
  // PasteFromClipboard looks for them. An empty selection still replaces the clipboard text.
  TLabelTemplate clipboardLabel;
  TDesign* design = clipboardLabel.Designs().First();
  for (const TVisualLabelElement* element : fSelectedElements) {
    auto copy = std::make_unique<TLabelElement>(design);
    copy->Assign(*element->Source());
    design->Elements().Add(std::move(copy));
  }
  UserInteraction().SetClipboardText(clipboardLabel.ToJSON_Formatted());
}

void TVisualDesign::PasteFromClipboard() {
  if (!UserInteraction().HasClipboard()) return;
  BeginLabelUpdate();
  try {
    TLabelTemplate clipboardLabel;
    // An empty result means the text was read. The selection is cleared after that, so clipboard
    // text that is no label leaves it as it was.
    if (LabelTemplateFromJSONText(UserInteraction().GetClipboardText(), clipboardLabel).isEmpty() &&
        !clipboardLabel.Designs().IsEmpty()) {
      ClearSelection();
      for (const TLabelElement* element : clipboardLabel.Designs().First()->Elements())
        AppendCopyOf(*element);
    }
  } catch (...) {
    // What was pasted before the failure stays.
    AddToLog(QStringLiteral("PasteFromClipboard error. ") + CurrentExceptionMessage(), lmtError);
  }
  EndLabelUpdate();
}

void TVisualDesign::SetZoom(double value) {
  // Negative values pass unclamped, as -1 is the value that Clear and ResetView set; 0 becomes
  // 0.01 and 500 becomes 100. Comparing after the clamp avoids a report when the zoom stays at its
  // limit.
  if (value >= 0) value = std::clamp(value, 0.01, 100.0);
  if (value == fZoom) return;
  fZoom = value;
  DoOnVisualChange({});
}

void TVisualDesign::SetViewPointOffset(const QPointF& value) {
  if (value == fViewPointOffset) return;
  fViewPointOffset = value;
  DoOnVisualChange({});
}

// Unlike the two setters this reports no change, so a caller that needs a redraw must ask for it.
void TVisualDesign::ResetView() {
  fZoom = -1;
  fViewPointOffset = QPointF();
}

TVisualLabelElement* TVisualDesign::GetFirstElement(const TVisualDesign* vd) {
  if (vd == nullptr || !vd->VisualElements || vd->VisualElements->IsEmpty()) return nullptr;
  return vd->VisualElements->First();
}

// The first match in element order wins, and null means that no counter asks for two or more
// copies outside the csLabelsPerPage scope.
TVisualLabelElement* TVisualDesign::GetElementForCopiesPerSerialNumberFeature() const {
  for (TVisualLabelElement* element : *VisualElements) {
    const TCounterSettings& counter = element->Source()->CounterSettings();
    if (counter.CopiesPerSerialNumber() >= 2 && counter.Scope() != csLabelsPerPage) return element;
  }
  return nullptr;
}

TVisualDesigns::TVisualDesigns(TDesigns* source, TVisualLabel* owner)
    : fOwner(owner), fSource(source) {
  // Visual designs follow the order of the template's designs; a null source leaves the collection
  // empty.
  if (source != nullptr)
    for (TDesign* design : *source) Add(std::make_unique<TVisualDesign>(design, owner));
}

}  // namespace kp
