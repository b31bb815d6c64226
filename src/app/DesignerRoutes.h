// The rows the designer adds to the REST API server of its desktop print server: the user guide,
// the preview with its print dialog first (in place of the print server's, which prints
// nothing), the designer's main window for a label, and the restart of the program.
#pragma once

#include "app/RunState.h"
#include "printserver/api/APIRoutes.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace kp {

class TAPIParams;
struct TPrintResult;

// The window work of the rows runs on the main thread, whose event loop the server turns, while
// the connection waits; called on the main thread (the clipboard exchange) it runs at once. Work
// that has not started when the server stops is given up.
class TDesignerRoutes : public std::enable_shared_from_this<TDesignerRoutes> {
 public:
  // The restart request goes into the run state of the pass, which outlives the server.
  explicit TDesignerRoutes(TRunState& run) : run_(run) {}
  TDesignerRoutes(const TDesignerRoutes&) = delete;
  TDesignerRoutes& operator=(const TDesignerRoutes&) = delete;

  // The rows; each holds this object. Made with std::make_shared.
  std::vector<TAPIRoute> Rows();
  // Gives up the work that has not started; later work is given up at once.
  void Stop() { stopping_ = true; }

  // The answer when the work was given up.
  static QString StoppingText();

 private:
  TPrintResult Preview(TAPIParams& params, TUser* user);
  QString OpenDesigner(TAPICall& call, bool loadSavedPrintData);
  QString Reload(TAPICall& call);
  // Runs the work on the main thread and waits for it, its exception included; false when it
  // was given up.
  bool RunOnMainThread(const std::function<void()>& work);

  TRunState& run_;
  std::atomic<bool> stopping_{false};
};

}  // namespace kp
