// The designer's "Start a task": tasks chosen in the catalogue run one after another.
#pragma once

#include <QObject>

class QAction;

namespace kp {

class TfrmLabelDesigner;

// One per designer window, its child; made before the print data's menus, which take the
// command. Main thread only.
class TTaskCommands : public QObject {
 public:
  explicit TTaskCommands(TfrmLabelDesigner& window);

  // Runs each location in order; an error other than a cancel or an exit request is shown.
  static void RunTasks(const QStringList& locations);

  QAction* actStartATask = nullptr;

 private:
  void StartATask();
};

}  // namespace kp
