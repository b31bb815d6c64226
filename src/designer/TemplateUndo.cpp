/*
 * Keeps copies of one label in the order they were added and finds a neighbouring state by
 * comparing modified dates. No position is stored: the date the caller passes in is the position,
 * so stepping back or forward changes nothing here.
 */
#include "designer/TemplateUndo.h"

#include "render/VisualLabel.h"

#include <algorithm>

namespace kp {

TTemplateUndo::TTemplateUndo() = default;
TTemplateUndo::~TTemplateUndo() = default;

void TTemplateUndo::Add(const TVisualLabel& label) {
  auto snapshot = std::make_unique<TVisualLabel>();
  snapshot->Assign(&label);
  snapshot->SetModified(false);
  Snapshots.push_back(std::move(snapshot));
}

void TTemplateUndo::DeleteNewerThan(TDateTime time) {
  std::erase_if(Snapshots, [time](const std::unique_ptr<TVisualLabel>& snapshot) {
    return snapshot->ModifiedDate() > time;
  });
}

bool TTemplateUndo::CanUndo(TDateTime time) const { return Undo(time) != nullptr; }

bool TTemplateUndo::CanRedo(TDateTime time) const { return Redo(time) != nullptr; }

const TVisualLabel* TTemplateUndo::Undo(TDateTime time) const {
  // The search runs from the back to get the nearest older state: with dates 1, 2 and 3 and time 3
  // it gives 2, where a search from the front would give 1.
  for (auto it = Snapshots.rbegin(); it != Snapshots.rend(); ++it)
    if ((*it)->ModifiedDate() < time) return it->get();
  return nullptr;
}

const TVisualLabel* TTemplateUndo::Redo(TDateTime time) const {
  for (const auto& snapshot : Snapshots)
    if (snapshot->ModifiedDate() > time) return snapshot.get();
  return nullptr;
}

void TTemplateUndo::ResetIsNew() {
  for (const auto& snapshot : Snapshots) snapshot->SetIsNew(false);
}

void TTemplateUndo::SetGuid(const QString& guid) {
  for (const auto& snapshot : Snapshots) snapshot->SetGuid(guid);
}

void TTemplateUndo::SetLocation(const QString& location) {
  for (const auto& snapshot : Snapshots) snapshot->SetLocation(location);
}

}  // namespace kp
