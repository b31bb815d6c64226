/*
 * Keeps the default printer's name at hand, either through a background thread that repeats the
 * look-up or through a look-up on the asking thread, reused for about the same interval. Both ways
 * keep name and state in one block shared by owner and thread, under its mutex. LookUpWhenAsked
 * has to come before Execute, which then starts no thread; after Stop the last stored name can
 * still be read.
 */
#include "print/settings/DefaultPrinterName.h"

#include "foundation/Exceptions.h"
#include "foundation/LogSaver.h"
#include "print/PrintContext.h"

#include <cups/cups.h>

#include <chrono>

namespace kp {

QString CupsDefaultPrinterName() {
  const char* name = cupsGetDefault2(CUPS_HTTP_DEFAULT);
  return name ? QString::fromUtf8(name) : QString();
}

TGetDefaultPrinterName::TGetDefaultPrinterName() : fShared(std::make_shared<TShared>()) {}

TGetDefaultPrinterName::~TGetDefaultPrinterName() {
  Stop();
  // A thread inside a look-up ends only once that call returns; destroying fThread while it is
  // joinable would terminate the program.
  if (fThread.joinable()) fThread.join();
}

void TGetDefaultPrinterName::LookUpWhenAsked() {
  std::lock_guard lock(fShared->lock);
  fShared->whenAsked = true;
}

void TGetDefaultPrinterName::Execute() {
  {
    std::lock_guard lock(fShared->lock);
    if (fShared->whenAsked) return;
  }
  // The thread stays joinable after Stop, so Execute does not start it a second time.
  if (fThread.joinable()) return;
  try {
    fThread = std::thread(Run, fShared, Lookup, PauseMs, IterationsBetweenLookups);
  } catch (...) {
    AddToLog(QStringLiteral("The default printer lookup cannot be started: ") +
                 CurrentExceptionMessage(),
             lmtError);
  }
}

void TGetDefaultPrinterName::Stop() {
  try {
    std::lock_guard lock(fShared->lock);
    fShared->stopRequested = true;
    fShared->attached = false;
    fShared->wake.notify_all();
  } catch (...) {
    // Also called by the destructor: logging is safe there, it never raises.
    AddToLog(QStringLiteral("The default printer lookup cannot be stopped: ") +
                 CurrentExceptionMessage(),
             lmtError);
  }
}

bool TGetDefaultPrinterName::WaitUntilDone(int checks, int checkMs) const {
  {
    std::lock_guard lock(fShared->lock);
    if (fShared->whenAsked) return true;
  }
  for (int i = 0; i < checks; ++i) {
    if (State() == stDone) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(checkMs));
  }
  // The defaults sleep 51 x 43 = 2193 ms in all; this last check catches a look-up that ended
  // during the final sleep.
  return State() == stDone;
}

QString TGetDefaultPrinterName::PrinterName() const {
  std::lock_guard lock(fShared->lock);
  TShared& shared = *fShared;
  if (!shared.whenAsked || shared.stopRequested) return shared.name;
  const auto now = std::chrono::steady_clock::now();
  const auto interval = std::chrono::milliseconds(qint64(PauseMs) * IterationsBetweenLookups);
  if (shared.state == stDone && now - shared.lookedUpAt < interval) return shared.name;
  // Askers on other threads wait for the same answer.
  try {
    shared.name = Lookup ? Lookup() : QString();
  } catch (...) {
    // The name found last stays.
    AddToLog(
        QStringLiteral("The default printer cannot be looked up: ") + CurrentExceptionMessage(),
        lmtError);
  }
  // Set after a failure too, so a failing server is not asked again until the interval has passed.
  shared.lookedUpAt = now;
  shared.state = stDone;
  return shared.name;
}

void TGetDefaultPrinterName::Run(std::shared_ptr<TShared> shared, std::function<QString()> lookup,
                                 int pauseMs, int iterationsBetweenLookups) {
  {
    std::lock_guard lock(shared->lock);
    if (!shared->attached) return;
    shared->name.clear();
    shared->state = stLookingUp;
  }
  int counter = 0;
  for (;;) {
    if (counter == 0) {
      {
        std::lock_guard lock(shared->lock);
        if (!shared->attached) return;
        shared->state = stLookingUp;
      }
      // The look-up runs without the lock, so PrinterName and Stop need not wait for a slow
      // server.
      QString name;
      bool found = false;
      try {
        name = lookup ? lookup() : QString();
        found = true;
      } catch (...) {
        // The name found last stays.
        AddToLog(
            QStringLiteral("The default printer cannot be looked up: ") + CurrentExceptionMessage(),
            lmtError);
      }
      std::lock_guard lock(shared->lock);
      // Stop may have come during the look-up; the result is then dropped.
      if (!shared->attached) return;
      if (found) shared->name = name;
    }
    // Counter 0 looks up and pauses, later values only pause: with 2 iterations, counters 0, 1 and
    // 2 give three pauses before 3 starts over.
    if (counter > iterationsBetweenLookups) {
      counter = 0;
      continue;
    }
    std::unique_lock lock(shared->lock);
    if (!shared->attached) return;
    // Also reached after a failed look-up, so stDone does not promise that a name was found.
    shared->state = stDone;
    ++counter;
    if (shared->wake.wait_for(lock, std::chrono::milliseconds(pauseMs),
                              [&shared] { return shared->stopRequested; }))
      return;
  }
}

const TGetDefaultPrinterName* DefaultPrinterNameLookup() {
  return PrintContext().DefaultPrinterNameLookup;
}

}  // namespace kp
