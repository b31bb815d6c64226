#include "app/CoreObjects.h"

#include "app/AppContext.h"
#include "barcode/AllBarcodes.h"
#include "barcode/AllEci.h"
#include "designer/DesignerTemplateList.h"
#include "foundation/Conversions.h"
#include "foundation/Exceptions.h"
#include "foundation/Fonts.h"
#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "foundation/UserInteraction.h"
#include "jsengine/JavaScript.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/AllTablesMain.h"
#include "model/data/DownloadedImagesCache.h"
#include "model/data/GlobalData.h"
#include "model/settings/AppSettings.h"
#include "model/settings/GridSettings.h"
#include "model/settings/TaskTypes.h"
#include "model/settings/UsageInfo.h"
#include "pascalengine/PascalScript.h"
#include "print/job/PrintLayer.h"
#include "print/job/PrintLogDatabase.h"
#include "print/job/PrintPool.h"
#include "print/job/PrintWindows.h"
#include "print/job/TemplateCache.h"
#include "print/settings/DefaultPrinterName.h"
#include "print/settings/DrawParamsCache.h"
#include "print/settings/PrinterList.h"
#include "printdata/AllImportSettingsTypesMain.h"
#include "printdata/ImportContext.h"
#include "printdata/PrintDataFile.h"
#include "printdata/TemplateImportSettings.h"
#include "render/RichTextDrawing.h"
#include "scripthost/ScriptHost.h"
#include "scripting/formula/FormulaFunctionsMain.h"
#include "scripting/formula/FormulaGlobalDataSource.h"
#include "template/TemplateServices.h"

#include <QFile>
#include <QStringList>

#include <cstdio>

