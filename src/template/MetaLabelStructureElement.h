// One entry of a meta label section: the label to print, with its condition and quantity.
#pragma once

#include <QString>
#include "foundation/JsonHelpers.h"

namespace kp {

class TMetaLabelStructure;

// Setters report lctData through the owning structure to the template.
class TMetaLabelStructureElement {
 public:
  explicit TMetaLabelStructureElement(TMetaLabelStructure* owner);
  TMetaLabelStructureElement(const TMetaLabelStructureElement&) = delete;
  TMetaLabelStructureElement& operator=(const TMetaLabelStructureElement&) = delete;
  ~TMetaLabelStructureElement() { fOwner = nullptr; }

  TMetaLabelStructure* Owner() const { return fOwner; }
  void SetOwner(TMetaLabelStructure* owner) { fOwner = owner; }

  // Location of the label to print; folder macros allowed.
  QString TemplateLocation() const { return fTemplateLocation; }
  void SetTemplateLocation(const QString& value) { Store(fTemplateLocation, value); }
  // Writes the location without a report (location resolution before printing).
  void StoreTemplateLocation(const QString& value) { fTemplateLocation = value; }
  // When not empty apart from its marker, its result is the location printed instead.
  QString FormulaToGetTemplateName() const { return fFormulaToGetTemplateName; }
  void SetFormulaToGetTemplateName(const QString& value) {
    Store(fFormulaToGetTemplateName, value);
  }
  // Group sections: the field (by template variable name) whose value defines the groups.
  QString GroupFieldName() const { return fGroupFieldName; }
  void SetGroupFieldName(const QString& value) { Store(fGroupFieldName, value); }
  bool ConditionalPrint() const { return fConditionalPrint; }
  void SetConditionalPrint(bool value) { Store(fConditionalPrint, value); }
  QString ConditionalPrintFormula() const { return fConditionalPrintFormula; }
  void SetConditionalPrintFormula(const QString& value) { Store(fConditionalPrintFormula, value); }
  // When not empty apart from its marker, its result sets the number of copies.
  QString PrintQuantityFormula() const { return fPrintQuantityFormula; }
  void SetPrintQuantityFormula(const QString& value) { Store(fPrintQuantityFormula, value); }

  // Through the setters.
  void Clear();
  void Assign(const TMetaLabelStructureElement& source);

  // The object of the label file; error text, always empty.
  QString ToJSON(Json& obj) const;
  int LabelTemplateVersion() const;

 private:
  template <class V>
  void Store(V& field, const V& value) {
    if (field == value) return;
    field = value;
    DoOnChange();
  }
  void DoOnChange();

  TMetaLabelStructure* fOwner = nullptr;  // not owned
  QString fTemplateLocation;
  QString fFormulaToGetTemplateName;
  QString fGroupFieldName;
  bool fConditionalPrint = false;
  QString fConditionalPrintFormula;
  QString fPrintQuantityFormula;
};

}  // namespace kp
