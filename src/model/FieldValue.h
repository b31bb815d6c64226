// One value of one field in one print-data record, with its binary content and notes.
#pragma once

#include "model/FieldProps.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace kp {

class TFieldValue {
 public:
  void Clear();
  void SetValue(const QVariant& value) { Value = value; }
  // None clears; otherwise copies the value, the binary content, the text and the field link.
  // The error note is not copied.
  void Assign(const TFieldValue* source);

  QVariant Value;
  TFieldProps* Field = nullptr;  // the catalogue's definition; compared by identity, not owned
  QByteArray Binary;             // binary content (images); empty for a plain value
  QString Text;                  // auxiliary text kept beside the value (an SVG image, say)
  QVariant Error;                // error note of the value
};

}  // namespace kp
