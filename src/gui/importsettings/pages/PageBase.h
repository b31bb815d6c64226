// The base of the window's pages built here: what a page asks of the window around it (to
// write back or reload every page, to apply, to refresh the visibility rules and the filter
// field lists), and the switch that keeps loading from writing back.
#pragma once

#include "gui/importsettings/ImportSettingsPage.h"

#include <functional>

namespace kp {

// Set by the window; each may be empty, and a page then does the part it can itself.
struct TPageHooks {
  // Writes every page back into the settings (StoreControlsToSettings).
  std::function<void()> StoreAll;
  // Loads every page again; rebuildTabs also rebuilds the data source tabs.
  std::function<void(bool rebuildTabs)> LoadAll;
  // Runs the window's Apply (which saves a shared item).
  std::function<void()> Apply;
  // Refreshes which controls show (UpdateControlsVisibility).
  std::function<void()> UpdateVisibility;
  // Refills the field lists of the multi-source rules.
  std::function<void()> FillFilterFieldLists;
};

class TPageBase : public TImportSettingsPage {
 public:
  using TImportSettingsPage::TImportSettingsPage;

  TPageHooks Hooks;

 protected:
  // The window's hooks, or this page alone when they are not set.
  void StoreAll();
  void LoadAll(bool rebuildTabs);
  void FillFilterFieldLists() const;
  // Marks a change of the data fields (IsDataFieldsChanged) and tells the window.
  void DataFieldsChanged();

  // True while LoadControls fills the controls: their handlers write nothing.
  bool loading_ = false;
};

// Sets loading_ for one scope.
class TLoadingScope {
 public:
  explicit TLoadingScope(bool& flag) : flag_(flag), before_(flag) { flag_ = true; }
  ~TLoadingScope() { flag_ = before_; }
  TLoadingScope(const TLoadingScope&) = delete;
  TLoadingScope& operator=(const TLoadingScope&) = delete;

 private:
  bool& flag_;
  bool before_;
};

}  // namespace kp
