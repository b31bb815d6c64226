/*
 * Resolves a field's effective name from its stored name and alias, guards its data type and
 * copies definitions in whole or in part. The stored alias plays one of two roles: with
 * TemplateVarAliasIsTheName it replaces the name and TemplateVarAlias() reports none, otherwise it
 * stands beside the name. Both copying methods set the type through SetFieldDataType, so its
 * exception for one catalogue field holds for copies too.
 */
#include "model/data/FieldProps.h"

#include "foundation/ContentType.h"
#include "foundation/LangConst.h"
#include "model/data/AllFieldsMain.h"

namespace kp {

TFieldProps::TFieldProps() : FormulaToGetFieldValue(ContentTypeMarker(ctFormula)) {}

QString TFieldProps::TemplateVarName() const {
  if (TemplateVarAliasIsTheName && !fTemplateVarAlias.isEmpty()) return fTemplateVarAlias;
  return fTemplateVarName;
}

QString TFieldProps::TemplateVarAlias() const {
  return TemplateVarAliasIsTheName ? QString() : fTemplateVarAlias;
}

void TFieldProps::SetFieldDataType(TFieldDataType type) {
  if (fFieldDataType.load() == type) return;
  if (type != ptString) {
    // The stored names are compared, so an alias on either side does not affect the match. Without
    // a catalogue the type is taken as given.
    const TAllFieldsMain* catalogue = AllFieldsMain();
    if (catalogue && catalogue->PrintQuantity &&
        SameNameAscii(fTemplateVarName, catalogue->PrintQuantity->StoredTemplateVarName()))
      type = ptString;
  }
  fFieldDataType.store(type);
}

void TFieldProps::Assign(const TFieldProps& source, bool withoutFieldSettings) {
  if (&source == this) return;
  FieldName = source.FieldName;
  FieldSize = source.FieldSize;
  fTemplateVarName = source.fTemplateVarName;
  fTemplateVarAlias = source.fTemplateVarAlias;
  TemplateVarAliasIsTheName = source.TemplateVarAliasIsTheName;
  // The explicit load() is needed because std::atomic has no copy assignment.
  TemplateVarType = source.TemplateVarType.load();
  TemplateVarCaption = source.TemplateVarCaption;
  // Must follow the copying of fTemplateVarName, which the type check reads; earlier it would
  // judge this definition by its old name.
  SetFieldDataType(source.FieldDataType());
  Caption = source.Caption;
  IsMultiLine = source.IsMultiLine;
  Index = source.Index;
  GetTextLastValue = source.GetTextLastValue;
  GetTextLastTextOut = source.GetTextLastTextOut;
  DefColWidth = source.DefColWidth;
  DefColVisible = source.DefColVisible;
  IsUniqueIndex = source.IsUniqueIndex;
  FieldPurposeType = source.FieldPurposeType;
  IsUsedInPrintServer = source.IsUsedInPrintServer;
  SortDesc = source.SortDesc.load();
  IsRecordDetails = source.IsRecordDetails.load();
  // Even the short form has copied alias and data type by now; the settings below keep their
  // values.
  if (withoutFieldSettings) return;
  ValueDelimiters = source.ValueDelimiters;
  FormulaToGetFieldValue = source.FormulaToGetFieldValue;
  ConvertRelativePathToAbsolute = source.ConvertRelativePathToAbsolute;
  UseAsSourceForPrintQuantity = source.UseAsSourceForPrintQuantity;
  GroupPrintedPagesByThisField = source.GroupPrintedPagesByThisField;
  IsBarcodeField = source.IsBarcodeField;
  ConvertRichTextToHTML = source.ConvertRichTextToHTML;
  CellAddress = source.CellAddress;
  IsQuickSearchField = source.IsQuickSearchField;
}

// The target keeps its own stored name, so the type check at the end goes by that name and not the
// source's.
void TFieldProps::SetFieldSettingsFromAnotherField(const TFieldProps& source) {
  if (&source == this) return;
  fTemplateVarAlias = source.fTemplateVarAlias;
  TemplateVarAliasIsTheName = source.TemplateVarAliasIsTheName;
  ValueDelimiters = source.ValueDelimiters;
  FormulaToGetFieldValue = source.FormulaToGetFieldValue;
  ConvertRelativePathToAbsolute = source.ConvertRelativePathToAbsolute;
  UseAsSourceForPrintQuantity = source.UseAsSourceForPrintQuantity;
  GroupPrintedPagesByThisField = source.GroupPrintedPagesByThisField;
  IsBarcodeField = source.IsBarcodeField;
  ConvertRichTextToHTML = source.ConvertRichTextToHTML;
  CellAddress = source.CellAddress;
  IsQuickSearchField = source.IsQuickSearchField;
  SetFieldDataType(source.FieldDataType());
}

QString TFieldProps::GetAliasOrTemplateVarName() const {
  const QString alias = TemplateVarAlias();
  return alias.isEmpty() ? TemplateVarName() : alias;
}

QString TFieldProps::GetCaptionOrTemplateVarName() const {
  if (!TemplateVarCaption.isEmpty()) return TemplateVarCaption;
  if (!Caption.isEmpty()) return Caption;
  return TemplateVarName();
}

QString TFieldProps::GetHint() const {
  // Qty with the separate alias Amount ends in ": [Qty] / [Amount]"; once the alias is the name,
  // the hint ends in ": [Amount]".
  QString hint =
      GetLangConst(QStringLiteral("cMsg199")) % QStringLiteral(": [") % TemplateVarName() % ']';
  const QString alias = TemplateVarAlias();
  if (!alias.isEmpty()) hint += QStringLiteral(" / [") % alias % ']';
  return hint;
}

}  // namespace kp
