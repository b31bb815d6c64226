/*
 * Derives a new run context from an existing one. Each method copies the context, changes one part
 * of the copy and returns it, so calls can be chained and the context they start from stays as it
 * was. Setting a caller leaves the record, the print data, the pages and the job result in place.
 * Only pointers are copied, so the objects must outlive every copy that is used.
 */
#include "scripthost/ScriptContext.h"

#include "model/data/DataRec.h"
#include "render/VisualLabel.h"

namespace kp {

TScriptContext TScriptContext::SetCaller(TVisualLabelElement* element) const {
  TScriptContext copy = *this;
  // Emptied first, so that a caller set earlier leaves no second pointer behind.
  copy.Caller = {};
  copy.Caller.Element = element;
  return copy;
}

TScriptContext TScriptContext::SetCaller(TVisualLabel* label) const {
  TScriptContext copy = *this;
  copy.Caller = {};
  copy.Caller.VisualLabel = label;
  // IsNone does not test VisualLabel; without Label this run would count as having no caller.
  copy.Caller.Label = label;
  return copy;
}

TScriptContext TScriptContext::SetCaller(TLabelTemplate* label) const {
  TScriptContext copy = *this;
  copy.Caller = {};
  copy.Caller.Label = label;
  return copy;
}

TScriptContext TScriptContext::SetCaller(TImportDataSource* dataSource) const {
  TScriptContext copy = *this;
  copy.Caller = {};
  copy.Caller.DataSource = dataSource;
  return copy;
}

TScriptContext TScriptContext::SetCaller(TTask* task) const {
  TScriptContext copy = *this;
  copy.Caller = {};
  copy.Caller.Task = task;
  return copy;
}

TScriptContext TScriptContext::SetDataRecord(TDataRec* record) const {
  TScriptContext copy = *this;
  copy.DataRecord = record;
  return copy;
}

TScriptContext TScriptContext::SetPrintData(TDataRecords* printData) const {
  TScriptContext copy = *this;
  copy.PrintData = printData;
  return copy;
}

TScriptContext TScriptContext::SetPrintPages(
    const std::vector<std::unique_ptr<TPrintPage>>* pages) const {
  TScriptContext copy = *this;
  copy.PrintPages = pages;
  return copy;
}

TScriptContext TScriptContext::SetPrintJobResult(const TPrintJobResult& result) const {
  TScriptContext copy = *this;
  copy.PrintJobResult = result;
  return copy;
}

}  // namespace kp
