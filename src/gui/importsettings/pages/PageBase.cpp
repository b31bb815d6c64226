/*
 * Routes a page's store and load requests to the window's hook when one is set, and otherwise to
 * the page's own StoreControls or LoadControls.
 */
#include "gui/importsettings/pages/PageBase.h"

namespace kp {

void TPageBase::StoreAll() {
  if (Hooks.StoreAll)
    Hooks.StoreAll();
  else
    StoreControls();
}

void TPageBase::LoadAll(bool rebuildTabs) {
  if (Hooks.LoadAll)
    Hooks.LoadAll(rebuildTabs);
  else
    LoadControls();
}

void TPageBase::FillFilterFieldLists() const {
  if (Hooks.FillFilterFieldLists) Hooks.FillFilterFieldLists();
}

void TPageBase::DataFieldsChanged() {
  state_.IsDataFieldsChanged = true;
  NotifyChanged(true);
}

}  // namespace kp
