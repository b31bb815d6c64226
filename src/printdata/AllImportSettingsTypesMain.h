// The program's catalogue of data-source kinds, built with the core objects.
#pragma once

#include "printdata/AllImportSettingsTypes.h"

namespace kp {

class TAllImportSettingsTypesMain : public TAllImportSettingsTypes {
 public:
  // The thirteen kinds, captions in the current language.
  TAllImportSettingsTypesMain();
};

// The catalogue of the print-data context (PrintDataContext.h); none outside a run.
TAllImportSettingsTypesMain* AllImportSettingsTypesMain();

}  // namespace kp
