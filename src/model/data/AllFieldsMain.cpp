/*
 * Builds the catalogue's built-in definitions in a fixed order and keeps a direct pointer to each.
 * The order carries meaning: Index follows it, and the general template variables are collected
 * from whatever the list holds at that moment. AddBuiltIn does the common set-up, while small
 * lambdas supply the settings shared by the print log columns, the counters and the print server
 * fields. A last pass gives the catalogue fields their template variable names, after which the
 * hook for further set-up is called.
 */
#include "model/data/AllFieldsMain.h"

#include "foundation/LangConst.h"
#include "model/ModelContext.h"

#include <memory>

namespace kp {

// Appends without looking for an existing definition of the same name, unlike GetOrAddField, so
// the constructor has to keep the names distinct. Empty names are accepted; such a definition is
// not found by that kind of name.
TFieldProps* TAllFieldsMain::AddBuiltIn(const QString& templateVarName, const QString& fieldName,
                                        const QString& caption, TFieldPurposeType purpose,
                                        TTemplateVarType varType, TFieldDataType dataType,
                                        int fieldSize) {
  auto field = std::make_unique<TFieldProps>();
  field->SetTemplateVarName(templateVarName);
  field->FieldName = fieldName;
  field->Caption = caption;
  field->FieldPurposeType = purpose;
  field->TemplateVarType = varType;
  field->SetFieldDataType(dataType);
  field->FieldSize = fieldSize;
  // Count() and Add() lock separately, so the number equals the position only while nobody else
  // adds, as during construction. CurrentDate gets 0 and PrintJobs_UserName, the eleventh, gets
  // 10.
  field->Index = Count();
  return Add(std::move(field));
}

TAllFieldsMain::TAllFieldsMain() {
  const QString none;
  const auto var = fptTemplateVar;
  const auto other = tvtOtherTemplateVar;

  CurrentDate = AddBuiltIn("CurrentDate", none, LangConst("cVar_CurrentDate_Caption"), var,
                           tvtDateTime, ptDate);
  // Six of these general variables (selectedPrinter, label, labelName, designName, LabelCreateDate
  // and UserName) are the ones SetCommonDynamicValues fills in a record.
  printer = AddBuiltIn("printer", "printer", LangConst("cMsg736"), var, other, ptString, 500);
  selectedPrinter = AddBuiltIn("_selectedPrinter", "_selectedPrinter", LangConst("cMsg739"), var,
                               other, ptString, 500);
  label = AddBuiltIn("label", "label", LangConst("cLabel_Location"), var, other, ptString, 500);
  labelName =
      AddBuiltIn("_labelName", "_labelName", LangConst("cMsg737"), var, other, ptString, 500);
  designName =
      AddBuiltIn("_designName", "_designName", LangConst("cMsg738"), var, other, ptString, 500);
  outputFile =
      AddBuiltIn("outputFile", "outputFile", LangConst("cMsg741"), var, other, ptString, 500);
  LabelCreateDate = AddBuiltIn("LabelCreateDate", "LabelCreateDate",
                               LangConst("cTemplates_CreateDateTime"), var, other, ptDate);
  LabelCreateDate->TemplateVarCaption = LangConst("cTemplates_CreateDateTime_Name");
  LabelCreateDate->DefColWidth = 120;
  UserName = AddBuiltIn("UserName", "UserName", LangConst("cUserName"), var, other, ptString);
  PrintQuantity = AddBuiltIn("PrintQuantity", "PrintQuantity",
                             LangConst("cParamPrintQuantity_Caption"), var, other, ptString, 30);
  PrintQuantity->DefColWidth = 130;
  PrintQuantity->DefColVisible = true;

  // Must run before any other definition is added: the list now holds just the ten general
  // variables, and whatever is in it here ends up in GeneralTemplateVars.
  for (TFieldProps* field : Items()) {
    field->FieldPurposeType = fptTemplateVar;
    GeneralTemplateVars.push_back(field);
  }

  // The template variable name stays empty here; the loop near the end of the constructor copies
  // it from the field name. Until then these columns are found by field name only.
  const auto column = [this](const char* fieldName, TFieldDataType dataType, int fieldSize = 250) {
    return AddBuiltIn(QString(), QString::fromLatin1(fieldName), QString(), fptCatalogField,
                      tvtDataField, dataType, fieldSize);
  };
  PrintJobs_UserName = column("PrintJobs_UserName", ptString);
  PrintJobs_SysUserName = column("PrintJobs_SysUserName", ptString);
  PrintJobs_CompName = column("PrintJobs_CompName", ptString);
  PrintJobs_DateTime = column("PrintJobs_DateTime", ptDate);
  PrintJobs_PrinterName = column("PrintJobs_PrinterName", ptString);
  PrintJobs_LabelName = column("PrintJobs_LabelName", ptString);
  PrintJobs_JobLocation = column("PrintJobs_JobLocation", ptString, 500);
  PrintJobs_PrintQuantity = column("PrintJobs_PrintQuantity", ptString);
  PrintJobs_Error = column("PrintJobs_Error", ptString, 500);
  PrintJobs_Other = column("PrintJobs_Other", ptString, 501);
  ID = column("ID", ptString);

  ExcelEmbeddedImage =
      AddBuiltIn(none, "ExcelEmbeddedImage", LangConst("cVar_ExcelEmbeddedImage_Caption"),
                 fptCatalogField, tvtDataField, ptString);
  ExcelEmbeddedImage->DefColWidth = 350;
  ExcelEmbeddedImage->DefColVisible = true;
  IsSelectedForPrint = AddBuiltIn(none, "IsSelectedForPrint", "Selected For Print", fptCatalogField,
                                  tvtDataField, ptBoolean);
  IsSelectedForPrint->IsGeneral = true;
  IsSelectedForPrint->DefColWidth = 74;

  // Counters have a template variable name but no field name, and the caption key is put together
  // from the name: "LabelCounter" reads "cCounter_LabelCounter_Caption". Renaming a counter
  // therefore needs a matching language entry.
  const auto counter = [this](const char* name) {
    const QString varName = QString::fromLatin1(name);
    return AddBuiltIn(varName, QString(), GetLangConst("cCounter_" % varName % "_Caption"),
                      fptTemplateVar, tvtCounter, ptInteger);
  };
  TotalLabels = counter("TotalLabels");
  LabelCounter = counter("LabelCounter");
  LabelCounterDec = counter("LabelCounterDec");
  TotalLabelsPerRecord = counter("TotalLabelsPerRecord");
  LabelCounterPerRecord = counter("LabelCounterPerRecord");
  LabelCounterPerRecordDec = counter("LabelCounterPerRecordDec");
  TotalLabelsPerDesign = counter("TotalLabelsPerDesign");
  LabelCounterPerDesign = counter("LabelCounterPerDesign");
  LabelCounterPerDesignDec = counter("LabelCounterPerDesignDec");
  TotalLabelsPerPage = counter("TotalLabelsPerPage");
  LabelCounterPerPage = counter("LabelCounterPerPage");
  LabelCounterPerPageDec = counter("LabelCounterPerPageDec");
  TotalDataRecords = counter("TotalDataRecords");
  DataRecordCounter = counter("DataRecordCounter");
  DataRecordCounterDec = counter("DataRecordCounterDec");

  CounterCalculatedValue =
      AddBuiltIn("Counter Calculated Value", none, none, var, other, ptInteger);
  // With neither a template variable name nor a field name, the two auxiliary definitions are out
  // of reach of the name lookups and are used through their pointers.
  AuxiliaryInteger = AddBuiltIn(none, none, none, fptAuxiliary, tvtDataField, ptInteger);
  AuxiliaryBoolean = AddBuiltIn(none, none, none, fptAuxiliary, tvtDataField, ptBoolean);

  const auto printServerField = [this](const char* name) {
    const QString varName = QString::fromLatin1(name);
    TFieldProps* field =
        AddBuiltIn(varName, QString(), varName, fptAuxiliary, tvtDataField, ptString);
    // Replaces the position set by AddBuiltIn, which would be 41 to 43 for these three. Index is
    // therefore not unique in the catalogue, since CurrentDate also has 0; IndexOf gives the real
    // position.
    field->Index = 0;
    field->IsUsedInPrintServer = true;
    return field;
  };
  printserver_LastError = printServerField("printserver.LastError");
  printserver_FilePath = printServerField("printserver.FilePath");
  printserver_BackupFilePath = printServerField("printserver.BackupFilePath");

  // Covers the print log columns, ID, ExcelEmbeddedImage and IsSelectedForPrint, so that
  // "PrintJobs_Error", for example, resolves by either kind of name. It has to follow the last
  // fptCatalogField addition, or that field would stay without a template variable name.
  for (TFieldProps* field : Items())
    if (field->FieldPurposeType == fptCatalogField) field->SetTemplateVarName(field->FieldName);

  AfterBuiltInFieldsCreated();
}

TAllFieldsMain* AllFieldsMain() { return ModelContext().AllFields; }

}  // namespace kp
