// The print server's configuration, printserver_config.json: a description and the triggers of
// three kinds with their actions. The print server's service owns the running configuration,
// into which the trigger threads report their counts and errors under the program-wide critical
// section; every other instance is a copy for editing or display.
#pragma once

#include "printserver/config/PrintServerTrigger.h"

#include <QString>

#include <memory>
#include <vector>

namespace kp {

class TPrintServerParams {
 public:
  TPrintServerParams() = default;
  TPrintServerParams(const TPrintServerParams&) = delete;
  TPrintServerParams& operator=(const TPrintServerParams&) = delete;

  // "printserver_config.json" in the data folder.
  static QString GetFileName();

  // Frees every trigger (under the program-wide critical section); the description stays.
  void Clear();
  // Reads the JSON text, or when it is empty the file (empty name: GetFileName). The text is
  // read whole into new triggers first; only when nothing failed do they replace the triggers
  // (and a "configDescription" the description), so a failed load keeps the configuration as
  // it was. Error text.
  QString Load(const QString& fileName = QString(), const QString& jsonText = QString());
  // The file form: compact without white space, else indented by 4. withState adds the
  // execution state of each trigger (the print server's list of running triggers).
  QString ToJSON(bool compact, bool withState = false) const;
  // UTF-8 with a byte-order mark, indented by 4, CR LF, through a temporary file renamed into
  // place (empty name: GetFileName). Error text.
  QString SaveToFile(const QString& fileName = QString()) const;

  // The configuration a first start writes (under the program-wide critical section): the
  // sample description, an enabled REST API server on its default port and a disabled file
  // trigger whose one disabled action appends a test text to /tmp/someTestFile.txt after an
  // execution without error. Triggers already there stay; the sample ones are appended.
  void CreateSampleConfig();

  // Copies the description and the triggers with their counters, errors and Working, under
  // the program-wide critical section: how readers see the running configuration.
  void AssignUnderLock(const TPrintServerParams& source);

  // The caption of the type, then the caption with "_2", "_3", ... up to "_10000" (returned
  // even when taken), the first one no trigger has as its name (letter case ignored).
  QString MakeUniqueTriggerName(int triggerType) const;
  // The first trigger of the same type with the same port (REST API) or the same path (file,
  // data change); none for other types. The caller holds the program-wide critical section
  // while it uses the result of the running configuration.
  TPrintServerTrigger* FindMatchingTrigger(const TPrintServerTrigger& trigger) const;

  std::vector<std::unique_ptr<TPrintServerTrigger>> Triggers;
  QString ConfigDescription;
};

// The running configuration of the print server (PrintServerContext); none outside its run.
TPrintServerParams* RunningPrintServerParams();
// The trigger of the running configuration that `trigger` stands for, when it is another
// object. The caller holds the program-wide critical section while it uses the result.
TPrintServerTrigger* MatchInRunningConfiguration(const TPrintServerTrigger& trigger);

}  // namespace kp
