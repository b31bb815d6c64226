// A trigger of the print server (a REST API server, a watched folder, a polled data source): its
// settings, its actions, and the counts, errors and variables of its executions that the running
// configuration shows. The print server runs its executions (printserver/TriggerRunner.h).
#pragma once

#include "foundation/Conversions.h"
#include "foundation/JsonHelpers.h"
#include "model/data/DataRec.h"
#include "printserver/config/PrintServerTriggerAction.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace kp {

enum TPrintServerTriggerType : std::uint8_t {
  pttAPIServer = 0,
  pttFile = 1,
  pttDataChange = 2,
  pttNone = 3,
};

// The base itself when no name is taken, else the base with "_2", "_3", ... up to "_10000"
// (returned even when taken): the first that no taken name equals, letter case ignored.
QString MakeUniqueName(const QString& base, const QStringList& takenNames);

class TPrintServerTrigger {
 public:
  TPrintServerTrigger() = default;
  virtual ~TPrintServerTrigger() = default;
  TPrintServerTrigger(const TPrintServerTrigger&) = delete;
  TPrintServerTrigger& operator=(const TPrintServerTrigger&) = delete;

  // A new trigger of that type with its defaults, or none for another type.
  static std::unique_ptr<TPrintServerTrigger> CreateByType(int type);
  // "apiServer", "file", "dataChange", or the translated caption; empty for other types.
  static QString TypeToStr(int type, bool caption);
  // Exact match of the three texts, else pttNone.
  static TPrintServerTriggerType StrToType(const QString& text);
  // A new GUID text (upper case, 8-4-4-4-12, no braces), or the all-zero one.
  static QString NewIdText(bool empty);

  // Copies settings, the log priorities, the configuration error and counters (not Working);
  // the actions are copied as new objects, actions of unknown types dropped.
  virtual void Assign(const TPrintServerTrigger& source);
  // Settings and actions only; counters, state and errors are not compared.
  virtual bool IsDifferent(const TPrintServerTrigger& other) const;
  // Clears the configuration error; raises TException with the reason the trigger cannot run.
  virtual void Validate();
  // A new trigger of the same type with the same settings and counters.
  std::unique_ptr<TPrintServerTrigger> Clone() const;

  // The keys of the trigger object in the order in which they are written; withState adds the
  // execution state of the print server's list of running triggers.
  void ToJSON(Json& obj, bool withState) const;
  // Reads the keys that are present (the state keys too); raises on a value it cannot take.
  void FromJSON(const Json& obj);

  QString MakeUniqueActionName(int actionType) const;

  // One program log line naming the trigger's type and name.
  void Log(const QString& text, int priority) const;
  // The trigger variables "printserver.LastError" and "printserver.BackupFilePath"; nothing
  // without the field catalogue.
  void SetLastError(const QString& text);
  void ClearLastError() { SetLastError(QString()); }
  void SetBackupFilePath(const QString& path);
  // Also in the trigger of the running configuration that this one stands for.
  void SetConfigurationError(const QString& text);
  // Sets the error and event counts and the time of the last event to 0, under the
  // program-wide critical section. A running thread keeps its own counts and goes on from these.
  // Error text (empty).
  QString ClearStatistics();

  QString ConfigurationError;
  TPrintServerTriggerType TriggerType = pttNone;
  bool Enabled = false;
  QString Name;
  QString Description;
  bool LogInputData = false;
  std::vector<std::unique_ptr<TPrintServerTriggerAction>> Actions;
  // "printserver.LastError", "printserver.FilePath", "printserver.BackupFilePath".
  TDataRec Variables;
  // The priorities written to the trigger log, as bits: 1 information, 2 warning, 4 error.
  std::uint8_t LogPriorities = 0;
  qint32 ErrorCount = 0;
  qint32 EventCount = 0;
  TDateTime LastEventDateTime = 0;
  bool Working = false;

 protected:
  virtual void KindToJSON(Json& obj) const;
  virtual void KindFromJSON(const Json& obj);
};

}  // namespace kp
