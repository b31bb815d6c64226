#include "app/CoreObjects.h"

#include "app/CoreObjectRows.h"
#include "foundation/Exceptions.h"
#include "foundation/FoundationContextRows.h"
#include "foundation/JsonHelpers.h"
#include "maintenance/MaintenanceContext.h"
#include "maintenance/UsageStatistics.h"
#include "model/ModelContextRows.h"
#include "model/settings/FolderMacros.h"
#include "model/settings/GridSettings.h"
#include "model/settings/JsonFile.h"
#include "model/settings/UsageInfo.h"
#include "print/PrintContextRows.h"
#include "scripthost/ScriptHostContextRows.h"

#include <QStringList>

#include <cstdio>

namespace kp {

namespace {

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

// The global data's file holds what the exit would write (a run that changed no value): it is
// not written again, which spares the exit a flush to disk. A file that cannot be read, or holds
// other values, is written.
bool GlobalDataFileIsCurrent(const TGlobalData& globalData) {
  Json values = Json::object();
  if (!globalData.ToJSON(values).isEmpty()) return false;
  QString text;
  if (!ReadUtf8File(ExpandFolderMacros(TGlobalData::GetFileName()), text).isEmpty()) return false;
  Json stored;
  QString error;
  return ParseJSONText(text, stored, error) && stored == values;
}

}  // namespace

TCoreObjects::TCoreObjects(std::unique_ptr<IUserInteraction> userInteraction) {
  base_.Hand(kUserInteractionRow, std::move(userInteraction));
}

TCoreObjects::~TCoreObjects() {
  FreeCoreObjects();
  FreeSettings();
  FreeLog();
  InstanceLocks.Release();
  // base_ takes the user interaction out last.
}

TAppSettings& TCoreObjects::CreateSettings() {
  FreeSettings();
  return base_.Make(kSettingsRow);
}

void TCoreObjects::FreeSettings() {
  if (!base_.Find(kSettingsRow)) return;
  Guarded(kSettingsRow.Name, [this] { base_.Free(kSettingsRow); });
}

void TCoreObjects::CreateLog(const QString& fileName, bool writerThread) {
  FreeLog();
  TLogSaver::Timing timing;
  timing.writerThread = writerThread;
  base_.Make(kLogWriterRow, timing, fileName);
}

void TCoreObjects::FreeLog() {
  if (!base_.Find(kLogWriterRow)) return;
  // Guarded cannot log a failure here: it is the log writer that goes.
  Guarded(kLogWriterRow.Name, [this] { base_.Free(kLogWriterRow); });
}

TGlobalData* TCoreObjects::GlobalData() const { return core_.Find(kGlobalDataRow); }

TImportContext* TCoreObjects::GlobalImportContext() const {
  return core_.Find(kProgramImportContextRow);
}

TGridSettings* TCoreObjects::PrintDataGridSettings() const {
  return core_.Find(kPrintDataGridSettingsRow);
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

void TCoreObjects::Create(const TProgramProfile& profile) {
  if (!Run.ExitCodeText.isEmpty() || created_) return;
  try {
    TCoreBuild build{core_, *base_.Find(kSettingsRow), Run, profile};
    for (const TCoreObjectStep& step : CoreObjectSteps()) {
      step.Run(build);
      if (!Run.ExitCodeText.isEmpty()) return;
    }
    AddToLog(QStringLiteral("Unit of length: ") +
             build.Settings.UserSettings.UnitOfLengthClass.EnglishName());
    created_ = true;
  } catch (const std::exception& e) {
    Run.ExitCodeText = QString::fromUtf8(e.what());
  } catch (...) {
    Run.ExitCodeText = QStringLiteral("Unknown error");
  }
}

void TCoreObjects::FreeCoreObjects() {
  core_.FreeAll([](const char* what, const auto& free) { Guarded(what, free); });
  created_ = false;
}

QString TCoreObjects::Exit(bool keepSettings) {
  Guarded("logging the exit", [] { AddToLog(QStringLiteral("Exiting the program...")); });
  Guarded(kDefaultPrinterNameLookupRow.Name, [this] {
    if (TGetDefaultPrinterName* lookup = core_.Find(kDefaultPrinterNameLookupRow)) lookup->Stop();
  });
  Guarded(kIconFontRow.Name, [this] { core_.Free(kIconFontRow); });
  Guarded("the progress window", [] { Progress::CloseForm(); });
  // Saving needs a run that got as far as its settings: a refused or failed start saves none.
  QStringList saveErrors;
  TAppSettings* settings = base_.Find(kSettingsRow);
  if (settings && created_) {
    const auto keep = [&saveErrors](const QString& what, const QString& error) {
      if (error.isEmpty()) return;
      saveErrors << what + QStringLiteral(" could not be saved: ") + error;
      AddToLog(saveErrors.back(), lmtError);
    };
    Guarded("saving the user settings", [&] {
      keep(QStringLiteral("The user settings"), settings->UserSettings.SaveToFile(false));
    });
    Guarded("saving the program settings",
            [&] { keep(QStringLiteral("The program settings"), settings->SaveToFile(false)); });
    Guarded("saving the global data", [&] {
      if (TGlobalData* globalData = GlobalData();
          globalData && !GlobalDataFileIsCurrent(*globalData))
        keep(QStringLiteral("The global data"), globalData->SaveToFile());
    });
  }
  Guarded("logging the end of the exit", [] {
    AddToLog(QStringLiteral("Program exit completed."));
    AddToLog(QStringLiteral("<-").repeated(6));
  });
  // The usages go once, at the end of the run, when the check of the start reached the site;
  // a failed upload is not retried and tells nobody.
  Guarded("the usage statistics", [this, settings] {
    const std::vector<TUsageInfo> usages = TakeUsages();
    if (settings && created_ && InternetExists()) SendUsages(usages, *settings);
  });
  FreeCoreObjects();
  if (!keepSettings) FreeSettings();
  FreeLog();
  Guarded("the instance locks", [this] { InstanceLocks.Release(); });
  return saveErrors.join(u'\n');
}

}  // namespace kp
