// The script API on the print data: field values of records, the records themselves, lists of
// records and imports into them, the labels of a print job with their counters, and the
// program's global data. Each function raises TException with its error text.
#pragma once

#include "scripthost/ScriptRunState.h"

#include <QString>
#include <QVariant>

#include <memory>

namespace kp {

class TDataRec;
class TListOfRecords;

class TScriptDataFunctions : public virtual TScriptRunState {
 public:
  // The record a record index names (-1: the context's record, else print-data record 0);
  // none without print data; raises "record index (%d) >= record count (%d).".
  TDataRec* GetDataRecordFromScriptContext(int recordIndex);

  // Print data and data records.
  QVariant FuncGetFieldValue(const QString& fieldName);
  QVariant FuncGetFieldValueEx(const QString& fieldName, int recordIndex);
  void FuncSetFieldValue(const QString& fieldName, const QVariant& fieldValue);
  void FuncSetFieldValueEx(const QString& fieldName, const QVariant& fieldValue, int recordIndex);
  int FuncGetFieldCount(int recordIndex);
  QString FuncGetFieldName(int fieldIndex, int recordIndex);
  int FuncGetFieldIndex(const QString& fieldName, int recordIndex);
  int FuncGetRecordCount();
  void FuncInsertRecord(int recordIndex);
  void FuncDeleteRecord(int recordIndex);
  void FuncClearRecords();
  void FuncSwapRecords(int recordIndex1, int recordIndex2);
  void FuncDuplicateRecord(int recordIndex);
  void FuncImportRecords(const QString& importSettingsLocation);
  // A new list that shows the print data itself; the caller owns the list, not the records.
  std::unique_ptr<TListOfRecords> FuncGetPrintData();
  void FuncSetPrintData(const TListOfRecords* listOfRecords);
  void FuncCopyRowFromOneListToAnother(const TListOfRecords* source, int sourceRowIndex,
                                       TListOfRecords* target, int targetRowIndex);
  void FuncLoadFromImportSettings(TListOfRecords* listOfRecords,
                                  const QString& importSettingsLocation);
  // Both import functions: into the list, or (none) into the print data.
  void ImportUsingImportSettings(TListOfRecords* listOfRecords,
                                 const QString& importSettingsLocation);

  // Labels of the print job and counters.
  QVariant FuncGetLabelFieldValue(const QString& counterName, int labelIndex);
  void FuncSetLabelFieldValue(const QString& counterName, const QVariant& counterValue,
                              int labelIndex);
  int FuncCounter(int base, int startNumber, int incrementBy, int repeatTimes, int resetAfter);

  // The program's global data (ScriptGlobalData()); nothing without it.
  QVariant FuncGetGlobalFieldValue(const QString& fieldName, const QString& scope);
  void FuncSetGlobalFieldValue(const QString& fieldName, const QVariant& fieldValue,
                               const QString& scope);

 protected:
  ~TScriptDataFunctions() = default;
};

}  // namespace kp
