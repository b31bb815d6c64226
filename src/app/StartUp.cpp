/*
 * Takes a run from the bare process to a configured state. InitMainConfig is the outer frame: it
 * turns exceptions into texts and leaves the result in the run state, while RunMainConfig does the
 * steps in a fixed order and stops at the first one that returns a text. The steps share the
 * global settings object, which RunMainConfig creates first; the Init functions dereference
 * AppSettings() without a check and so depend on that. Earlier steps fill fields that later ones
 * read: the data folder leads to the config file, the log folder and the resources, and the
 * language id to the texts.
 */
#include "app/StartUp.h"

#include "app/CoreObjects.h"
#include "app/SingleInstance.h"
#include "foundation/Conversions.h"
#include "foundation/FileUtils.h"
#include "foundation/Fonts.h"
#include "foundation/FormatSettings.h"
#include "foundation/LangConst.h"
#include "foundation/LangFormat.h"
#include "foundation/LogSaver.h"
#include "foundation/MemoryMetrics.h"
#include "foundation/NetServices.h"
#include "foundation/SystemUtils.h"
#include "foundation/UserInteraction.h"
#include "model/requests/StartRequest.h"
#include "model/settings/AppSettings.h"
#include "model/settings/FolderMacros.h"
#include "template/TemplateServices.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSysInfo>
#include <QThread>
#include <QTimeZone>

#include <unistd.h>

