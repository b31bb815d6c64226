// The program's field catalogue with its 44 built-in definitions, and the one global instance.
#pragma once

#include "model/data/AllFields.h"

namespace kp {

// Direct references to the built-in definitions (owned by the catalogue's list); other code
// compares definitions with them by identity.
class TAllFieldsMain : public TAllFields {
 public:
  TAllFieldsMain();

  static constexpr int kBuiltInFieldCount = 44;

  // General template variables, also GeneralTemplateVars in this order.
  TFieldProps* CurrentDate = nullptr;
  TFieldProps* printer = nullptr;
  TFieldProps* selectedPrinter = nullptr;  // _selectedPrinter
  TFieldProps* label = nullptr;
  TFieldProps* labelName = nullptr;   // _labelName
  TFieldProps* designName = nullptr;  // _designName
  TFieldProps* outputFile = nullptr;
  TFieldProps* LabelCreateDate = nullptr;
  TFieldProps* UserName = nullptr;
  TFieldProps* PrintQuantity = nullptr;
  // Columns of the print log.
  TFieldProps* PrintJobs_UserName = nullptr;
  TFieldProps* PrintJobs_SysUserName = nullptr;
  TFieldProps* PrintJobs_CompName = nullptr;
  TFieldProps* PrintJobs_DateTime = nullptr;
  TFieldProps* PrintJobs_PrinterName = nullptr;
  TFieldProps* PrintJobs_LabelName = nullptr;
  TFieldProps* PrintJobs_JobLocation = nullptr;
  TFieldProps* PrintJobs_PrintQuantity = nullptr;
  TFieldProps* PrintJobs_Error = nullptr;
  TFieldProps* PrintJobs_Other = nullptr;
  TFieldProps* ID = nullptr;
  // Data fields.
  TFieldProps* ExcelEmbeddedImage = nullptr;
  TFieldProps* IsSelectedForPrint = nullptr;
  // Counters.
  TFieldProps* TotalLabels = nullptr;
  TFieldProps* LabelCounter = nullptr;
  TFieldProps* LabelCounterDec = nullptr;
  TFieldProps* TotalLabelsPerRecord = nullptr;
  TFieldProps* LabelCounterPerRecord = nullptr;
  TFieldProps* LabelCounterPerRecordDec = nullptr;
  TFieldProps* TotalLabelsPerDesign = nullptr;
  TFieldProps* LabelCounterPerDesign = nullptr;
  TFieldProps* LabelCounterPerDesignDec = nullptr;
  TFieldProps* TotalLabelsPerPage = nullptr;
  TFieldProps* LabelCounterPerPage = nullptr;
  TFieldProps* LabelCounterPerPageDec = nullptr;
  TFieldProps* TotalDataRecords = nullptr;
  TFieldProps* DataRecordCounter = nullptr;
  TFieldProps* DataRecordCounterDec = nullptr;
  // Others.
  TFieldProps* CounterCalculatedValue = nullptr;  // "Counter Calculated Value"
  TFieldProps* AuxiliaryInteger = nullptr;        // unnamed
  TFieldProps* AuxiliaryBoolean = nullptr;        // unnamed
  TFieldProps* printserver_LastError = nullptr;
  TFieldProps* printserver_FilePath = nullptr;
  TFieldProps* printserver_BackupFilePath = nullptr;

 private:
  TFieldProps* AddBuiltIn(const QString& templateVarName, const QString& fieldName,
                          const QString& caption, TFieldPurposeType purpose,
                          TTemplateVarType varType, TFieldDataType dataType, int fieldSize = 250);
};

// The catalogue of the model context (ModelContext.h): made at start-up before other threads
// run and freed at exit after every record; none outside a run.
TAllFieldsMain* AllFieldsMain();

}  // namespace kp
