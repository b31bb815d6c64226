// Settings of the data-entry window of a label: the proposed quantity, which fields it asks
// for, and the user-defined field list.
#pragma once

#include "foundation/JsonHelpers.h"
#include "template/TemplateTypes.h"
#include "template/UserDefinedFields.h"

#include <QString>

namespace kp {

class TLabelTemplate;

// Setters, and fields added to or removed from UserDefinedFields, report lctData to the
// owner template.
class TPrintDataEntrySettings {
 public:
  explicit TPrintDataEntrySettings(TLabelTemplate* owner);
  TPrintDataEntrySettings(const TPrintDataEntrySettings&) = delete;
  TPrintDataEntrySettings& operator=(const TPrintDataEntrySettings&) = delete;
  ~TPrintDataEntrySettings();

  TLabelTemplate* Owner() const { return fOwner; }
  void SetOwner(TLabelTemplate* owner) { fOwner = owner; }

  QString DefaultPrintQuantity() const { return fDefaultPrintQuantity; }
  void SetDefaultPrintQuantity(const QString& value) { Store(fDefaultPrintQuantity, value); }
  bool ShowPrintQuantityField() const { return fShowPrintQuantityField; }
  void SetShowPrintQuantityField(bool value) { Store(fShowPrintQuantityField, value); }
  TFieldDisplayMode FieldDisplayMode() const { return fFieldDisplayMode; }
  void SetFieldDisplayMode(TFieldDisplayMode value) { Store(fFieldDisplayMode, value); }
  // The window opens again after each print.
  bool RepeatDataEntry() const { return fRepeatDataEntry; }
  void SetRepeatDataEntry(bool value) { Store(fRepeatDataEntry, value); }

  // Through the setters, then the user-defined fields are freed.
  void Clear();
  void Assign(const TPrintDataEntrySettings& source);
  // Empty for every index.
  QString GetDefauldFieldValue(int index) const;

  // The object of the label file; error text, always empty.
  QString ToJSON(Json& obj) const;

  TUserDefinedFields UserDefinedFields;

 private:
  template <class V>
  void Store(V& field, const V& value) {
    if (field == value) return;
    field = value;
    DoOnChange();
  }
  void DoOnChange();

  TLabelTemplate* fOwner = nullptr;  // not owned
  QString fDefaultPrintQuantity = QStringLiteral("1");
  bool fShowPrintQuantityField = true;
  TFieldDisplayMode fFieldDisplayMode = fdAllInLabel;
  bool fRepeatDataEntry = false;
};

}  // namespace kp
