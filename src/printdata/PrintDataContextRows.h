// The print-data layer's rows (ContextRows.h): the data-source kinds in its context, and the
// logged-on user's file-name suffix that the program sets.
#pragma once

#include "foundation/ContextRows.h"
#include "printdata/AllImportSettingsTypesMain.h"
#include "printdata/PrintDataContext.h"
#include "printdata/PrintDataFile.h"

#include <QString>

namespace kp {

inline constexpr TCoreRow<TAllImportSettingsTypesMain> kImportSettingsTypesRow{
    "the data-source kinds", &MakeNew<TAllImportSettingsTypesMain>,
    &InstallIn<TContextEntry<&PrintDataContext, &InstallPrintDataContext,
                             &TPrintDataContext::ImportSettingsTypes>>};

// Set after the log-on and kept after the run, as the user's files are.
inline constexpr TValueRow<QString> kPrintDataUserFileSuffixRow{
    "the print data's user file suffix", [](QString suffix) -> TTakeOut {
      SetPrintDataUserFileSuffix(suffix);
      return {};
    }};

}  // namespace kp
