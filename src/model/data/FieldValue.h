// One value of one field in one print-data record, with its binary content and notes.
#pragma once

#include "model/data/FieldProps.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <memory>

namespace kp {

// Records hold their values side by side, so a value is kept small: the binary content, the
// auxiliary text and the error note, which few values have, live in a part of their own that
// exists only once one of them is set.
class TFieldValue {
 public:
  TFieldValue() = default;
  explicit TFieldValue(TFieldProps* field, QVariant value = QVariant())
      : Value(std::move(value)), Field(field) {}
  TFieldValue(TFieldValue&&) noexcept = default;
  TFieldValue& operator=(TFieldValue&&) noexcept = default;
  ~TFieldValue();

  void Clear();
  void SetValue(const QVariant& value) { Value = value; }
  // None clears; otherwise copies the value, the binary content, the text and the field link.
  // The error note is not copied.
  void Assign(const TFieldValue* source);

  // Binary content (images); empty for a plain value.
  const QByteArray& Binary() const;
  void SetBinary(const QByteArray& binary);
  // Auxiliary text kept beside the value (an SVG image, say).
  const QString& Text() const;
  void SetText(const QString& text);
  // Error note of the value.
  QVariant Error() const;
  void SetError(const QVariant& error);

  QVariant Value;
  TFieldProps* Field = nullptr;  // the catalogue's definition; compared by identity, not owned

 private:
  struct TNotes {
    QByteArray binary;
    QString text;
    QVariant error;
    bool IsEmpty() const { return binary.isEmpty() && text.isEmpty() && !error.isValid(); }
  };
  TNotes& Notes();
  // Frees the notes once nothing is left in them.
  void DropEmptyNotes();

  std::unique_ptr<TNotes> fNotes;
};

}  // namespace kp
