/*
 * Holds the values of a polygon's corners and edges and tells the owning element when one changes.
 * The setters compare first and report through DoOnChange, while Clear and Assign write the fields
 * directly and report nothing. Without an owner, changes go unreported and the template version
 * reads as 0.
 */
#include "template/LabelElementProperties.h"

#include "foundation/Exceptions.h"
#include "template/LabelElement.h"

namespace kp {

namespace {

template <class T>
const T& SameKind(const TLabelElementProperties& source) {
  const T* typed = dynamic_cast<const T*>(&source);
  if (typed == nullptr) throw TException(QStringLiteral("Invalid class typecast"));
  return *typed;
}

}  // namespace

void TLabelElementProperties::Assign(const TLabelElementProperties& source) {
  (void)source;
  // Clear is virtual, so this also resets the fields of the derived kind before that kind copies
  // its own.
  Clear();
}

int TLabelElementProperties::LabelTemplateVersion() const {
  return fOwner ? fOwner->LabelTemplateVersion() : 0;
}

void TLabelElementProperties::DoOnChange() {
  if (fOwner) fOwner->DoOnChange({});
}

void TLabelElementSide::SetVisible(bool value) {
  if (fVisible == value) return;
  fVisible = value;
  DoOnChange();
}

void TLabelElementSide::Clear() {
  TLabelElementProperties::Clear();
  fVisible = true;
}

void TLabelElementSide::Assign(const TLabelElementProperties& source) {
  // The kind is checked before anything is cleared, so a source of another kind leaves this side
  // as it was.
  const TLabelElementSide& side = SameKind<TLabelElementSide>(source);
  if (&side == this) return;
  TLabelElementProperties::Assign(source);
  fVisible = side.fVisible;
}

std::unique_ptr<TLabelElementProperties> TLabelElementSide::CreateNew(TLabelElement* owner) const {
  return std::make_unique<TLabelElementSide>(owner);
}

void TLabelElementPoint::SetLocationX(float value) {
  if (fLocationX == value) return;
  fLocationX = value;
  DoOnChange();
}

void TLabelElementPoint::SetLocationY(float value) {
  if (fLocationY == value) return;
  fLocationY = value;
  DoOnChange();
}

void TLabelElementPoint::Clear() {
  TLabelElementProperties::Clear();
  fLocationX = 0;
  fLocationY = 0;
}

void TLabelElementPoint::Assign(const TLabelElementProperties& source) {
  const TLabelElementPoint& point = SameKind<TLabelElementPoint>(source);
  // Without this exit, assigning a point to itself would clear the coordinates before they are
  // copied.
  if (&point == this) return;
  TLabelElementProperties::Assign(source);
  fLocationX = point.fLocationX;
  fLocationY = point.fLocationY;
}

std::unique_ptr<TLabelElementProperties> TLabelElementPoint::CreateNew(TLabelElement* owner) const {
  return std::make_unique<TLabelElementPoint>(owner);
}

}  // namespace kp
