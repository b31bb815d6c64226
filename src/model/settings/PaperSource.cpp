/*
 * Copies a printer's paper sources item by item and looks one up by its ID, handing out pointers
 * to items that the list still owns.
 */
#include "model/settings/PaperSource.h"

namespace kp {

void TPaperSources::Assign(const TPaperSources& source) {
  // Without this check Clear would destroy the items about to be copied.
  if (&source == this) return;
  Clear();
  for (const auto& item : source.Items) Items.push_back(std::make_unique<TPaperSource>(*item));
}

TPaperSource* TPaperSources::FindPaperSourceByID(int id, bool returnNilIfIDNotExists) const {
  for (const auto& item : Items)
    if (item->ID == id) return item.get();
  if (returnNilIfIDNotExists || Items.empty()) return nullptr;
  return Items.front().get();
}

}  // namespace kp
