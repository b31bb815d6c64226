#include "app/CoreObjectRows.h"

#include "app/AppContext.h"
#include "app/CoreObjects.h"
#include "app/StartUp.h"
#include "barcode/BarcodeContextRows.h"
#include "designer/DesignerRows.h"
#include "foundation/Conversions.h"
#include "foundation/Fonts.h"
#include "foundation/FoundationContextRows.h"
#include "foundation/LangConst.h"
#include "jsengine/JavaScript.h"
#include "maintenance/MaintenanceContextRows.h"
#include "model/ModelContextRows.h"
#include "model/settings/GridSettings.h"
#include "pascalengine/PascalScript.h"
#include "print/PrintContextRows.h"
#include "print/job/PrintLogDatabase.h"
#include "printdata/PrintDataContextRows.h"
#include "printdata/TemplateImportSettings.h"
#include "render/RenderContextRows.h"
#include "scripthost/ScriptHostContextRows.h"
#include "scripting/ScriptingContextRows.h"
#include "template/TemplateContextRows.h"

#include <QFile>

namespace kp {

TTakeOut LoadIconFontRow(QString file) {
  QString error;
  if (!QFile::exists(file))
    error = QStringLiteral("the file does not exist");
  else if (!LoadPrivateIconFont(file))
    error = QStringLiteral("the font cannot be loaded");
  if (error.isEmpty()) return [] { RemovePrivateIconFont(); };
  AddToLog(QStringLiteral("Error loading \"") + file + QStringLiteral("\". [1] ") + error,
           lmtError);
  return {};
}

std::unique_ptr<TGridSettings> MakePrintDataGridSettings() {
  return std::make_unique<TGridSettings>(QStringLiteral("print_data"));
}

namespace {

// Template services of the program: the program's import settings; texts with formulas come
// back as written.
class TProgramTemplateServices : public TPlainTemplateServices {
 public:
  std::unique_ptr<ILabelImportSettings> CreateImportSettings(TLabelTemplate* owner) const override {
    return CreateLabelImportSettings(owner);
  }
};

// The JavaScript engine, its script thread and context; the engine installs its provider in
// the script host context itself.
TTakeOut StartProgramJavaScriptEngine(TJavaScript::TStart start) {
  TJavaScript::CreateProgramEngine(start);
  return [] { TJavaScript::FreeProgramEngine(); };
}
constexpr TValueRow<TJavaScript::TStart> kProgramJavaScriptEngineRow{"the JavaScript engine",
                                                                     &StartProgramJavaScriptEngine};

// A one-shot run of the designer (StartUp.h): the services it may never use (the default
// printer, the script engine) start when first asked for, not at start-up.
bool IsOneShotRun(const TCoreBuild& build) {
  return &build.Profile == &kDesignerProfile &&
         IsOneShotLaunchMode(build.Settings.StartParams.LaunchMode);
}

// Steps of a row with no arguments.
template <typename T>
TCoreObjectStep Made(const TCoreRow<T>& row, std::vector<std::string_view> needs = {}) {
  return {row.Name, std::move(needs), [&row](TCoreBuild& build) { build.Rows.Make(row); }};
}
TCoreObjectStep Put(const TValueRow<>& row, std::vector<std::string_view> needs = {}) {
  return {row.Name, std::move(needs), [&row](TCoreBuild& build) { build.Rows.Put(row); }};
}

// Started beside the rest of the start, which goes on after a short wait either way; a one-shot
// run asks the server only if it needs the name (a print to a file never does).
void MakeDefaultPrinterNameLookup(TCoreBuild& build) {
  if (!IsOneShotRun(build)) {
    build.Rows.Make(kDefaultPrinterNameLookupRow);
    return;
  }
  auto lookup = std::make_unique<TGetDefaultPrinterName>();
  lookup->LookUpWhenAsked();
  build.Rows.Hand(kDefaultPrinterNameLookupRow, std::move(lookup));
}

void PutProgramJavaScriptEngine(TCoreBuild& build) {
  build.Rows.Put(kProgramJavaScriptEngineRow,
                 IsOneShotRun(build) ? TJavaScript::TStart::OnFirstRun : TJavaScript::TStart::Now);
}

void SetProgramTitleAndLogScreen(TCoreBuild& build) {
  // Only the windows' own titles name the program: an application display name would be added
  // to every title that does not end with it.
  build.Rows.Put(kProgramTitleRow, QStringLiteral("Kestrelpad"));
  AddToLog(QStringLiteral("Screen DPI: ") + QString::number(build.Settings.ScreenDPI));
}

// Only the desktop print server shows notifications: a one-shot run asks no session bus.
void HandNotificationCenter(TCoreBuild& build) {
  if (build.Profile.UsesDesktopServices && !IsOneShotRun(build))
    build.Rows.Hand(kNotificationCenterRow, TNotificationCenter::Create());
}

void StartProgramInternetCheck(TCoreBuild& build) {
  if (build.Profile.UsesDesktopServices) build.Rows.Make(kInternetCheckRow, &build.Settings);
}

void MakeUpdateEngine(TCoreBuild& build) {
  if (build.Profile.UsesDesktopServices && build.Settings.IsMainMode)
    build.Rows.Make(kProgramUpdateRow, &build.Settings);
}

void LogOnProgramUser(TCoreBuild& build) {
  AddToLog(QStringLiteral("Core objects created."));
  TAppSettings& s = build.Settings;
  TUser* admin = s.Users.GetAdministrator();
  if (admin && !QFile::exists(admin->GetFileName()))
    admin->SaveToFile(admin->GetFileName(), satNone);
  s.Users.LoadFromFolder();

  if (build.Profile.LogsOnAsAdministrator) {
    s.Users.RemoveAllButAdministrator();
    admin = s.Users.GetAdministrator();
    admin->Password.clear();
    s.Users.CurrentUser = admin;
    AddToLog(QStringLiteral("User: \"") + admin->Name() + u'"');
  } else if (s.StartParams.LaunchMode != lmLabels) {
    const TAppContext& hooks = AppContext();
    const TLaunchMode mode = s.StartParams.LaunchMode;
    const bool windowMode =
        mode == lmMainWindow || mode == lmDesigner || mode == lmPrintServerManager;
    const QString error = windowMode && hooks.LogOn ? hooks.LogOn(s.Users) : LogOnUnattended();
    if (!error.isEmpty()) {
      build.Run.ExitCodeText = error;
      return;
    }
    AddToLog(QStringLiteral("User: \"") + s.Users.CurrentUser->Name() + u'"');
  }
}

void ReadUserSettings(TCoreBuild& build) {
  TAppSettings& s = build.Settings;
  TUserSettings& user = s.UserSettings;
  if (!QFile::exists(user.GetFileName())) {
    AddToLog(QStringLiteral("User settings file does not exist. Creating a new one. File \"") +
             user.GetFileName() + u'"');
    user.SaveToFile(true);
  }
  const bool writes = build.Profile.WritesUserSettings;
  if (writes || QFile::exists(user.GetFileName())) {
    const QString userError = user.LoadFromFile();
    if (!userError.isEmpty() && writes)
      ShowQuestion(QString(), userError, QString(), dbYes, 0, 0, dtError);
  }
  if (user.Version > 0 && user.Version < s.ProgramVersion) {
    AddToLog(QStringLiteral("Migrating user settings from version %1 to %2.")
                 .arg(VersionToText(user.Version, true), VersionToText(s.ProgramVersion, true)));
    user.SaveToFile(true);
  }
}

// Settings that a newer program wrote end the run: the update is mandatory.
void CheckSettingsVersion(TCoreBuild& build) {
  const TAppSettings& s = build.Settings;
  const TUserSettings& user = s.UserSettings;
  if (s.ProgramVersion >= s.StoredVersion && s.ProgramVersion >= user.Version) return;
  const int stored = s.ProgramVersion < s.StoredVersion ? s.StoredVersion : user.Version;
  AddToLog(QStringLiteral("Program version (%1) is older than the the settings it is using (%2).")
               .arg(VersionToText(s.ProgramVersion, true), VersionToText(stored, true)),
           lmtError);
  ShowQuestion(QString(),
               GetLangConst(QStringLiteral("cMsg742"))
                   .replace(QLatin1String("%s"), VersionToText(s.ProgramVersion, true))
                   .replace(QLatin1String("%s"), VersionToText(stored, true)),
               QString(), dbYes, 0, 0, dtError);
  build.Run.RestartRequested = false;
  build.Run.ExitCodeText = QString::fromLatin1(kMandatoryUpdate);
}

void PutIconFont(TCoreBuild& build) {
  build.Rows.Put(kIconFontRow, build.Settings.Locations.Folders.CommonResources +
                                   QStringLiteral("FontAwesome.ttf"));
}

void MakeFormulaFunctions(TCoreBuild& build) {
  build.Rows.Make(kFormulaFunctionsRow, TFormulaFunctionsMain::DefaultDescriptionsFile());
}

void FillPrintJobsTableFields(TCoreBuild& build) {
  build.Rows.Find(kTablesRow)->FillPrintJobsFields();
}

void MakeGlobalDataForFormulas(TCoreBuild& build) {
  build.Rows.Make(kFormulaGlobalDataRow, *build.Rows.Find(kGlobalDataRow));
}

void HandPrintWindows(TCoreBuild& build) {
  if (AppContext().MakePrintWindows)
    build.Rows.Hand(kPrintWindowsRow, AppContext().MakePrintWindows());
}

void HandProgramTemplateServices(TCoreBuild& build) {
  build.Rows.Hand(kTemplateServicesRow, std::make_unique<TProgramTemplateServices>());
}

void PutDeviceContextPolicy(TCoreBuild& build) {
  TDeviceContextPolicy policy = PrintContext().DeviceContexts;
  policy.CreateOnCallingThread = build.Profile.CreatesDeviceContextsOnCallingThread;
  build.Rows.Put(kDeviceContextPolicyRow, std::move(policy));
}

void PutChecksAllowedPrinters(TCoreBuild& build) {
  build.Rows.Put(kChecksAllowedPrintersRow, build.Profile.ChecksAllowedPrinters);
}

void PutPageFillingLimit(TCoreBuild& build) {
  build.Rows.Put(kPageFillingLimitRow, build.Profile.PageFillingLimitSec);
}

void PutScriptGlobalData(TCoreBuild& build) {
  build.Rows.Put(kScriptGlobalDataRow, build.Rows.Find(kGlobalDataRow));
}

void PutPascalEngineFactory(TCoreBuild& build) {
  build.Rows.Put(kPascalEngineFactoryRow, TPascalScript::Factory());
}

void PutDefaultFontFamily(TCoreBuild& build) {
  build.Rows.Put(kDefaultFontFamilyRow, DefaultFontName());
}

void PutUserFileSuffix(TCoreBuild& build) {
  if (const TUser* user = build.Settings.Users.CurrentUser)
    build.Rows.Put(kPrintDataUserFileSuffixRow, user->GetFileNameSuffixIfIndependent());
}

void LoadGlobalDataFile(TCoreBuild& build) { build.Rows.Find(kGlobalDataRow)->LoadFromFile(); }

void CreateJournalDatabase(TCoreBuild& build) {
  if (build.Settings.UserSettings.LogPrintJobsToTheJournal) CreatePrintLogDatabase();
}

void MakeSharedImportContext(TCoreBuild& build) {
  if (build.Profile.HasSharedImportContext &&
      !build.Settings.UserSettings.UseDifferentPrintDataForEachTemplate)
    build.Rows.Make(kProgramImportContextRow);
}

}  // namespace

// The order of making, which is the order of the rows. Each row's object is installed in its
// layer's context as soon as it is made (the next ones may use it) and leaves the context
// before it is freed.
//   With the program context (TCoreObjects):
//     0. the user-interaction seam, kept until the context goes (the post-exit operation still
//        reports through it)
//   The first stage (InitMainConfig in StartUp.h), the run's base:
//     1. the application settings
//     2. the log writer, in the log folder the settings name
//     3. the instance locks
//   The core objects (this list, TCoreObjects::Create):
//     4. the program title, the notification centre, the default printer's look-up and the
//        internet check (threads of their own; a one-shot command-line run looks the printer
//        up when asked) and the icon font
//     5. the catalogues: data-source kinds and task types, barcodes, ECI character sets, barcodes
//        for recognition, formula functions (they list the barcodes), tables, fields
//     6. the global data and its seam for formulas
//     7. printer list, draw parameters cache, template cache (the print settings' cache too),
//        print pool, and the print windows of the window-mode hooks
//     8. the downloaded-pictures cache and the designer's list of open labels (their records
//        and labels point into the catalogues, so they go before them)
//     9. the seams the layers below need: template services, the print layer, the print
//        switches of the program's profile, the script host (the scripts of contents, print
//        data and print jobs, and the property paths of formulas) with its global data and
//        Pascal engine, the default font family, the rich text drawing in the table of element
//        drawing; last the JavaScript engine (started on its own thread while the run goes
//        on; in a one-shot command-line run when a script first runs), freed first at exit
//    10. after the log-on and the user settings: the import context, the print data's grid
//        settings and, in the main modes, the update engine
// The exit stops the look-up's thread, removes the icon font and closes the progress window,
// saves the user settings, the settings and the global data, then frees 10 to 4 in the
// reverse order, then the settings (unless a post-exit operation keeps them: FreeSettings
// frees them after it), the log writer last so that every step before it can log, and
// releases the instance locks. The program title, the default font family, the user's file
// suffix and the rich text drawing stay set for the next pass.
const std::vector<TCoreObjectStep>& CoreObjectSteps() {
  static const std::vector<TCoreObjectStep> steps = {
      // 4. The exit stops the look-up's thread before it saves anything.
      {kProgramTitleRow.Name, {}, SetProgramTitleAndLogScreen},
      {kNotificationCenterRow.Name, {}, HandNotificationCenter},
      {kDefaultPrinterNameLookupRow.Name, {}, MakeDefaultPrinterNameLookup},
      {kInternetCheckRow.Name, {}, StartProgramInternetCheck},
      {kIconFontRow.Name, {}, PutIconFont},
      // 5. Captions are in the language the first stage chose.
      Made(kImportSettingsTypesRow),
      Made(kTaskTypesRow),
      Made(kBarcodesRow),
      Made(kEciRow),
      Made(kBarcodesForRecognitionRow),
      {kFormulaFunctionsRow.Name, {kBarcodesRow.Name}, MakeFormulaFunctions},
      Made(kTablesRow),
      Made(kFieldsRow),
      {"the print jobs' fields", {kTablesRow.Name, kFieldsRow.Name}, FillPrintJobsTableFields},
      // 6.
      Made(kGlobalDataRow),
      {kFormulaGlobalDataRow.Name, {kGlobalDataRow.Name}, MakeGlobalDataForFormulas},
      // 7.
      Made(kPrinterListRow),
      Made(kDrawParamsCacheRow),
      Made(kTemplateCacheRow),
      Made(kPrintPoolRow),
      {kPrintWindowsRow.Name, {kPrintPoolRow.Name}, HandPrintWindows},
      // 8.
      Made(kDownloadedImagesRow, {kTablesRow.Name, kFieldsRow.Name}),
      Made(kDesignerTemplatesRow, {kTablesRow.Name, kFieldsRow.Name}),
      // 9.
      {kTemplateServicesRow.Name, {}, HandProgramTemplateServices},
      Made(kPrintLayerRow),
      {kDeviceContextPolicyRow.Name, {}, PutDeviceContextPolicy},
      {kChecksAllowedPrintersRow.Name, {}, PutChecksAllowedPrinters},
      {kPageFillingLimitRow.Name, {}, PutPageFillingLimit},
      Made(kScriptHostRow),
      {kScriptGlobalDataRow.Name, {kGlobalDataRow.Name}, PutScriptGlobalData},
      {kPascalEngineFactoryRow.Name, {}, PutPascalEngineFactory},
      {kDefaultFontFamilyRow.Name, {}, PutDefaultFontFamily},
      Put(kRichTextDrawersRow),
      {kProgramJavaScriptEngineRow.Name, {kScriptHostRow.Name}, PutProgramJavaScriptEngine},
      // The core objects are made; the run's user and settings follow.
      {"the log-on", {}, LogOnProgramUser},
      {kPrintDataUserFileSuffixRow.Name, {"the log-on"}, PutUserFileSuffix},
      {"the user settings", {"the log-on"}, ReadUserSettings},
      {"the settings' version", {"the user settings"}, CheckSettingsVersion},
      {"the global data's file",
       {kGlobalDataRow.Name, "the settings' version"},
       LoadGlobalDataFile},
      {"the print log database", {"the user settings"}, CreateJournalDatabase},
      // 10.
      {kProgramImportContextRow.Name, {"the user settings"}, MakeSharedImportContext},
      Made(kPrintDataGridSettingsRow),
      {kProgramUpdateRow.Name, {"the log-on"}, MakeUpdateEngine},
  };
  return steps;
}

}  // namespace kp