namespace kp {

namespace {

// Template services of the program: the program's import settings; texts with formulas come
// back as written.
class TProgramTemplateServices : public TPlainTemplateServices {
 public:
  std::unique_ptr<ILabelImportSettings> CreateImportSettings(TLabelTemplate* owner) const override {
    return CreateLabelImportSettings(owner);
  }
};

// Runs one step of the exit; an exception there is logged, and the next step runs.
template <typename F>
void Guarded(const char* what, F&& step) {
  try {
    step();
  } catch (...) {
    const QString text = QStringLiteral("Exit step \"%1\" failed: %2")
                             .arg(QString::fromLatin1(what), CurrentExceptionMessage());
    if (GlobalLogSaver()) {
      AddToLog(text, lmtError);
    } else {
      // The log writer is gone (or freeing it is what failed): standard error is all that is
      // left to tell.
      std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    }
  }
}

}  // namespace

TCoreObjects::TCoreObjects(std::unique_ptr<IUserInteraction> userInteraction)
    : userInteraction_(std::move(userInteraction)) {
  foundation_.UserInteraction = userInteraction_.get();
  Install();
}

TCoreObjects::~TCoreObjects() {
  FreeCoreObjects();
  FreeSettings();
  FreeLog();
  InstanceLocks.Release();
  foundation_.UserInteraction = nullptr;
  Install();
}

void TCoreObjects::Install() {
  InstallFoundationContext(foundation_);
  InstallBarcodeContext(barcode_);
  InstallModelContext(model_);
  InstallTemplateContext(template_);
  InstallScriptingContext(scripting_);
  InstallPrintDataContext(printData_);
  InstallRenderContext(render_);
  InstallPrintContext(print_);
  InstallScriptHostContext(scriptHostContext_);
}

void TCoreObjects::OnExit(const char* what, std::function<void()> free) {
  exitSteps_.push_back({what, std::move(free)});
}

TAppSettings& TCoreObjects::CreateSettings() {
  FreeSettings();
  settings_ = std::make_unique<TAppSettings>();
  model_.Settings = settings_.get();
  Install();
  return *settings_;
}

void TCoreObjects::FreeSettings() {
  if (!settings_) return;
  Guarded("the application settings", [this] {
    model_.Settings = nullptr;
    Install();
    settings_.reset();
  });
}

void TCoreObjects::CreateLog(const QString& fileName) {
  FreeLog();
  log_ = std::make_shared<TLogSaver>(TLogSaver::Timing{});
  log_->SetLogFileName(fileName);
  foundation_.LogSaver = log_;
  Install();
}

void TCoreObjects::FreeLog() {
  if (!log_) return;
  foundation_.LogSaver = nullptr;
  Install();
  // Guarded cannot log a failure here: it is the log writer that goes.
  Guarded("the log writer", [this] {
    log_->Stop();
    log_.reset();
  });
}

void TCoreObjects::LoadIconFont() {
  const QString file =
      settings_->Locations.Folders.CommonResources + QStringLiteral("FontAwesome.ttf");
  QString error;
  if (!QFile::exists(file))
    error = QStringLiteral("the file does not exist");
  else if (!LoadPrivateIconFont(file))
    error = QStringLiteral("the font cannot be loaded");
  if (error.isEmpty()) {
    iconFontLoaded_ = true;
    return;
  }
  AddToLog(QStringLiteral("Error loading \"") + file + QStringLiteral("\". [1] ") + error,
           lmtError);
}

void TCoreObjects::MakeCoreObjects() {
  TAppSettings& s = *settings_;
  // Only the windows' own titles name the program: an application display name would be added
  // to every title that does not end with it.
  SetProgramTitle(QStringLiteral("Kestrelpad"));
  AddToLog(QStringLiteral("Screen DPI: ") + QString::number(s.ScreenDPI));

  // 4. The look-up runs beside the rest of the start; the program goes on after a short wait
  // either way. The exit stops its thread before it saves anything.
  defaultPrinterNameLookup_ = std::make_unique<TGetDefaultPrinterName>();
  defaultPrinterNameLookup_->Execute();
  defaultPrinterNameLookup_->WaitUntilDone();
  print_.DefaultPrinterNameLookup = defaultPrinterNameLookup_.get();
  Install();
  OnExit("the default printer's look-up", [this] {
    print_.DefaultPrinterNameLookup = nullptr;
    Install();
    defaultPrinterNameLookup_.reset();
  });
  LoadIconFont();

  // 5. Captions are in the language the first stage chose.
  importSettingsTypes_ = std::make_unique<TAllImportSettingsTypesMain>();
  printData_.ImportSettingsTypes = importSettingsTypes_.get();
  taskTypes_ = std::make_unique<TAllTaskTypesMain>();
  model_.AllTaskTypes = taskTypes_.get();
  Install();
  OnExit("the data-source kinds and task types", [this] {
    printData_ = {};
    model_.AllTaskTypes = nullptr;
    Install();
    taskTypes_.reset();
    importSettingsTypes_.reset();
  });

  barcodes_ = MakeAllBarcodes();
  eci_ = std::make_unique<TAllEci>();
  eci_->FillAllEci();
  barcodesForRecognition_ = MakeAllBarcodesForRecognition();
  barcode_ = {barcodes_.get(), barcodesForRecognition_.get(), eci_.get()};
  Install();
  OnExit("the barcode catalogues", [this] {
    barcode_ = {};
    Install();
    barcodesForRecognition_.reset();
    eci_.reset();
    barcodes_.reset();
  });

  formulaFunctions_ = std::make_unique<TFormulaFunctionsMain>();
  scripting_.FormulaFunctions = formulaFunctions_.get();
  Install();
  OnExit("the formula functions", [this] {
    scripting_.FormulaFunctions = nullptr;
    Install();
    formulaFunctions_.reset();
  });

  tables_ = std::make_unique<TAllTablesMain>();
  model_.AllTables = tables_.get();
  fields_ = std::make_unique<TAllFieldsMain>();
  model_.AllFields = fields_.get();
  Install();
  OnExit("the table and field catalogues", [this] {
    model_.AllFields = nullptr;
    model_.AllTables = nullptr;
    Install();
    fields_.reset();
    tables_.reset();
  });
  tables_->FillPrintJobsFields();

  // 6.
  globalData_ = std::make_unique<TGlobalData>();
  formulaGlobalData_ = std::make_unique<TFormulaGlobalDataSource>(*globalData_);
  scripting_.FormulaGlobalData = formulaGlobalData_.get();
  Install();
  OnExit("the global data", [this] {
    scripting_.FormulaGlobalData = nullptr;
    Install();
    formulaGlobalData_.reset();
    globalData_.reset();
  });

  // 7.
  printerList_ = std::make_unique<TPrinterList>();
  drawParamsCache_ = std::make_unique<TDrawParamsCache>();
  templateCache_ = std::make_unique<TTemplateCache>();
  printPool_ = std::make_unique<TPrintPool>();
  print_.PrinterList = printerList_.get();
  print_.DrawParamsCache = drawParamsCache_.get();
  print_.TemplateCache = templateCache_.get();
  print_.PrintSettingsCache = templateCache_.get();
  print_.PrintPool = printPool_.get();
  if (AppContext().MakePrintWindows) printWindows_ = AppContext().MakePrintWindows();
  print_.PrintWindows = printWindows_.get();
  Install();
  OnExit("the printer list, caches and print pool", [this] {
    print_.PrintWindows = nullptr;
    print_.PrintPool = nullptr;
    print_.PrintSettingsCache = nullptr;
    print_.TemplateCache = nullptr;
    print_.DrawParamsCache = nullptr;
    print_.PrinterList = nullptr;
    Install();
    printWindows_.reset();
    printPool_.reset();
    templateCache_.reset();
    drawParamsCache_.reset();
    printerList_.reset();
  });

  // 8.
  downloadedImages_ = std::make_unique<TDownloadedImagesCache>();
  model_.DownloadedImages = downloadedImages_.get();
  designerTemplates_ = std::make_unique<TDesignerTemplateList>();
  model_.DesignerTemplates = designerTemplates_.get();
  Install();
  OnExit("the pictures cache and the open labels", [this] {
    model_.DesignerTemplates = nullptr;
    model_.DownloadedImages = nullptr;
    Install();
    designerTemplates_.reset();
    downloadedImages_.reset();
  });

  // 9. The seams the layers below need from the program.
  templateServices_ = std::make_unique<TProgramTemplateServices>();
  template_.Services = templateServices_.get();
  printLayer_ = std::make_unique<TPrintLayer>();
  printLayer_->AddTo(model_, render_);
  // The print servers (the program, and the designer's desktop print server) make device
  // contexts on the calling thread and print for their requests whatever the user's allowed
  // printers; the desktop print server fills pages for five minutes at most.
  const bool desktopPrintServer = s.StartParams.LaunchMode == lmPrintServerDesktop;
  const bool anyPrintServer = Run.ProgramKind == pkPrintServer || desktopPrintServer;
  print_.DeviceContexts.CreateOnCallingThread = anyPrintServer;
  print_.ChecksAllowedPrinters = !anyPrintServer;
  print_.PageFillingLimitSec = desktopPrintServer ? 300 : 0;
  scriptHost_ = std::make_unique<TScriptHost>();
  scripting_.ContentScriptHost = scriptHost_.get();
  scripting_.FormulaPropertyHost = scriptHost_.get();
  scriptHostContext_.GlobalData = globalData_.get();
  scriptHostContext_.PascalEngineFactory = TPascalScript::Factory();
  Install();
  OnExit("the seams", [this] {
    scriptHostContext_.PascalEngineFactory = {};
    print_.DeviceContexts.CreateOnCallingThread = false;
    print_.ChecksAllowedPrinters = true;
    print_.PageFillingLimitSec = 0;
    scriptHostContext_.GlobalData = nullptr;
    scripting_.FormulaPropertyHost = nullptr;
    scripting_.ContentScriptHost = nullptr;
    render_ = {};
    model_.PrinterNames = nullptr;
    template_.Services = nullptr;
    Install();
    scriptHost_.reset();
    printLayer_.reset();
    templateServices_.reset();
  });
  SetDefaultFontFamily(DefaultFontName());
  RegisterRichTextDrawers();
  // Last: the JavaScript engine, its script thread and context; freed first at exit.
  scriptHostContext_.JavaScriptEngineProvider = TJavaScript::CreateProgramEngine();
  OnExit("the JavaScript engine", [this] {
    scriptHostContext_.JavaScriptEngineProvider = {};
    TJavaScript::FreeProgramEngine();
  });
  AddToLog(QStringLiteral("Core objects created."));

  TUser* admin = s.Users.GetAdministrator();
  if (admin && !QFile::exists(admin->GetFileName()))
    admin->SaveToFile(admin->GetFileName(), satNone);
  s.Users.LoadFromFolder();

  if (Run.ProgramKind == pkPrintServer) {
    // The print server has no log-on: it always works as the administrator.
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
      Run.ExitCodeText = error;
      return;
    }
    AddToLog(QStringLiteral("User: \"") + s.Users.CurrentUser->Name() + u'"');
  }
  if (s.Users.CurrentUser)
    SetPrintDataUserFileSuffix(s.Users.CurrentUser->GetFileNameSuffixIfIndependent());

