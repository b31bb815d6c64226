// The program's catalogue of data-source kinds, built with the core objects, and its one
// global instance.
#pragma once

#include "printdata/AllImportSettingsTypes.h"

namespace kp {

class TAllImportSettingsTypesMain : public TAllImportSettingsTypes {
 public:
  // The thirteen kinds, captions in the current language.
  TAllImportSettingsTypesMain();
};

// The global catalogue; none before CreateAllImportSettingsTypesMain and after
// FreeAllImportSettingsTypesMain. Created at start-up before other threads run.
TAllImportSettingsTypesMain* AllImportSettingsTypesMain();
// Creates the catalogue when it does not exist yet.
TAllImportSettingsTypesMain& CreateAllImportSettingsTypesMain();
void FreeAllImportSettingsTypesMain();

}  // namespace kp
