/*
 * Adds the start-a-task action to the designer window and wires it to a catalogue dialog, whose
 * chosen paths go to the task runner one by one. The action is added before its handler is set,
 * because the window finds actions by name.
 */
#include "gui/designer/window/TaskCommands.h"

#include "gui/designer/window/frmLabelDesigner.h"
#include "gui/shell/ShellContext.h"

#include "foundation/Result.h"
#include "foundation/UserInteraction.h"
#include "model/settings/FileSelectionOptions.h"
#include "scripthost/TaskRunner.h"

#include <QAction>

namespace kp {

TTaskCommands::TTaskCommands(TfrmLabelDesigner& window) : QObject(&window) {
  actStartATask = window.AddAction(QStringLiteral("actStartATask"), QStringLiteral("Start a task"),
                                   QKeySequence(), false);
  window.SetActionHandler(QStringLiteral("actStartATask"), [this] { StartATask(); });
}

void TTaskCommands::RunTasks(const QStringList& locations) {
  for (const QString& location : locations) {
    // An empty answer shows nothing. After an error has been shown, the loop still goes on with
    // the next location.
    const QString answer = PerformTaskByLocation(location);
    // The log holds every outcome; an error would otherwise go unseen.
    if (!answer.isEmpty() && answer != kOperationCanceledByUser && answer != kNeedToExitProgram)
      ShowQuestion(QString(), answer, QString(), dbYes, 0, 0, dtError);
  }
}

void TTaskCommands::StartATask() {
  const TShellContext& shell = ShellContext();
  // The catalogue callback may be unset; the command then does nothing.
  if (!shell.CatalogExecute) return;
  TFileSelectionOptions options;
  options.ItemKind = 4;
  options.MultiSelect = false;
  options.IsSelectionDialog = true;
  options.Caption = QStringLiteral("Select a task");
  if (shell.CatalogExecute(options) != mrOk) return;
  RunTasks(options.SelectedPaths);
}

}  // namespace kp