  TUserSettings& user = s.UserSettings;
  if (!QFile::exists(user.GetFileName())) {
    AddToLog(QStringLiteral("User settings file does not exist. Creating a new one. File \"") +
             user.GetFileName() + u'"');
    user.SaveToFile(true);
  }
  // The print server writes no user settings: without a file it runs on the defaults, and it
  // shows nothing.
  if (Run.ProgramKind == pkDesigner || QFile::exists(user.GetFileName())) {
    const QString userError = user.LoadFromFile();
    if (!userError.isEmpty() && Run.ProgramKind == pkDesigner)
      ShowQuestion(QString(), userError, QString(), dbYes, 0, 0, dtError);
  }
  if (user.Version > 0 && user.Version < s.ProgramVersion) {
    AddToLog(QStringLiteral("Migrating user settings from version %1 to %2.")
                 .arg(VersionToText(user.Version, true), VersionToText(s.ProgramVersion, true)));
    user.SaveToFile(true);
  }
  if (s.ProgramVersion < s.StoredVersion || s.ProgramVersion < user.Version) {
    const int stored = s.ProgramVersion < s.StoredVersion ? s.StoredVersion : user.Version;
    AddToLog(QStringLiteral("Program version (%1) is older than the the settings it is using (%2).")
                 .arg(VersionToText(s.ProgramVersion, true), VersionToText(stored, true)),
             lmtError);
    ShowQuestion(QString(),
                 GetLangConst(QStringLiteral("cMsg742"))
                     .replace(QLatin1String("%s"), VersionToText(s.ProgramVersion, true))
                     .replace(QLatin1String("%s"), VersionToText(stored, true)),
                 QString(), dbYes, 0, 0, dtError);
    Run.RestartRequested = false;
    Run.ExitCodeText = QString::fromLatin1(kMandatoryUpdate);
    return;
  }

