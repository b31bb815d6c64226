// The trigger log as a trigger's executions write it: one row, the connection that must be open
// before a row is written, and the prepared insert that writes it. The print server's log
// database implements both and hands them to the runner of every trigger it starts.
#pragma once

#include <QString>

namespace kp {

// The values of one row; the column names are those of the parameters.
struct TTriggerLogRow {
  QString Id;
  int Priority = 0;  // 0 information, 1 warning, 2 error
  QString Description;
  QString Timestamp;  // ISO 8601 local time with its offset and milliseconds
  QString ElementName;
  QString ElementId;    // the trigger or action type's text
  QString ElementType;  // "trigger" or "action"
  QString ParentId;
  QString ActionId;
  int HasAnotherLevel = 0;
};

// Callers hold the program-wide critical section around every call.
class ITriggerLogConnection {
 public:
  virtual ~ITriggerLogConnection() = default;
  virtual bool IsConnected() const = 0;
  // Error text, empty on success.
  virtual QString Connect() = 0;
};

class ITriggerLogInsert {
 public:
  virtual ~ITriggerLogInsert() = default;
  // Writes the row on the open connection. Error text, empty on success.
  virtual QString Execute(const TTriggerLogRow& row) = 0;
};

}  // namespace kp
