#include "app/CoreObjects.h"

#include "app/ProgramState.h"
#include "app/SingleInstance.h"
#include "barcode/AllBarcodes.h"
#include "barcode/AllEci.h"
#include "designer/DesignerTemplateList.h"
#include "foundation/Conversions.h"
#include "foundation/Fonts.h"
#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "foundation/UserInteraction.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/AllTablesMain.h"
#include "model/data/DownloadedImagesCache.h"
#include "model/data/GlobalData.h"
#include "model/settings/AppSettings.h"
#include "model/settings/GridSettings.h"
#include "model/settings/TaskTypes.h"
#include "model/settings/UsageInfo.h"
#include "print/job/PrintLayer.h"
#include "print/job/PrintLogDatabase.h"
#include "print/job/PrintPool.h"
#include "print/job/TemplateCache.h"
#include "print/settings/DefaultPrinterName.h"
#include "print/settings/DrawParamsCache.h"
#include "print/settings/PrinterList.h"
#include "printdata/AllImportSettingsTypesMain.h"
#include "printdata/ImportContext.h"
#include "printdata/PrintDataFile.h"
#include "printdata/TemplateImportSettings.h"
#include "render/RichTextDrawing.h"
#include "scripting/content/ScriptHost.h"
#include "scripting/formula/FormulaFunctionsMain.h"
#include "scripting/formula/FormulaGlobalDataSource.h"
#include "scripting/formula/FormulaServices.h"
#include "template/TemplateServices.h"

#include <QFile>
#include <QGuiApplication>
#include <QStringList>

#include <memory>

