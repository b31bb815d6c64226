/*
 * Keeps a value with its field, and puts binary data, text and error into a separate notes block.
 * Setters create the block on demand and release it once it reports itself empty, so a plain value
 * carries none; getters work without it.
 */
#include "model/data/FieldValue.h"

namespace kp {

namespace {

// Returned by reference when there are no notes, so the getters need not create any.
const QByteArray kNoBinary;
const QString kNoText;

}  // namespace

TFieldValue::~TFieldValue() = default;

void TFieldValue::Clear() {
  Value = QVariant();
  fNotes.reset();
}

void TFieldValue::Assign(const TFieldValue* source) {
  if (!source) {
    Clear();
    return;
  }
  if (source == this) return;
  Value = source->Value;
  Field = source->Field;
  // The target keeps its own error: it must be read before the reset, which frees the notes, and
  // is put back last.
  const QVariant error = Error();
  fNotes.reset();
  if (source->fNotes) {
    SetBinary(source->fNotes->binary);
    SetText(source->fNotes->text);
  }
  SetError(error);
}

TFieldValue::TNotes& TFieldValue::Notes() {
  if (!fNotes) fNotes = std::make_unique<TNotes>();
  return *fNotes;
}

void TFieldValue::DropEmptyNotes() {
  if (fNotes && fNotes->IsEmpty()) fNotes.reset();
}

const QByteArray& TFieldValue::Binary() const { return fNotes ? fNotes->binary : kNoBinary; }

void TFieldValue::SetBinary(const QByteArray& binary) {
  if (binary.isEmpty() && !fNotes) return;
  Notes().binary = binary;
  DropEmptyNotes();
}

const QString& TFieldValue::Text() const { return fNotes ? fNotes->text : kNoText; }

void TFieldValue::SetText(const QString& text) {
  if (text.isEmpty() && !fNotes) return;
  Notes().text = text;
  DropEmptyNotes();
}

QVariant TFieldValue::Error() const { return fNotes ? fNotes->error : QVariant(); }

void TFieldValue::SetError(const QVariant& error) {
  if (!error.isValid() && !fNotes) return;
  Notes().error = error;
  DropEmptyNotes();
}

}  // namespace kp
