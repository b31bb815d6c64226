// What the print server program gives its service: the steps of the program context that a
// start makes and a stop frees (the program's start-up implements them with its core objects).
#pragma once

#include <QString>

#include <functional>

namespace kp {

struct TPrintServerHost {
  // The first stage of the run: settings, log writer, instance locks. Error text.
  std::function<QString()> InitMainConfig;
  // The core objects. Error text (the run's exit code text); empty when they are made.
  std::function<QString()> CreateCoreObjects;
  // Saves and frees what the two made.
  std::function<void()> ExitCoreObjects;
};

}  // namespace kp
