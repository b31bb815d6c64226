/*
 * Resets, copies and writes one entry of a meta label section. Clear and Assign go through the
 * setters, so a field whose value really changes is reported to the owning structure, and an entry
 * without an owner changes silently. ToJSON writes the fields in the form of the label file.
 */
#include "template/MetaLabelStructureElement.h"

#include "foundation/ContentType.h"
#include "model/settings/FolderMacros.h"
#include "template/LabelFileValues.h"
#include "template/MetaLabelStructure.h"

namespace kp {

TMetaLabelStructureElement::TMetaLabelStructureElement(TMetaLabelStructure* owner) : fOwner(owner) {
  Clear();
}

void TMetaLabelStructureElement::Clear() {
  // A formula without content still carries its marker, so the three formula fields are reset to
  // the marker and not to an empty string.
  const QString formula = ContentTypeMarker(ctFormula);
  SetTemplateLocation(QString());
  SetFormulaToGetTemplateName(formula);
  SetGroupFieldName(QString());
  SetConditionalPrint(false);
  SetConditionalPrintFormula(formula);
  SetPrintQuantityFormula(formula);
}

void TMetaLabelStructureElement::Assign(const TMetaLabelStructureElement& source) {
  if (&source == this) return;
  Clear();
  SetTemplateLocation(source.fTemplateLocation);
  SetFormulaToGetTemplateName(source.fFormulaToGetTemplateName);
  SetGroupFieldName(source.fGroupFieldName);
  SetConditionalPrintFormula(source.fConditionalPrintFormula);
  SetConditionalPrint(source.fConditionalPrint);
  SetPrintQuantityFormula(source.fPrintQuantityFormula);
}

int TMetaLabelStructureElement::LabelTemplateVersion() const {
  return fOwner ? fOwner->LabelTemplateVersion() : 0;
}

void TMetaLabelStructureElement::DoOnChange() {
  if (fOwner) fOwner->DoOnChange();
}

QString TMetaLabelStructureElement::ToJSON(Json& obj) const {
  // The folder macros are put back for the file only; the entry keeps its location as it stands.
  obj["labelLocation"] = TextToJSON(CollapseFolderMacros(fTemplateLocation));
  obj["formulaToGetLabelLocation"] = TextToJSON(fFormulaToGetTemplateName);
  obj["groupFieldName"] = TextToJSON(fGroupFieldName);
  obj["conditionalPrint"] = fConditionalPrint;
  obj["conditionalPrintFormula"] = TextToJSON(fConditionalPrintFormula);
  obj["printQuantityFormula"] = TextToJSON(fPrintQuantityFormula);
  return {};
}

}  // namespace kp
