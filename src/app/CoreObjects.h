// The program context of one pass: it owns what the run shares (the settings and the log
// writer, the catalogues, caches and pools, the printer list, the seams' implementations and
// the run's state). It makes them by the program's row list (CoreObjectRows.h, where their
// order is documented), each installed in its layer's context as soon as it is made, and frees
// them again in the reverse order.
#pragma once

#include "app/ProgramProfile.h"
#include "app/RunState.h"
#include "app/SingleInstance.h"
#include "foundation/ContextRows.h"

#include <QString>

#include <memory>

namespace kp {

class IUserInteraction;
class TAppSettings;
class TGlobalData;
class TGridSettings;
class TImportContext;

class TCoreObjects {
 public:
  // Installs the user interaction at once (the headless one answers when none is given).
  explicit TCoreObjects(std::unique_ptr<IUserInteraction> userInteraction = nullptr);
  TCoreObjects(const TCoreObjects&) = delete;
  TCoreObjects& operator=(const TCoreObjects&) = delete;
  // Frees what the exit left, in the same order.
  ~TCoreObjects();

  TRunState Run;
  TInstanceLocks InstanceLocks;

  // The first stage's objects; a second call frees the first ones and makes them anew.
  TAppSettings& CreateSettings();
  // Without its own thread, the callers write the log's blocks (TLogSaver::Timing).
  void CreateLog(const QString& fileName, bool writerThread = true);

  // Makes the core objects of the program the profile describes (after the first stage, whose
  // settings it needs). Leaves its result in Run.ExitCodeText: empty on success,
  // "LogonCanceledByUser", "MandatoryUpdate" or an error text. Does nothing when ExitCodeText
  // is set or the objects exist already.
  void Create(const TProgramProfile& profile);
  // Read by the print server's start, which comes later.
  bool Created() const { return created_; }

  // Saves and frees everything in the reverse order; keepSettings keeps the settings for a
  // post-exit operation. Never raises. The errors of the saves, one a line (logged already);
  // empty when all were saved.
  QString Exit(bool keepSettings);
  void FreeSettings();

  // The core objects without an accessor of their own; null outside a run.
  // Edited by the global data editor, which comes later.
  TGlobalData* GlobalData() const;
  // Cleared by the main window, read by the task runner and print-data grid, which come later.
  TImportContext* GlobalImportContext() const;
  // The columns of the print-data grid, which comes later.
  TGridSettings* PrintDataGridSettings() const;

 private:
  void FreeCoreObjects();
  void FreeLog();

  // The context's and the first stage's rows: the user interaction, the settings, the log
  // writer.
  TContextRows base_;
  // The core objects' rows, freed before the first stage's.
  TContextRows core_;
  bool created_ = false;
};

// Logs a user on without a window: the last user who logged on (else the administrator),
// when that user has no password. Error text; empty when a user is logged on.
QString LogOnUnattended();

}  // namespace kp
