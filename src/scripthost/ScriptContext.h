// What a script runs against: the object whose script it is, the record, the print data, the
// pages and the result of a print job. A run holds a copy; it owns none of the objects.
#pragma once

#include "print/job/PrintResult.h"

#include <memory>
#include <vector>

namespace kp {

class TDataRec;
class TDataRecords;
class TImportDataSource;
class TLabelTemplate;
class TPrintPage;
class TTask;
class TVisualLabel;
class TVisualLabelElement;

// The object whose script runs; at most one pointer is set (a TVisualLabel is also its
// TLabelTemplate: Label then points to it as well).
struct TScriptCaller {
  TVisualLabelElement* Element = nullptr;
  TVisualLabel* VisualLabel = nullptr;
  TLabelTemplate* Label = nullptr;
  TImportDataSource* DataSource = nullptr;
  TTask* Task = nullptr;
  bool IsNone() const { return !Element && !Label && !DataSource && !Task; }
};

// What a run works on; it owns none of the objects it names.
struct TScriptContext {
  TScriptCaller Caller;
  TDataRec* DataRecord = nullptr;
  TDataRecords* PrintData = nullptr;
  const std::vector<std::unique_ptr<TPrintPage>>* PrintPages = nullptr;
  TPrintJobResult PrintJobResult;  // a copy

  static TScriptContext New() { return {}; }
  void Clear() { *this = TScriptContext(); }
  TScriptContext SetCaller(TVisualLabelElement* element) const;
  TScriptContext SetCaller(TVisualLabel* label) const;
  TScriptContext SetCaller(TLabelTemplate* label) const;
  TScriptContext SetCaller(TImportDataSource* dataSource) const;
  TScriptContext SetCaller(TTask* task) const;
  TScriptContext SetDataRecord(TDataRec* record) const;
  TScriptContext SetPrintData(TDataRecords* printData) const;
  TScriptContext SetPrintPages(const std::vector<std::unique_ptr<TPrintPage>>* pages) const;
  TScriptContext SetPrintJobResult(const TPrintJobResult& result) const;
};

}  // namespace kp
