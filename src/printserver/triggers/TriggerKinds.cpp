/*
 * Maps a stored trigger type to the factory for its thread through one static table, so a row
 * returned by a search stays valid while the program runs.
 */
#include "printserver/triggers/TriggerKinds.h"

#include "printserver/api/APIServerDaemon.h"
#include "printserver/triggers/DataChangeTriggerDaemon.h"
#include "printserver/triggers/FileTriggerDaemon.h"

namespace kp {

namespace {

// Converts the concrete pointer to the base type, which gives all rows one function signature.
template <class T>
std::unique_ptr<TPrintServerTriggerDaemon> Make() {
  return std::make_unique<T>();
}

const TTriggerKind kKinds[] = {
    {pttAPIServer, &Make<TAPIServerDaemon>},
    {pttFile, &Make<TFileTriggerDaemon>},
    {pttDataChange, &Make<TDataChangeTriggerDaemon>},
};

}  // namespace

std::span<const TTriggerKind> TriggerKinds() { return kKinds; }

const TTriggerKind* FindTriggerKind(int type) {
  for (const TTriggerKind& kind : kKinds)
    if (kind.Type == type) return &kind;
  return nullptr;
}

}  // namespace kp
