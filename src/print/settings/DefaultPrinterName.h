// The name of the system's default printer, looked up on a thread of its own at start-up and
// again about every 30000 seconds while the program runs; or, for a run that may never need it,
// when it is first asked for.
#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace kp {

// The default destination of CUPS (the user's LPDEST, PRINTER or lpoptions choice, else the
// server's); empty when there is none or no server answers.
QString CupsDefaultPrinterName();

class TGetDefaultPrinterName {
 public:
  enum TState { stCreated = 0, stLookingUp = 1, stDone = 2 };

  TGetDefaultPrinterName();
  TGetDefaultPrinterName(const TGetDefaultPrinterName&) = delete;
  TGetDefaultPrinterName& operator=(const TGetDefaultPrinterName&) = delete;
  // Stops the thread and waits for it to end (at most one look-up and one pause).
  ~TGetDefaultPrinterName();

  // Starts the look-up thread; a failure to start is swallowed. A second call does nothing.
  void Execute();
  // Instead of the thread: PrinterName looks the name up on the asking thread the first time,
  // and again once the thread's interval has passed; nothing asks the server before. Execute
  // then does nothing and there is nothing to wait for. Before Execute.
  void LookUpWhenAsked();
  // Asks the thread to end and detaches it: it writes nothing here any more.
  void Stop();
  // Waits until State is stDone, checking every checkMs, at most `checks` times; true when
  // it became stDone.
  bool WaitUntilDone(int checks = 51, int checkMs = 43) const;

  QString PrinterName() const;
  int State() const { return fShared->state.load(); }
  QString Err;  // stays empty

  // The look-up the thread runs; CupsDefaultPrinterName unless set before Execute.
  std::function<QString()> Lookup = CupsDefaultPrinterName;
  // Pauses between the checks of the loop and their number before the next look-up.
  int PauseMs = 100;
  int IterationsBetweenLookups = 300000;

 private:
  // What the thread and the owner share; the thread keeps it alive after a Stop.
  struct TShared {
    std::mutex lock;  // guards name, attached, stopRequested
    std::condition_variable wake;
    QString name;
    bool attached = true;
    bool stopRequested = false;
    std::atomic<int> state{stCreated};
    bool whenAsked = false;
    std::chrono::steady_clock::time_point lookedUpAt;  // of the last look-up when asked
  };
  static void Run(std::shared_ptr<TShared> shared, std::function<QString()> lookup, int pauseMs,
                  int iterationsBetweenLookups);

  std::shared_ptr<TShared> fShared;
  std::thread fThread;
};

// The look-up of the print context (PrintContext.h): started with the core objects (Execute,
// then a wait of at most 51 checks of 43 ms; the program goes on either way), or made to look
// up when asked in a run of one command-line request; stopped and freed at exit; none outside a
// run.
const TGetDefaultPrinterName* DefaultPrinterNameLookup();

}  // namespace kp
