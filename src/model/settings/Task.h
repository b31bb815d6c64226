// A job the user starts by name (a script, batch printing, or the data entry form for labels),
// kept as a catalogue item in the tasks folder; copies of earlier versions go to the history.
#pragma once

#include "model/settings/CatalogItem.h"
#include "model/settings/TaskTypes.h"

#include <QString>

#include <cstdint>

namespace kp {

class TTask : public TCatalogItem {
 public:
  TTask() { TTask::Clear(); }

  using TCatalogItem::FromJSON;
  using TCatalogItem::ToJSON;
  QString ToJSON(Json& obj) const override;
  // Files of version 1505 and later are read in the current form, older ones in the old form
  // (its script calls renamed to the current ones).
  QString FromJSON(const Json& obj) override;
  // The base values, no kind and the kind's settings cleared; the description, the start and
  // end settings, the priority and the last run stay.
  void Clear() override;
  // The bare JavaScript marker as script, no external script, batch printing from a label,
  // no locations.
  void ClearTypeSettings();

  const TTaskType* GetTaskType() const { return TaskType; }
  void SetTaskType(const TTaskType* type) { TaskType = type; }
  // "script", "batchPrint", "openForm"; empty for no kind.
  QString TaskTypeToStr() const;

  // Writes a copy into <History>/Tasks as "<guid>_<yyyymmdd_hhnnss>.json"; a copy made in the
  // same second gets "_2", "_3", ... added. The path written, or empty: failures are logged,
  // not returned, and leave the task unchanged.
  QString SaveToHistory() const;

  bool LastLaunchIsSuccess = false;  // this program run only; not stored
  TDateTime LastLaunchDate = 0;
  QString LastLaunchResult;  // error text of the last run
  QString Description;
  const TTaskType* TaskType = nullptr;  // an entry of the task type catalogue, or none
  QString Script;                       // with its marker "#javascript#" or "#pascal#"
  bool UseExternalScript = false;
  QString ScriptLocation;
  std::uint8_t AutoRunType = 0;  // 0 none, 1 at program start
  std::uint8_t ActionAtEnd = 0;  // 0 nothing, 1 exit the program
  int Priority = 0;
  std::uint8_t BatchPrintSettingsSourceType = 0;  // 0 a label, 1 shared import settings
  QString BatchPrintSettingsSourceLocation;
  QString OpenFormLabelLocations;  // locations joined by '|'

 private:
  QString ReadTaskFromJSON(const Json& obj);
  QString ReadLegacyTaskFromJSON(const Json& obj);
};

}  // namespace kp