  globalData_->LoadFromFile();
  if (user.LogPrintJobsToTheJournal) CreatePrintLogDatabase();
  // 10.
  if (Run.ProgramKind == pkDesigner && !user.UseDifferentPrintDataForEachTemplate)
    importContext_ = std::make_unique<TImportContext>();
  scriptHostContext_.ProgramImportContext = importContext_.get();
  Install();
  gridSettings_ = std::make_unique<TGridSettings>(QStringLiteral("print_data"));
  OnExit("the import context and grid settings", [this] {
    scriptHostContext_.ProgramImportContext = nullptr;
    Install();
    gridSettings_.reset();
    importContext_.reset();
  });
  AddToLog(QStringLiteral("Unit of length: ") + user.UnitOfLengthClass.EnglishName());
  created_ = true;
}

QString LogOnUnattended() {
  TUsers& users = AppSettings()->Users;
  users.LastLoggedInUser.LoadFromFile();
  TUser* user = users.LastLoggedInUser.Name.isEmpty()
                    ? nullptr
                    : users.FindByName(users.LastLoggedInUser.Name);
  if (!user) user = users.GetAdministrator();
  if (!user) return QStringLiteral("There is no user to log on.");
  if (!user->Password.isEmpty())
    return QStringLiteral("User \"") + user->Name() +
           QStringLiteral(
               "\" needs a password to log on, and no log-on window exists yet. "
               "Remove the user's password or log on as a user without one.");
  users.CurrentUser = user;
  return {};
}

void TCoreObjects::Create() {
  if (!Run.ExitCodeText.isEmpty() || created_) return;
  try {
    MakeCoreObjects();
  } catch (const std::exception& e) {
    Run.ExitCodeText = QString::fromUtf8(e.what());
  } catch (...) {
    Run.ExitCodeText = QStringLiteral("Unknown error");
  }
}

void TCoreObjects::FreeCoreObjects() {
  while (!exitSteps_.empty()) {
    TExitStep step = std::move(exitSteps_.back());
    exitSteps_.pop_back();
    Guarded(step.what, step.free);
  }
  created_ = false;
}

QString TCoreObjects::Exit(bool keepSettings) {
  Guarded("logging the exit", [] { AddToLog(QStringLiteral("Exiting the program...")); });
  Guarded("the default printer's look-up", [this] {
    if (defaultPrinterNameLookup_) defaultPrinterNameLookup_->Stop();
  });
  Guarded("the icon font", [this] {
    if (iconFontLoaded_) RemovePrivateIconFont();
    iconFontLoaded_ = false;
  });
  Guarded("the progress window", [] { Progress::CloseForm(); });
  // Saving needs a run that got as far as its settings: a refused or failed start saves none.
  QStringList saveErrors;
  if (settings_ && created_) {
    const auto keep = [&saveErrors](const QString& what, const QString& error) {
      if (error.isEmpty()) return;
      saveErrors << what + QStringLiteral(" could not be saved: ") + error;
      AddToLog(saveErrors.back(), lmtError);
    };
    Guarded("saving the user settings", [&] {
      keep(QStringLiteral("The user settings"), settings_->UserSettings.SaveToFile(false));
    });
    Guarded("saving the program settings",
            [&] { keep(QStringLiteral("The program settings"), settings_->SaveToFile(false)); });
    Guarded("saving the global data", [&] {
      if (globalData_) keep(QStringLiteral("The global data"), globalData_->SaveToFile());
    });
  }
  Guarded("logging the end of the exit", [] {
    AddToLog(QStringLiteral("Program exit completed."));
    AddToLog(QStringLiteral("<-").repeated(6));
  });
  Guarded("the usage records", [] { TakeUsages(); });
  FreeCoreObjects();
  if (!keepSettings) FreeSettings();
  FreeLog();
  Guarded("the instance locks", [this] { InstanceLocks.Release(); });
  return saveErrors.join(u'\n');
}

}  // namespace kp
