// The seam through which content evaluation runs Pascal and JavaScript texts; the script host
// registers its implementation when the program's core objects are created.
#pragma once

#include "foundation/ContentType.h"

#include <QString>

#include <memory>

namespace kp {

class IFormulaCaller;
class TDataRec;
class TDataRecords;

// A script run against print data (the script of a data source, an after-import script).
struct TPrintDataScriptRun {
  TContentType Type = ctUnknown;
  QString Script;  // marker included
  bool UseScriptFromAFile = false;
  QString ScriptLocation;
  IFormulaCaller* Caller = nullptr;   // the data source; not owned
  TDataRecords* PrintData = nullptr;  // the records the script reads and changes; not owned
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
};

// None until registered; replacing or clearing frees the previous implementation.
IContentScriptHost* ContentScriptHost();
void SetContentScriptHost(std::unique_ptr<IContentScriptHost> host);

}  // namespace kp
