// Settings of an element that is a control of a data-entry form.
#pragma once

#include "foundation/JsonHelpers.h"
#include "template/ElementTypes.h"

#include <QString>

namespace kp {

class TLabelElement;

class TFormControlProps {
 public:
  explicit TFormControlProps(TLabelElement* owner) : fOwner(owner) { Clear(); }
  TFormControlProps(const TFormControlProps&) = delete;
  TFormControlProps& operator=(const TFormControlProps&) = delete;
  ~TFormControlProps() { fOwner = nullptr; }

  TLabelElement* Owner() const { return fOwner; }
  void SetOwner(TLabelElement* owner) { fOwner = owner; }

  // Name of the data field the control reads and writes.
  QString DataField() const { return fDataField; }
  void SetDataField(const QString& value);
  TFormControlInitValueSource InitValueSource() const { return fInitValueSource; }
  void SetInitValueSource(TFormControlInitValueSource value);
  bool IsButtonCloseForm() const { return fIsButtonCloseForm; }
  void SetIsButtonCloseForm(bool value);
  QString ButtonOnClickScript() const { return fButtonOnClickScript; }
  // A script that is empty after trimming becomes an empty JavaScript-marked script.
  void SetButtonOnClickScript(const QString& value);
  TFormButtonOnClickAction ButtonOnClickAction() const { return fButtonOnClickAction; }
  void SetButtonOnClickAction(TFormButtonOnClickAction value);
  TFormInputFieldType InputFieldType() const { return fInputFieldType; }
  void SetInputFieldType(TFormInputFieldType value);
  QString InputFieldMask() const { return fInputFieldMask; }
  void SetInputFieldMask(const QString& value);

  // The defaults, written without reports.
  void Clear();
  void Assign(const TFormControlProps& source);

  // The object of the label file; error text, always empty.
  QString ToJSON(Json& obj) const;

 private:
  template <class V>
  void Store(V& field, const V& value);

  TLabelElement* fOwner = nullptr;  // not owned
  QString fDataField;
  TFormControlInitValueSource fInitValueSource = ivsElement;
  bool fIsButtonCloseForm = true;
  QString fButtonOnClickScript;
  TFormButtonOnClickAction fButtonOnClickAction = bcaNone;
  TFormInputFieldType fInputFieldType = iftText;
  QString fInputFieldMask;
};

}  // namespace kp
