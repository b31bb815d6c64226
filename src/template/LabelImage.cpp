/*
 * Holds one picture with its format name and passes each change to the owning element.
 */
#include "template/LabelImage.h"

#include "template/LabelElement.h"

namespace kp {

TLabelImage::TLabelImage(TLabelElement* owner) : fOwner(owner) { Clear(); }

TLabelImage::~TLabelImage() {
  // Cut first, so the Clear below does not call back into the element.
  fOwner = nullptr;
  Clear();
}

void TLabelImage::SetGPImage(const QImage& image, const QByteArray& format) {
  fImage = image;
  // A null image drops the format too, so no format outlives its picture.
  fFormat = image.isNull() ? QByteArray() : format;
  DoOnChange();
}

void TLabelImage::Clear() {
  fImage = QImage();
  fFormat.clear();
  DoOnChange();
}

void TLabelImage::Assign(const TLabelImage& source) {
  if (&source == this) return;
  Clear();
  // QImage shares pixel data between copies; copy() makes the picture this element's own.
  if (source.HasImage()) {
    fImage = source.fImage.copy();
    fFormat = source.fFormat;
    DoOnChange();
  }
}

void TLabelImage::DoOnChange() {
  if (fOwner) fOwner->DoOnChange({});
}

}  // namespace kp
