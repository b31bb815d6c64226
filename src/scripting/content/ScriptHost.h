// The seam through which content evaluation runs Pascal and JavaScript texts; the script host
// registers its implementation when the program's core objects are created.
#pragma once

#include "foundation/ContentType.h"

#include <QString>

#include <memory>
#include <vector>

namespace kp {

class IFormulaCaller;
class TDataRec;
class TDataRecords;
class TLabelTemplate;
class TPrintPage;
struct TPrintJobResult;

// A script run against print data (the script of a data source, an after-import script).
struct TPrintDataScriptRun {
  TContentType Type = ctUnknown;
  QString Script;  // marker included
  bool UseScriptFromAFile = false;
  QString ScriptLocation;
  IFormulaCaller* Caller = nullptr;   // the data source; not owned
  TDataRecords* PrintData = nullptr;  // the records the script reads and changes; not owned
};

// A script of a label run while its print job is built or after it printed (the print layer
// defines the pages and the result; a host above it reads them).
struct TPrintJobScriptRun {
  TContentType Type = ctUnknown;
  QString Script;                     // marker included
  TLabelTemplate* Caller = nullptr;   // the job's template; not owned
  TDataRecords* PrintData = nullptr;  // the job's records; not owned
  const std::vector<std::unique_ptr<TPrintPage>>* PrintPages = nullptr;  // not owned
  const TPrintJobResult* PrintJobResult = nullptr;  // after printing only; not owned
};

// What a script run produced.
struct TScriptRunResult {
  QString ErrorText;    // empty on success
  QString WriteResult;  // what the script wrote
  QString LogResult;    // the run's log
};

class IContentScriptHost {
 public:
  virtual ~IContentScriptHost() = default;
  // Runs the whole text (marker included) for the caller and the record.
  virtual TScriptRunResult Evaluate(TContentType type, const QString& text, IFormulaCaller* caller,
                                    TDataRec* DR) = 0;
  // Runs a print-data script; a host that cannot answers with an error text.
  virtual TScriptRunResult EvaluateForPrintData(const TPrintDataScriptRun& run);
  // Runs a script of a print job's label; a host that cannot answers with an error text.
  virtual TScriptRunResult EvaluateForPrintJob(const TPrintJobScriptRun& run);
};

// The host of the scripting context (ScriptingContext.h); none when none is installed.
IContentScriptHost* ContentScriptHost();

}  // namespace kp
