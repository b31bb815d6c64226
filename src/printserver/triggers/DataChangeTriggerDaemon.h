// The thread of a data-change trigger: at its interval it loads the print data behind a label (a
// request file, Loftware-style XML, a label's import settings or an import settings file),
// compares it with the data it printed last and prints the data when it differs.
#pragma once

#include "model/data/DataRecords.h"
#include "printserver/config/PrintServerTriggerKinds.h"
#include "printserver/triggers/PrintServerTriggerDaemon.h"

#include <QString>

#include <memory>
#include <mutex>

namespace kp {

class ITriggerLogConnection;
class ITriggerLogInsert;

// Serialises the prints of every data-change trigger of the process; loading, importing and
// comparing run outside it. It lives as long as the program.
std::mutex& DataChangeTriggerPrintLock();

// Whether both lists hold the same data: as many records, and record by record as many values,
// each of a field (a value without one makes them differ) that the other record has with an
// equal value, an equal text and binary content of the same size. A missing list differs.
bool SameDataRecords(const TDataRecords* a, const TDataRecords* b);

class TDataChangeTriggerDaemon : public TPrintServerTriggerDaemon {
 public:
  // Suspended: the starter copies the configured trigger into Trigger() and calls Start.
  TDataChangeTriggerDaemon();
  // Ends the thread, waiting for a running check, before the data goes.
  ~TDataChangeTriggerDaemon() override;

  TPrintServerTrigger_DataChange& Trigger() {
    return static_cast<TPrintServerTrigger_DataChange&>(*Server);
  }

  // One check of the path: load, compare, print when the data changed. The check's error text
  // (empty when nothing failed). An error before an execution began (the file cannot be read,
  // the data does not parse or import) is logged, in the program log and the trigger log, when
  // it differs from the previous check's; it leaves the comparison data as it was.
  QString CheckAndPrint(const QString& path);

  // The data printed last, or taken as the base; Tag 1 once set.
  TDataRecords ComparisonData;
  // A copy of the data being printed; it becomes the comparison data when the print succeeds.
  std::unique_ptr<TDataRecords> PendingData;

  // The trigger log of the print server; none in tests that need none. Not owned.
  ITriggerLogConnection* LogConnection = nullptr;
  ITriggerLogInsert* LogQuery = nullptr;
  void SetTriggerLog(ITriggerLogConnection* connection, ITriggerLogInsert* insert) override {
    LogConnection = connection;
    LogQuery = insert;
  }

 protected:
  void Execute() override;

 private:
  // Fills the request's print data from the path as the trigger's source says; error text.
  QString LoadRequest(const QString& path, TAPIParams& request, QString& backupFile);
  void LogMessage(const QString& text, int messageType) const;
  // The error of a check that began no execution.
  void ReportCheckError(const QString& error);

  QString lastCheckError_;  // of the previous check, so that a lasting fault is logged once
};

}  // namespace kp
