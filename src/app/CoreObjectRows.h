// The program's row list: the steps that make its core objects, in the one documented order
// (CoreObjectRows.cpp). A step makes a library's row (<Library>ContextRows.h) or one of the
// program's own, or is a step of the program between them (the log-on, the user settings, the
// version check); TCoreObjects runs them and frees their rows in the reverse order.
#pragma once

#include "app/ProgramProfile.h"
#include "app/RunState.h"
#include "foundation/ContextRows.h"

#include <QString>

#include <functional>
#include <string_view>
#include <vector>

namespace kp {

class TAppSettings;
class TGridSettings;

// What the steps work on: one pass's rows, its settings (made by the first stage), its run
// state and the program's profile.
struct TCoreBuild {
  TContextRows& Rows;
  TAppSettings& Settings;
  TRunState& Run;
  const TProgramProfile& Profile;
};

struct TCoreObjectStep {
  // The row's name, or the program step's.
  const char* Name;
  // The steps (their names) whose objects this one needs made: all come before it.
  std::vector<std::string_view> Needs;
  // A step that ends the build sets Run.ExitCodeText.
  std::function<void(TCoreBuild& build)> Run;
};

const std::vector<TCoreObjectStep>& CoreObjectSteps();

// The program's own rows that the program context reaches after the build.
// Loads the icon font from the file; the take-out removes it.
TTakeOut LoadIconFontRow(QString file);
inline constexpr TValueRow<QString> kIconFontRow{"the icon font", &LoadIconFontRow};
// The columns of the print-data grid.
std::unique_ptr<TGridSettings> MakePrintDataGridSettings();
inline constexpr TCoreRow<TGridSettings> kPrintDataGridSettingsRow{
    "the print data's grid settings", &MakePrintDataGridSettings, &InstallNowhere<TGridSettings>};

}  // namespace kp