namespace kp {

namespace {

// The wording comes from the language selected at the moment of the failure, which for the early
// steps is before InitLanguage has run.
QString Unsuccessful(const QString& folder) {
  return GetLangConst(QStringLiteral("cMsg093")) + u' ' + folder;
}

// Creates the folder when missing; the error text when it still does not exist.
QString EnsureFolder(const QString& folder) {
  // The look after mkpath decides, not its return value, so a folder that another process makes in
  // the meantime counts as success.
  const QString path = ExcludeTrailingDelimiter(folder);
  if (QDir(path).exists()) return {};
  QDir().mkpath(path);
  return QDir(path).exists() ? QString() : Unsuccessful(path);
}

QString Arguments() {
  // The first argument is the program itself, which the banner logs separately. The list is empty
  // while no application object exists, hence the check.
  QStringList args = QCoreApplication::arguments();
  if (!args.isEmpty()) args.removeFirst();
  return args.join(u' ').trimmed();
}

// Lines up the folder paths in the banner; a caption longer than 25 characters is kept whole.
QString Pad(const QString& caption) { return caption.leftJustified(25, u' '); }

// The processor's model name (its vendor when it has none) and vendor, from the first processor
// of /proc/cpuinfo: its first block is enough, and reading no further spares the kernel asking
// every other processor for its clock.
void CpuNameAndVendor(QString& name, QString& vendor) {
  name.clear();
  vendor.clear();
  QFile file(QStringLiteral("/proc/cpuinfo"));
  // Unbuffered, so that QFile does not read ahead beyond the 4096 bytes asked for below.
  if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return;
  QString model;
  for (const QByteArray& line : file.read(4096).split('\n')) {
    if (line.trimmed().isEmpty()) break;  // the end of the first processor's block
    const QString text = QString::fromUtf8(line);
    // Takes everything after the first colon, so later colons survive: "model name : A: B" gives
    // "A: B".
    const QString value = text.section(u':', 1).trimmed();
    if (model.isEmpty() && text.startsWith(QLatin1String("model name"))) model = value;
    if (vendor.isEmpty() && text.startsWith(QLatin1String("vendor_id"))) vendor = value;
  }
  name = model.isEmpty() ? vendor : model;
}

// Total and available physical memory in MiB, from /proc/meminfo; -1 when unknown.
void MemoryMiB(qint64& total, qint64& available) {
  total = available = -1;
  QFile file(QStringLiteral("/proc/meminfo"));
  if (!file.open(QIODevice::ReadOnly)) return;
  for (const QByteArray& line : file.readAll().split('\n')) {
    // Folds runs of blanks into one, so "MemTotal:   16384000 kB" splits into three parts, and
    // 16384000 / 1024 gives 16000 MiB.
    const QList<QByteArray> parts = line.simplified().split(' ');
    if (parts.size() < 2) continue;
    if (parts[0] == "MemTotal:") total = parts[1].toLongLong() / 1024;
    if (parts[0] == "MemAvailable:") available = parts[1].toLongLong() / 1024;
  }
}

// The whole variable has to be a decimal number: "3" gives 3, while "c2" or an unset variable
// gives 0.
quint32 SessionId() {
  bool ok = false;
  const quint32 id = qEnvironmentVariable("XDG_SESSION_ID").toUInt(&ok);
  return ok ? id : 0;
}

// Step 18: the data folders that lie inside the data folder, created one level deep.
void CreateMissingDataFolders(const TAppSettings& settings) {
  const QString data = settings.Locations.Folders.Data;
  for (const QString& folder : settings.Locations.GetFolderList()) {
    const QString expanded = ExpandFolderMacros(folder);
    if (!expanded.contains(data)) continue;
    const QString path = ExcludeTrailingDelimiter(expanded);
    if (QDir(path).exists()) continue;
    // mkdir makes just the last level, so a folder whose parent is missing is skipped without an
    // error. A parent that stands earlier in the list exists by then.
    if (!QDir().mkdir(path)) continue;
    // Reached only for a folder made a moment ago, so catalogs that the user changed or deleted in
    // an existing folder are not copied back.
    if (path.contains(QLatin1String("Catalogs")))
      CopyPredefinedCatalogs(QFileInfo(path).fileName());
  }
}

}  // namespace

// Falls back to the built-in address while there is no settings object, so it can be called before
// RunMainConfig.
QString SiteAddress() {
  const TAppSettings* settings = AppSettings();
  return settings ? settings->SiteAddress() : kDefaultSiteAddress;
}

// Joins the two as they stand; the path brings its own leading '/', as "/legal/eula" does below.
QString SitePage(const QString& path) { return SiteAddress() + path; }

QString MachineDataFolder(const QString& name) {
  // The effective user decides, so a run under sudo gets the folder for root, not that of the user
  // who called it.
  if (::geteuid() == 0)
    return IncludeTrailingDelimiter(GetSpecialFolderPath(0x23).trimmed()) + name + u'/';
  QString base = qEnvironmentVariable("XDG_DATA_HOME");
  // A relative path in this variable is ignored like an unset one, as the XDG rules ask. With a
  // home of /home/u and the name "X" the result is then /home/u/.local/share/X/.
  if (base.isEmpty() || !QDir::isAbsolutePath(base))
    base = QDir::homePath() + QStringLiteral("/.local/share");
  return IncludeTrailingDelimiter(base) + name + u'/';
}

bool IsOneShotLaunchMode(TLaunchMode mode) {
  switch (mode) {
    case lmPrint:
    case lmAllInOneFile:
    case lmLabels:
    case lmLastPrintTime:
    case lmUserGuide:
      return true;
    // A mode not listed above, including one added to the enum later, counts as a long run.
    default:
      return false;
  }
}

QString LanguageCodeOf(int langId) {
  const QString name = LCIDToLocaleName(langId);
  if (name.isEmpty()) return QString::number(langId);
  // The code also names the resource subfolder, so it is short and lower case: "de-DE" gives "de",
  // and with it res/de.
  return name.left(2).toLower();
}

// Tries three sources in order: the folder from the start parameters, a ProgramData folder beside
// the program (a portable installation), then the per-machine folder. Only the last is created
// here; a given folder that is missing comes into being when InitLogFile makes its Logs subfolder.
QString InitDataFolder() {
  TAppSettings& s = *AppSettings();
  TFolderLocations& f = s.Locations.Folders;
  f.Application = IncludeTrailingDelimiter(QCoreApplication::applicationDirPath());
  if (!s.StartParams.DataFolder.isEmpty()) {
    f.Data = s.StartParams.DataFolder;
  } else if (QDir(f.Application + QStringLiteral("ProgramData")).exists()) {
    s.IsPortable = true;
    f.Data = f.Application + QStringLiteral("ProgramData");
  } else {
    f.Data = MachineDataFolder(QStringLiteral("Kestrelpad") + QString::number(s.MajorVersion));
    const QString path = ExcludeTrailingDelimiter(f.Data);
    if (!QDir(path).exists()) {
      QDir().mkpath(path);
      if (!QDir(path).exists()) {
        // Gives a folder that appears late, say on a volume still being mounted, two more seconds;
        // mkpath is not tried again.
        QThread::msleep(2000);
        if (!QDir(path).exists()) return Unsuccessful(path);
      }
    }
  }
  // Later code appends names directly, as in Data + "Logs", so the path must end with a delimiter
  // whichever branch set it.
  f.Data = IncludeTrailingDelimiter(f.Data);
  return {};
}

// Needs the data folder with its trailing delimiter, the SID and the remote-session flag, so
// RunMainConfig sets all three before the call.
QString InitLogFile(const TProgramStart& start, TCoreObjects& objects) {
  TAppSettings& s = *AppSettings();
  QString folder = s.Locations.Folders.Data + QStringLiteral("Logs");
  QString error = EnsureFolder(folder);
  if (!error.isEmpty()) return error;
  if (s.SystemUser.IsSystemSessionRemote) {
    // A remote session logs into a subfolder named after the first five characters of the last SID
    // part: "S-1-5-21-7-1000123" gives "10001".
    folder = IncludeTrailingDelimiter(folder) + s.SystemUser.SID.section(u'-', -1).left(5);
    error = EnsureFolder(folder);
    if (!error.isEmpty()) return error;
  }
  s.Locations.Folders.Log = IncludeTrailingDelimiter(folder);
  // A one-shot run writes its log lines itself: mostly all of them at its end.
  const bool oneShot = &start == &kDesignerStart && IsOneShotLaunchMode(s.StartParams.LaunchMode);
  // The designer's start is recognised by its address, so a copy of kDesignerStart would get the
  // log of a long run.
  objects.CreateLog(s.Locations.Folders.Log + QString::fromLatin1(start.LogFileName), !oneShot);
  return {};
}

// Needs the application, data and log folders from the steps before it.
QString InitResourceLocations(TRunState& run) {
  TAppSettings& s = *AppSettings();
  TFolderLocations& f = s.Locations.Folders;
  f.Resources = f.Application + QStringLiteral("res/");
  f.CommonResources = f.Resources + QStringLiteral("common/");
  f.EnglishResources = f.Resources + QStringLiteral("en/");
  const QString localized = f.Resources + s.LanguageCode;
  // The empty code is tested separately because the path would then be res/ itself, which can
  // exist and would pass for a localized folder.
  f.LocalizedResources =
      !s.LanguageCode.isEmpty() && QDir(localized).exists() ? localized + u'/' : f.EnglishResources;
  f.History = f.Data + QStringLiteral("History/");
  const QString error = EnsureFolder(f.History);
  if (!error.isEmpty()) return error;
  s.InitDefaultLocations();
  run.SetupFileName = QStringLiteral("Kestrelpad_") + s.VersionYear + QStringLiteral("_setup.exe");
  run.MachineId = SupportMachineId();
  run.LogFolder = f.Log;
  return {};
}

// Derives everything from LangID, so that must be set first. RunMainConfig calls it after reading
// a stored configuration or after the user has picked a language.
void InitLanguage() {
  TAppSettings& s = *AppSettings();
  s.LanguageCode = LanguageCodeOf(s.LangID);
  s.LanguageName = TLangConst::Global().LanguageName(s.LangID);
  TLangConst::Global().SelectLanguage(TLangConst::Global().DefaultLangId());
  ScanLanguageFiles(s.Locations.Folders.Application, s.Locations.Folders.Data, s.LangID);
}

// Reports what the earlier steps have settled and changes no setting, so it belongs after them and
// after the log is created. The lines include the user's name, SID and computer name.
void LogSystemInfo(const TProgramStart& start) {
  const TAppSettings& s = *AppSettings();
  const TFolderLocations& f = s.Locations.Folders;
  AddToLog(QStringLiteral("->").repeated(6));
  AddToLog(QStringLiteral("Running the program..."));
  AddToLog(QCoreApplication::applicationFilePath() + QStringLiteral(" <") + Arguments() + u'>');
  AddToLog(QStringLiteral("Folders:"));
  const std::pair<const char*, QString> folders[] = {
      {"Program data", f.Data},
      {"Logs", f.Log},
      {"User settings", f.UserSettings},
      {"Labels", f.Labels},
      {"Print data", f.PrintData},
      {"Print settings", f.PrintSettings},
      {"Print history", f.PrintHistory},
      {"Counters", f.Counters},
      {"Users", f.Users},
      {"Catalogs", f.Catalogs},
      {"Shared import settings", f.SharedImportSettings},
      {"Tasks", f.Tasks},
      {"Stock layouts", f.StockLayouts},
      {"Resources", f.Resources},
      {"Localized resources", f.LocalizedResources},
      {"Program", f.Application},
  };
  for (const auto& [caption, folder] : folders)
    AddToLog(u'\t' + Pad(QString::fromLatin1(caption)) + folder);
  AddToLog(QStringLiteral("Program version: ") + s.ProgramVersionText);
  AddToLog(QStringLiteral("Language: \"") + s.LanguageCode + QStringLiteral("\", ID=") +
           QString::number(s.LangID));
  const QTimeZone zone = QTimeZone::systemTimeZone();
  // The moment matters: a zone with daylight saving time has another abbreviation in summer than
  // in winter.
  const QDateTime now = QDateTime::currentDateTime();
  AddToLog(QStringLiteral("Time zone: (") + zone.abbreviation(now) + QStringLiteral(") ") +
           zone.displayName(now));
  // An exception while the details are gathered costs just this one line: the catch logs a
  // question mark and the start goes on.
  try {
    qint64 total = 0;
    qint64 available = 0;
    MemoryMiB(total, available);
    QString screen = QStringLiteral("?");
    // Screens need a QGuiApplication; under a plain QCoreApplication, or without a primary screen,
    // the size stays "?".
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
      if (const QScreen* primary = QGuiApplication::primaryScreen())
        screen = QString::number(primary->size().width()) + QStringLiteral(" × ") +
                 QString::number(primary->size().height());
    QStringList parts;
    // Quotes mark free texts, whose blanks or semicolons could otherwise be taken for the
    // separator between the parts.
    const auto add = [&parts](const char* label, const QString& value, bool quoted) {
      QString part = QString::fromUtf8(label);
      part += quoted ? QString(u'"' + value + u'"') : value;
      parts.append(part);
    };
    add("OS=", QSysInfo::prettyProductName(), true);
    add("Kernel=", QSysInfo::kernelVersion(), false);
    QString cpuName;
    QString cpuVendor;
    CpuNameAndVendor(cpuName, cpuVendor);
    add("CPU=", cpuName, true);
    add("CPU ID=", cpuVendor, true);
    if (start.LogsScreen) add("Screen=", screen, false);
    // Shows -1 MB when /proc/meminfo gave no value.
    add("Memory Total=", QString::number(total) + QStringLiteral(" MB"), false);
    add("Memory Free=", QString::number(available) + QStringLiteral(" MB"), false);
    add("Local Session=",
        s.SystemUser.IsSystemSessionRemote ? QStringLiteral("false") : QStringLiteral("true"),
        false);
    add("Session ID=", QString::number(s.SystemUser.SystemSessionID), false);
    add("SID=", s.SystemUser.SID, true);
    add("User=", s.SystemUser.NameInSystem, true);
    add("Computer=", s.SystemUser.CompName, true);
    AddToLog(QStringLiteral("System info: ") + parts.join(QStringLiteral("; ")));
  } catch (...) {
    AddToLog(QStringLiteral("System info: ?"));
  }
  LogMemoryMetrics();
  AddToLog(QStringLiteral("Log detailing: ") +
           QString::number(static_cast<int>(s.UserSettings.LogLevel)));
}

namespace {

// Steps 4 to the end; an exception is caught by the caller.
QString RunMainConfig(const TProgramStart& start, TCoreObjects& objects) {
  TRunState& run = objects.Run;
  TAppSettings& s = objects.CreateSettings();
  s.SystemUser.NameInSystem = GetWindowsUserName();
  s.SystemUser.SID = GetUserSID();
  s.SystemUser.CompName = QSysInfo::machineHostName();

  // InitDataFolder and InitLogFile read the start parameters, so the command line is applied
  // before them.
  s.ParsedArgs.ParseCommandLine(TParsedArgs::ParamStrArray());
  QString error = ApplyCommandLine();
  if (!error.isEmpty()) return error + QStringLiteral("\r\n<") + Arguments() + u'>';

  s.SystemUser.IsSystemSessionRemote = IsRemoteSession();
  s.SystemUser.SystemSessionID = SessionId();
  SetFormatSettings(TFormatSettings::FromSystemLocale());

  error = InitDataFolder();
  if (!error.isEmpty()) return error;

  // All three are looked up before any is read, because the branches further down must still go by
  // what the start found, even after the old file is retired and a new one saved.
  const bool hasConfig = s.ConfigFileExists();
  const bool hasLegacy = s.LegacyConfigExists();
  const bool hasSetup = s.SetupIniExists();
  if (hasConfig || hasLegacy || hasSetup) {
    QString source;
    // The first source found wins: with both a config file and setup.ini present, setup.ini is not
    // read.
    if (hasConfig) {
      s.LoadFromFile();
    } else if (hasLegacy) {
      s.MigrateFromIni();
      s.RetireLegacyConfig();
      // An installation that brings a legacy config or a setup.ini counts as having agreed, so the
      // question below is skipped. It is set after the read, so the file's content cannot undo it.
      s.IAgreeToTheEULA = true;
      source = QStringLiteral("config.ini");
    } else {
      s.ReadSetupIni();
      s.IAgreeToTheEULA = true;
      source = QStringLiteral("setup.ini");
    }
    error = InitLogFile(start, objects);
    if (error.isEmpty()) error = InitResourceLocations(run);
    if (!error.isEmpty()) return error;
    InitLanguage();
    // Comes after InitLanguage, so that a refusal can use the user's language, and before the
    // banner, so that a refused start does not log one.
    error = CheckSingleInstance(start, run, objects.InstanceLocks);
    if (!error.isEmpty()) return error;
    LogSystemInfo(start);
    if (!hasConfig)
      AddToLog((hasLegacy ? QStringLiteral("Main config file does not exist. Using legacy config "
                                           "%1 for initial configuration.")
                          : QStringLiteral("Main config file does not exist. Using %1 for "
                                           "initial configuration."))
                   .arg(source));
  } else {
    // Nothing is stored yet, so English (1033) serves until a language is chosen. The banner waits
    // for the branches below, where the language is settled.
    error = InitLogFile(start, objects);
    if (error.isEmpty()) error = InitResourceLocations(run);
    if (!error.isEmpty()) return error;
    TLangConst& languages = TLangConst::Global();
    ScanLanguageFiles(s.Locations.Folders.Application, s.Locations.Folders.Data, 1033);
    languages.SelectLanguage(1033);
    s.LanguageCode = LanguageCodeOf(1033);
    s.LanguageName = languages.LanguageName(1033);
    error = CheckSingleInstance(start, run, objects.InstanceLocks);
    if (!error.isEmpty()) return error;
  }
  if (!hasConfig && !hasLegacy && !hasSetup && start.AsksNothing) {
    // The service asks for no language: English it is.
    LogSystemInfo(start);
  } else if (!hasConfig && !hasLegacy && !hasSetup) {
    TLangConst& languages = TLangConst::Global();
    const std::vector<TLanguageInfo> known = languages.Languages();
    QStringList names;
    // Keeps the order of the known languages, so the selected index fits both lists.
    for (const TLanguageInfo& language : known) names << language.name;
    int selected = 0;
    const int answer = ShowSelectQuestion(QString(), GetLangConst(QStringLiteral("cMsg604")) + u':',
                                          names, selected);
    // The index is checked even after OK: with no known languages it is still 0, which is not
    // below a size of 0, and the start ends instead of reading past the vector.
    if (answer != mrOk || selected < 0 || selected >= static_cast<int>(known.size())) {
      run.RestartRequested = false;
      return QString::fromLatin1(kExitZero);
    }
    // Only the id is set here; InitLanguage derives the code, name and texts from it, and the
    // banner then shows the chosen language.
    s.LangID = known[static_cast<std::size_t>(selected)].id;
    InitLanguage();
    LogSystemInfo(start);
  }

  // Also covers the legacy config and setup.ini, so that values taken from them are stored and the
  // next start finds a config file.
  if (!hasConfig) {
    AddToLog(QStringLiteral("Main config file does not exist. Creating a new one. File \"") +
             s.GetFileName() + QStringLiteral("\"."));
    s.SaveToFile(true);
  }
  // A stored version of 0 or less triggers nothing. Stored 3 with program 5 writes the file again;
  // an equal or newer stored version leaves it alone.
  if (s.StoredVersion > 0 && s.StoredVersion < s.ProgramVersion) {
    AddToLog(QStringLiteral("Migrating main config from version %1 to %2.")
                 .arg(VersionToText(s.StoredVersion, true), VersionToText(s.ProgramVersion, true)));
    s.SaveToFile(true);
  }

  // Returns before a question is built, so such a start ends with an error text and not with "0".
  if (!s.IAgreeToTheEULA && start.AsksNothing) {
    // The service never asks: the agreement is accepted in the designer or in config.json.
    AddToLog(QStringLiteral("The user refused to agree to the license agreement"), lmtError);
    return QStringLiteral(
               "The End User License Agreement has not been accepted. Accept it by setting "
               "\"iAgreeToTheEULA\" to true in \"") +
           s.GetFileName() + QStringLiteral("\".");
  }
  if (!s.IAgreeToTheEULA) {
    // Nobody may accept the agreement by default: unattended, the question answers Cancel.
    auto question = std::make_unique<TQRecord>();
    question->Txt = FormatLangText(GetLangConst(QStringLiteral("cMsg603")),
                                   {SitePage(QStringLiteral("/legal/eula"))});
    question->Btns = dbYesCancel;
    question->Button1_text = GetLangConst(QStringLiteral("cMsg605"));
    question->DlgType = dtQuest;
    question->WTime = 0;
    question->DefaultAnswerDestroys = true;
    question->UseLinkLabelInsteadOfMemoForTheText = true;
    // Separates two outcomes of a refusal below: an error text when nobody could answer, "0" when
    // a user declined.
    const bool unattended = IsUnattended();
    if (UserInteraction().ExecuteQuestion(question) != mrOk) {
      AddToLog(QStringLiteral("The user refused to agree to the license agreement"), lmtError);
      run.RestartRequested = false;
      if (unattended)
        return QStringLiteral(
                   "The End User License Agreement has not been accepted, and no "
                   "window can ask for it. Accept it by setting \"iAgreeToTheEULA\" "
                   "to true in \"") +
               s.GetFileName() + QStringLiteral("\".");
      return QString::fromLatin1(kExitZero);
    }
    s.IAgreeToTheEULA = true;
    // Saved at once, so the answer is kept even if a later step of this run fails.
    s.SaveToFile(false);
  }

  // Stands last, so a start that ends at the agreement makes none of these folders.
  CreateMissingDataFolders(s);
  return {};
}

}  // namespace

QString InitMainConfig(const TProgramStart& start, TCoreObjects& objects) {
  objects.Run.ExitCodeText.clear();
  QString result;
  try {
    // Set before the steps, since they may already open a question window.
    SetDefaultFontName(GetDefaultFontName());
    result = RunMainConfig(start, objects);
  } catch (const std::exception& e) {
    result = QString::fromUtf8(e.what());
  } catch (...) {
    result = QStringLiteral("Unknown error");
  }
  // Reached after an exception too, so the run state and the returned text agree.
  objects.Run.ExitCodeText = result;
  return result;
}

}  // namespace kp
