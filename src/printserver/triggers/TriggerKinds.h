// The trigger kinds that the print server runs: one row a stored kind, with the thread that runs
// it. The next kind is its trigger class, its thread class and one row.
#pragma once

#include "printserver/triggers/PrintServerTriggerDaemon.h"

#include <memory>
#include <span>

namespace kp {

struct TTriggerKind {
  TPrintServerTriggerType Type;
  // A suspended thread whose Server is a default trigger of the kind.
  std::unique_ptr<TPrintServerTriggerDaemon> (*MakeDaemon)();
};

std::span<const TTriggerKind> TriggerKinds();
// The row of the stored kind; none for a kind that no thread runs.
const TTriggerKind* FindTriggerKind(int type);

}  // namespace kp
