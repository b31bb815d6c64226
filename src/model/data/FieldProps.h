// The definition of one data field or template variable: its names, value type, display
// settings and the per-field settings that data sources apply while loading.
#pragma once

#include "model/data/FieldTypes.h"

#include <QString>
#include <QVariant>

#include <atomic>

namespace kp {

class TTransientFields;

// Definitions are not copyable; copies are made with Assign. The members that readers change
// on shared catalogue definitions while other threads read them (data type, variable type,
// IsRecordDetails, SortDesc) are atomic.
class TFieldProps {
 public:
  TFieldProps();
  virtual ~TFieldProps() = default;
  TFieldProps(const TFieldProps&) = delete;
  TFieldProps& operator=(const TFieldProps&) = delete;

  // The alias when TemplateVarAliasIsTheName is set and the alias is not empty; else the name.
  QString TemplateVarName() const;
  void SetTemplateVarName(const QString& name) { fTemplateVarName = name; }
  QString StoredTemplateVarName() const { return fTemplateVarName; }
  // Empty when the alias is the name.
  QString TemplateVarAlias() const;
  void SetTemplateVarAlias(const QString& alias) { fTemplateVarAlias = alias; }
  QString StoredTemplateVarAlias() const { return fTemplateVarAlias; }

  TFieldDataType FieldDataType() const { return fFieldDataType.load(); }
  // The built-in PrintQuantity field stays ptString whatever is set (while the field
  // catalogue exists); any other definition takes the type as given.
  void SetFieldDataType(TFieldDataType type);

  // Copies everything but IsGeneral and NotNullValue; the field settings only when
  // withoutFieldSettings is false.
  void Assign(const TFieldProps& source, bool withoutFieldSettings = false);
  // Copies only the field settings (alias, the per-field loading settings, last the type).
  void SetFieldSettingsFromAnotherField(const TFieldProps& source);

  QString GetAliasOrTemplateVarName() const;
  // The first non-empty of TemplateVarCaption, Caption, TemplateVarName.
  QString GetCaptionOrTemplateVarName() const;
  // "Field: [Name]", with " / [Alias]" when there is an alias.
  QString GetHint() const;

  QString FieldName;
  int FieldSize = 250;
  TFieldPurposeType FieldPurposeType = fptCatalogField;
  QString Caption;
  std::atomic<TTemplateVarType> TemplateVarType{tvtDataField};
  QString TemplateVarCaption;
  bool TemplateVarAliasIsTheName = false;
  // Field settings kept by data sources.
  QString ValueDelimiters;
  QString FormulaToGetFieldValue;
  bool ConvertRelativePathToAbsolute = false;
  bool UseAsSourceForPrintQuantity = false;
  bool GroupPrintedPagesByThisField = false;
  bool IsBarcodeField = false;
  bool IsQuickSearchField = false;
  TConvertRichTextToHTML ConvertRichTextToHTML = crtNone;
  QString CellAddress;
  //
  bool IsMultiLine = false;
  int Index = 0;
  bool IsGeneral = false;
  QVariant NotNullValue;
  bool IsUniqueIndex = false;
  bool IsUsedInPrintServer = false;
  QString GetTextLastValue;
  QString GetTextLastTextOut;
  int DefColWidth = 100;
  bool DefColVisible = false;
  std::atomic<bool> SortDesc{false};
  std::atomic<bool> IsRecordDetails{false};
  // Set while the field is a transient one of the catalogue (TransientFields.h): only print
  // data of a request brought it, and it goes with the last record that uses it.
  std::atomic<TTransientFields*> TransientOwner{nullptr};

 private:
  QString fTemplateVarName;
  QString fTemplateVarAlias;
  std::atomic<TFieldDataType> fFieldDataType{ptString};
};

}  // namespace kp