namespace kp {

namespace {

bool coreObjectsCreated = false;
bool iconFontLoaded = false;
std::unique_ptr<TGlobalData> globalData;
std::unique_ptr<TImportContext> importContext;
std::unique_ptr<TGridSettings> gridSettings;

// Template services of the program: the program's import settings; texts with formulas come
// back as written.
class TProgramTemplateServices : public TPlainTemplateServices {
 public:
  std::unique_ptr<ILabelImportSettings> CreateImportSettings(TLabelTemplate* owner) const override {
    return CreateLabelImportSettings(owner);
  }
};

// Runs one freeing step; an exception there is swallowed so that the next one runs.
template <typename F>
void Guarded(F&& step) {
  try {
    step();
  } catch (...) {
  }
}

void LoadIconFont() {
  const QString file =
      AppSettings()->Locations.Folders.CommonResources + QStringLiteral("FontAwesome.ttf");
  QString error;
  if (!QFile::exists(file))
    error = QStringLiteral("the file does not exist");
  else if (!LoadPrivateIconFont(file))
    error = QStringLiteral("the font cannot be loaded");
  if (error.isEmpty()) {
    iconFontLoaded = true;
    return;
  }
  AddToLog(QStringLiteral("Error loading \"") + file + QStringLiteral("\". [1] ") + error,
           lmtError);
}

void RunCreateCoreObjects() {
  TAppSettings& s = *AppSettings();
  SetProgramTitle(QStringLiteral("Kestrelpad"));
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    app->setApplicationDisplayName(ProgramTitle());
  AddToLog(QStringLiteral("Screen DPI: ") + QString::number(s.ScreenDPI));

  StartDefaultPrinterNameLookup();
  LoadIconFont();

  FillAllBarcodes();
  AllEci().FillAllEci();
  FillAllBarcodesForRecognition();

  if (!FormulaFunctionsMain()) CreateFormulaFunctionsMain();
  if (!AllTablesMain()) CreateAllTablesMain();
  if (!AllFieldsMain()) CreateAllFieldsMain();
  AllTablesMain()->FillPrintJobsFields();

  if (!GetDesignerTemplateList()) CreateDesignerTemplateList();
  if (!DownloadedImagesCache()) CreateDownloadedImagesCache();
  if (!AllImportSettingsTypesMain()) CreateAllImportSettingsTypesMain();
  if (!AllTaskTypesMain()) CreateAllTaskTypesMain();
  if (!PrinterList()) CreatePrinterList();
  if (!TemplateCache()) CreateTemplateCache();
  if (!DrawParamsCache()) CreateDrawParamsCache();
  if (!globalData) {
    globalData = std::make_unique<TGlobalData>();
    SetFormulaGlobalData(std::make_unique<TFormulaGlobalDataSource>(*globalData));
  }
  // The seams the layers below need from the program.
  SetTemplateServices(std::make_unique<TProgramTemplateServices>());
  SetDefaultFontFamily(DefaultFontName());
  RegisterPrintLayer();
  RegisterRichTextDrawers();
  AddToLog(QStringLiteral("Core objects created."));

  TUser* admin = s.Users.GetAdministrator();
  if (admin && !QFile::exists(admin->GetFileName()))
    admin->SaveToFile(admin->GetFileName(), satNone);
  s.Users.LoadFromFolder();

  if (s.StartParams.LaunchMode != lmLabels) {
    const QString error = LogOnUnattended();
    if (!error.isEmpty()) {
      ExitCodeText = error;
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
  const QString userError = user.LoadFromFile();
  if (!userError.isEmpty()) ShowQuestion(QString(), userError, QString(), dbYes, 0, 0, dtError);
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
    RestartRequested = false;
    ExitCodeText = QString::fromLatin1(kMandatoryUpdate);
    return;
  }

  globalData->LoadFromFile();
  if (user.LogPrintJobsToTheJournal) CreatePrintLogDatabase();
  if (!importContext && !user.UseDifferentPrintDataForEachTemplate)
    importContext = std::make_unique<TImportContext>();
  if (!gridSettings) gridSettings = std::make_unique<TGridSettings>(QStringLiteral("print_data"));
  AddToLog(QStringLiteral("Unit of length: ") + user.UnitOfLengthClass.EnglishName());
  coreObjectsCreated = true;
}

}  // namespace

TGlobalData* GlobalData() { return globalData.get(); }
TImportContext* GlobalImportContext() { return importContext.get(); }
TGridSettings* PrintDataGridSettings() { return gridSettings.get(); }
bool CoreObjectsCreated() { return coreObjectsCreated; }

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

void CreateCoreObjects() {
  if (!ExitCodeText.isEmpty() || coreObjectsCreated) return;
  try {
    RunCreateCoreObjects();
  } catch (const std::exception& e) {
    ExitCodeText = QString::fromUtf8(e.what());
  } catch (...) {
    ExitCodeText = QStringLiteral("Unknown error");
  }
}

QString ExitProgram(bool keepSettings) {
  TAppSettings* settings = AppSettings();
  Guarded([] { AddToLog(QStringLiteral("Exiting the program...")); });
  Guarded([] { StopDefaultPrinterNameLookup(); });
  Guarded([] {
    if (iconFontLoaded) RemovePrivateIconFont();
    iconFontLoaded = false;
  });
  Guarded([] { Progress::CloseForm(); });
  Guarded([] { SetContentScriptHost(nullptr); });
  // Saving needs a run that got as far as its settings: a refused or failed start saves none.
  QStringList saveErrors;
  if (settings && coreObjectsCreated) {
    const auto keep = [&saveErrors](const QString& what, const QString& error) {
      if (error.isEmpty()) return;
      saveErrors << what + QStringLiteral(" could not be saved: ") + error;
      AddToLog(saveErrors.back(), lmtError);
    };
    Guarded([&] {
      keep(QStringLiteral("The user settings"), settings->UserSettings.SaveToFile(false));
    });
    Guarded([&] { keep(QStringLiteral("The program settings"), settings->SaveToFile(false)); });
    Guarded([&] {
      if (globalData) keep(QStringLiteral("The global data"), globalData->SaveToFile());
    });
  }
  Guarded([] {
    AddToLog(QStringLiteral("Program exit completed."));
    AddToLog(QStringLiteral("<-").repeated(6));
  });
  Guarded([] { TakeUsages(); });
  // The caches and pools hold records and labels whose values point into the field catalogue
  // and the formula catalogue: they go first, the catalogues after them.
  Guarded([] { FreeDesignerTemplateList(); });
  Guarded([] { FreeDownloadedImagesCache(); });
  Guarded([] { importContext.reset(); });
  Guarded([] { gridSettings.reset(); });
  Guarded([] { FreePrintPool(); });
  Guarded([] { FreeTemplateCache(); });
  Guarded([] { FreeDrawParamsCache(); });
  Guarded([] { FreePrinterList(); });
  Guarded([] {
    SetFormulaGlobalData(nullptr);
    globalData.reset();
  });
  Guarded([] { FreeAllFieldsMain(); });
  Guarded([] { FreeAllTablesMain(); });
  Guarded([] { FreeFormulaFunctionsMain(); });
  Guarded([] { FreeAllBarcodes(); });
  Guarded([] { FreeAllBarcodesForRecognition(); });
  if (!keepSettings) Guarded([] { FreeAppSettings(); });
  Guarded([] { FreeAllTaskTypesMain(); });
  Guarded([] { FreeAllImportSettingsTypesMain(); });
  Guarded([] { FreeGlobalLogSaver(); });
  Guarded([] { ReleaseInstanceLocks(); });
  coreObjectsCreated = false;
  return saveErrors.join(u'\n');
}

}  // namespace kp
