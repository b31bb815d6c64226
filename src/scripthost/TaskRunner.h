// Running a task by its location: the task is loaded from its catalogue file and its script
// runs with the task as caller and the print data of the program's import context.
#pragma once

#include <QString>

namespace kp {

// The error text of the run, empty for success: "Task location is empty.", "Task type is not
// specified.", a missing or unreadable task, a kind that cannot run here, the script's outcome
// ("OperationCanceledByUser" and the like), or "NeedToExitProgram" after a successful task that
// ends the program.
QString PerformTaskByLocation(const QString& taskLocation);

}  // namespace kp
