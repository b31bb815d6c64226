/*
 * Holds the program-wide settings, loads and saves them as config.json in the data folder, and
 * takes over values from the older ini files. Clear sets the defaults and FromJSONObject then
 * overwrites just the members the document has, so Clear belongs before a load. BuildJSON writes
 * one object in three forms, for the file, for change detection and for the log, which differ
 * mainly in how the proxy password appears. TakeSnapshot records the state after a load or save,
 * and IsModified compares against it to decide whether SaveToFile has anything to write. The last
 * part answers which API port applies and which printers the current user may use.
 */
#include "model/settings/AppSettings.h"

#include "foundation/CodePages.h"
#include "foundation/Conversions.h"
#include "foundation/Exceptions.h"
#include "foundation/FileUtils.h"
#include "foundation/FormatSettings.h"
#include "foundation/LogSaver.h"
#include "foundation/SafeFile.h"
#include "foundation/SystemUtils.h"
#include "model/ModelContext.h"
#include "model/settings/FolderMacros.h"
#include "model/settings/JsonFile.h"
#include "model/settings/LegacyIniFile.h"
#include "model/settings/LogPriorities.h"
#include "model/settings/MachineDataProtection.h"
#include "model/settings/PrinterNames.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cmath>
#include <memory>

namespace kp {

namespace {

const QString kIniSection = QStringLiteral("SYSTEM");

// The key of the password digest in the compact form: random per process, so the digest can
// tell a changed password but says nothing about it outside this process.
const QByteArray& SnapshotDigestKey() {
  // A function-local static is initialised once, even with several threads. The key must stay the
  // same for the whole run: with a new one, the same password would give another digest and
  // IsModified would report a change.
  static const QByteArray key = [] {
    QByteArray bytes(32, '\0');
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return bytes;
  }();
  return key;
}

// A member that must be an object when present; nullptr when missing.
const Json* ObjectMember(const Json& obj, const char* key) {
  // The exception ends the whole read; FromJSONObject catches it and returns its message.
  const Json* member = JSONMember(obj, key);
  if (member && !member->is_object())
    throw EConvertError(QStringLiteral("\"%1\" is not an object").arg(QLatin1String(key)));
  return member;
}

// A text the lenient integer reading refuses raises: the file is not read.
template <typename T>
void ReadSettingsInteger(const Json& obj, const char* key, T& value) {
  // A missing key leaves the value alone, which is how the defaults from Clear survive a file that
  // lacks it.
  QString text;
  if (LenientJSONText(obj, key, text)) value = static_cast<T>(StrToIntLenient(text, true));
}

QString FormatTimeOfDay(double dayFraction) {
  // The remainder wraps a value that rounds up to midnight: 0.9999 of a day is 1439.86 minutes,
  // rounds to 1440 and becomes 0 rather than hour 24.
  const int minutes = static_cast<int>(std::lround(dayFraction * 24 * 60)) % (24 * 60);
  const QChar separator = FormatSettings().timeSeparator;
  return QStringLiteral("%1%2%3")
      .arg(minutes / 60, 2, 10, QChar(u'0'))
      .arg(separator)
      .arg(minutes % 60, 2, 10, QChar(u'0'));
}

// Hours, minutes and optional seconds joined by the regional time separator.
double ParseTimeOfDay(const QString& text) {
  const QStringList parts = text.trimmed().split(FormatSettings().timeSeparator);
  // Seconds that are not given stay zero.
  int values[3] = {0, 0, 0};
  bool ok = parts.size() >= 2 && parts.size() <= 3;
  // Stops at the first bad part. Hours run from 0 to 23, minutes and seconds from 0 to 59, so
  // 24:00 is refused.
  for (qsizetype i = 0; ok && i < parts.size(); ++i) {
    values[i] = parts[i].trimmed().toInt(&ok);
    ok = ok && values[i] >= 0 && values[i] < (i == 0 ? 24 : 60);
  }
  if (!ok) throw EConvertError(QStringLiteral("'%1' is not a valid time").arg(text));
  // The result is a fraction of a day: 6 hours 30 minutes is 23400 seconds, or about 0.2708.
  return (values[0] * 3600 + values[1] * 60 + values[2]) / 86400.0;
}

// '*' any run of characters, '?' one character; the whole name must fit.
bool FitsMask(const QString& name, const QString& mask) {
  qsizetype n = 0;
  qsizetype m = 0;
  // The last '*' seen, -1 while there is none, and below it the place in the name where the text
  // after that star is being tried. Remembering one star is enough, because a later star can
  // absorb whatever an earlier one would have taken by growing.
  qsizetype starMask = -1;
  qsizetype starName = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask.at(m) == u'?' || mask.at(m) == name.at(n))) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask.at(m) == u'*') {
      // The star first stands for an empty run; the branch below lengthens it when the rest does
      // not fit.
      starMask = m++;
      starName = n;
    } else if (starMask >= 0) {
      // Goes back to just after the star and lets it take one more character. With "a*b" and
      // "abcb" the first b fits too early, so the star grows to "bc" and the last b then ends both
      // texts.
      m = starMask + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask.at(m) == u'*') ++m;
  // Trailing stars may stand for nothing; any other character left in the mask means the name was
  // too short.
  return m == mask.size();
}

}  // namespace

// An entry is a regular expression after "regex:", a mask if it has '*' or '?', or else a plain
// name, all ignoring case. A blank entry matches no printer. The expression may match anywhere in
// the name, while a mask or plain name has to cover all of it.
bool PrinterNameMatches(const QString& name, const QString& entry) {
  const QString trimmed = entry.trimmed();
  if (trimmed.isEmpty()) return false;
  if (trimmed.startsWith(QLatin1String("regex:"), Qt::CaseInsensitive)) {
    // 6 is the length of "regex:". An expression that does not compile matches nothing instead of
    // raising.
    const QRegularExpression expression(trimmed.mid(6), QRegularExpression::CaseInsensitiveOption);
    return expression.isValid() && expression.match(name).hasMatch();
  }
  if (trimmed.contains(u'*') || trimmed.contains(u'?'))
    return FitsMask(name.toLower(), trimmed.toLower());
  return name.compare(trimmed, Qt::CaseInsensitive) == 0;
}

TAppSettings::TAppSettings() : UserSettings(*this) {
  // The program's own version facts do not change with Clear.
  ProgramVersion = GetFileVersionNumber();
  MajorVersion = GetVersionPart(ProgramVersion, 0);
  ProgramVersionText = VersionToText(ProgramVersion, true);
  // A major version of 26 gives "2026".
  VersionYear = QStringLiteral("20") + QString::number(MajorVersion);
  // -1 stands for no version read yet. It is set here and not in Clear, so clearing does not
  // forget the version of the file that was loaded.
  StoredVersion = -1;
  SearchParamsNumeric.SearchNumMatchType = smtLt;
  Clear();
}

// These values are also what a config file without the matching key ends up with. The version
// facts, MachineKeyFileName and the snapshots are not reset, so IsModified still compares a
// cleared object with the last recorded state.
void TAppSettings::Clear() {
  Locations.Clear();
  AnsiCodePage = kAnsiCodePage;
  IsPortable = false;
  IsMainMode = true;
  LangID = GetUserLCID();
  LanguageName.clear();
  LanguageCode.clear();
  Users.Clear();
  SystemUser.Clear();
  Theme = 2;
  IAgreeToTheEULA = false;
  NetParams = TNetParams();
  EposNowAddress.clear();
  ProxyParams = TProxyParams();
  ServerMessagesHistory.Clear();
  ScreenDPI = GetScreenDPI();
  UseClipboardInsteadOfHttpForDataExchange = false;
  GS1BarcodeInput = false;
  IsServer = true;
  RejectRequestsWithEmptyOrInvalidApiKey = false;
  LogRequests = false;
  // 64 MiB. FromJSONObject repeats this number as its fallback and BuildJSON leaves the key out
  // when the value equals it, so the three places must change together. The same goes for the two
  // script limits below.
  MaxRequestBodySize = 64 * 1024 * 1024;
  PortNumberDependsOnTheSessionNumberIfItIsRdp = true;
  StartParams.Clear();
  PrintServerPort = 42104;
  LogDbTypes = 7;
  // A fraction of a day, here 14:00.
  ClearLogDbEntriesDailyAt = 14.0 / 24.0;
  ClearLogDbEntriesOlderThan = 7;
  ScriptTimeLimitSeconds = 60;
  ScriptHeapLimitMiB = 256;
  LoadSavedPrintData = true;
  // Otherwise the next save would write the protected password of the previous config into the
  // cleared one.
  keptProtectedPassword_.clear();
  UserSettings.Clear();
}

QString TAppSettings::GetFileName() const {
  return IncludeTrailingDelimiter(Locations.Folders.Data) + QStringLiteral("config.json");
}

bool TAppSettings::ConfigFileExists() const { return QFileInfo(GetFileName()).isFile(); }

bool TAppSettings::LegacyConfigExists() const {
  return QFileInfo(IncludeTrailingDelimiter(Locations.Folders.Data) + QStringLiteral("config.ini"))
      .isFile();
}

bool TAppSettings::SetupIniExists() const {
  return QFileInfo(IncludeTrailingDelimiter(Locations.Folders.Data) + QStringLiteral("setup.ini"))
      .isFile();
}

// An explicit MachineKeyFileName wins over the file in the data folder. The password is
// unprotected during the load, so both the name and the data folder have to be set before it.
QString TAppSettings::GetMachineKeyFileName() const {
  if (!MachineKeyFileName.isEmpty()) return MachineKeyFileName;
  return IncludeTrailingDelimiter(Locations.Folders.Data) + QStringLiteral("machine.key");
}

// Trailing slashes go because SitePage appends its path directly, and an address without a scheme
// gets https. An address that is blank or only slashes gives the default.
QString TAppSettings::SiteAddress() const {
  QString site = NetParams.SiteAddress.trimmed();
  while (site.endsWith(u'/')) site.chop(1);
  if (site.isEmpty()) return kDefaultSiteAddress;
  return site.contains(QLatin1String("://")) ? site : QStringLiteral("https://") + site;
}

// Adds no separator, so the path has to bring its own leading slash.
QString TAppSettings::SitePage(const QString& path) const { return SiteAddress() + path; }

QString TAppSettings::LoadFromFile() {
  const QString path = ExpandFolderMacros(GetFileName());
  QString text;
  const QString readError = ReadUtf8File(path, text);
  // A file that cannot be read ends the load before any setting has changed.
  if (!readError.isEmpty()) {
    AddToLog(QStringLiteral("Loading main config::error=") + readError + QStringLiteral("::file=") +
                 path,
             lmtError);
    return readError;
  }
  const QString error = FromJSONText(text);
  if (!error.isEmpty()) {
    AddToLog(
        QStringLiteral("Loading main config::error=") + error + QStringLiteral("::file=") + path,
        lmtError);
    // The next save writes over the file; keep what could not be read.
    const QString copy = KeepUnreadableCopy(path);
    if (!copy.isEmpty())
      AddToLog(QStringLiteral("The main config that could not be read was kept as \"") + copy +
                   QStringLiteral("\"."),
               lmtWarn);
  }
  return error;
}

QString TAppSettings::FromJSONText(const QString& jsonText) {
  Json value;
  QString error;
  if (!ParseJSONText(jsonText, value, error))
    return QStringLiteral("Error reading main config: ") + error;
  if (!value.is_object())
    return QStringLiteral("Error reading main config: ") +
           QStringLiteral("The JSON value is not an object");
  return FromJSONObject(value);
}

// Applies members one after another, without rollback: when one raises, those read before it keep
// their new values, the error text is returned and no new snapshot is taken.
QString TAppSettings::FromJSONObject(const Json& obj) {
  try {
    QString versionText;
    int version = 0;
    // A version that is not a number leaves StoredVersion as it was.
    if (LenientJSONText(obj, "version", versionText) && TryStrToInt(versionText.trimmed(), version))
      StoredVersion = version;
    ReadSettingsInteger(obj, "langId", LangID);
    // A folder the file does not name keeps its value; InitDefaultLocations fills those still
    // empty when it runs.
    if (const Json* locations = ObjectMember(obj, "locations")) {
      TFolderLocations& f = Locations.Folders;
      LenientJSONText(*locations, "userSettings", f.UserSettings, jtfTrimmed);
      LenientJSONText(*locations, "labels", f.Labels, jtfTrimmed);
      LenientJSONText(*locations, "printData", f.PrintData, jtfTrimmed);
      LenientJSONText(*locations, "printSettings", f.PrintSettings, jtfTrimmed);
      LenientJSONText(*locations, "printHistory", f.PrintHistory, jtfTrimmed);
      LenientJSONText(*locations, "counters", f.Counters, jtfTrimmed);
      LenientJSONText(*locations, "users", f.Users, jtfTrimmed);
      LenientJSONText(*locations, "catalogs", f.Catalogs, jtfTrimmed);
    }
    if (const Json* network = ObjectMember(obj, "network")) {
      if (const Json* proxy = ObjectMember(*network, "proxy")) {
        LenientJSONBool(*proxy, "useProxy", ProxyParams.UseProxy, jvrText);
        LenientJSONText(*proxy, "server", ProxyParams.Server);
        LenientJSONText(*proxy, "userName", ProxyParams.Username);
        QString password;
        if (LenientJSONText(*proxy, "password", password)) {
          // The file now has its own password text, so one kept from an earlier read must not be
          // written back.
          keptProtectedPassword_.clear();
          if (!TMachineDataProtection::IsProtectedForm(password)) {
            ProxyParams.Password = password;  // an older file: protected at the next save
          } else {
            QString plain;
            const QString error =
                TMachineDataProtection(GetMachineKeyFileName()).Unprotect(password, plain);
            if (error.isEmpty()) {
              ProxyParams.Password = plain;
              // The plain and protected texts are remembered as a pair, so that BuildJSON can
              // write the same protected text again while the password is unchanged.
              protectedPlain_ = plain;
              protectedText_ = password;
            } else {
              // The password counts as empty for use, but its stored text is kept so that a save
              // does not destroy it. Setting a new password takes precedence over the kept text.
              ProxyParams.Password.clear();
              keptProtectedPassword_ = password;
              AddToLog(
                  QStringLiteral("The proxy password of the main config cannot be read: ") + error,
                  lmtWarn);
            }
          }
        }
        ReadSettingsInteger(*proxy, "port", ProxyParams.Port);
        LenientJSONBool(*proxy, "basicAuthentication", ProxyParams.BasicAuthentication, jvrText);
      }
      LenientJSONText(*network, "userAgent", NetParams.UserAgent);
      LenientJSONText(*network, "webServiceAddress", NetParams.WebServiceAddress, jtfTrimmed);
      LenientJSONText(*network, "siteAddress", NetParams.SiteAddress, jtfTrimmed);
      LenientJSONText(*network, "updateServiceAddress", NetParams.UpdateServiceAddress, jtfTrimmed);
      LenientJSONText(*network, "updateQueryKey", NetParams.UpdateQueryKey);
      LenientJSONText(*network, "updatePublicKey", NetParams.UpdatePublicKey, jtfTrimmed);
      LenientJSONText(*network, "statisticsKey", NetParams.StatisticsKey, jtfTrimmed);
      LenientJSONText(*network, "eposNowAddress", EposNowAddress, jtfTrimmed);
    }
    if (const Json* look = ObjectMember(obj, "interface")) {
      QString text;
      if (LenientJSONText(*look, "theme", text)) {
        int theme = 0;
        // The range is checked before the cast, since 256 would otherwise wrap to 0. Text that is
        // no number and numbers out of range both give 2.
        Theme = TryStrToInt(text.trimmed(), theme) && theme >= 0 && theme <= 255
                    ? static_cast<std::uint8_t>(theme)
                    : 2;
      }
      LenientJSONBool(*look, "gs1BarcodeInput", GS1BarcodeInput, jvrText);
    }
    LenientJSONBool(obj, "iAgreeToTheEULA", IAgreeToTheEULA, jvrText);
    LenientJSONBool(obj, "isServer", IsServer, jvrText);
    if (const Json* api = ObjectMember(obj, "apiServer")) {
      LenientJSONBool(*api, "rejectRequestsWithEmptyOrInvalidApiKey",
                      RejectRequestsWithEmptyOrInvalidApiKey, jvrText);
      LenientJSONBool(*api, "logRequests", LogRequests, jvrText);
      ReadSettingsInteger(*api, "maxRequestBodySize", MaxRequestBodySize);
      // Zero falls back to the default as well, unlike the script limits below, where zero is kept
      // and only a negative number is replaced.
      if (MaxRequestBodySize <= 0) MaxRequestBodySize = 64 * 1024 * 1024;
      LenientJSONBool(*api, "portNumberDependsOnTheSessionNumberIfItIsRdp",
                      PortNumberDependsOnTheSessionNumberIfItIsRdp, jvrText);
      LenientJSONBool(*api, "useClipboardInsteadOfHttpForDataExchange",
                      UseClipboardInsteadOfHttpForDataExchange, jvrText);
    }
    if (const Json* server = ObjectMember(obj, "printServer")) {
      ReadSettingsInteger(*server, "port", PrintServerPort);
      QString text;
      if (LenientJSONText(*server, "logDbTypes", text)) LogDbTypes = StrToLogPriorities(text);
      // An invalid time raises, so it ends the read of the whole config, not just of this value.
      if (LenientJSONText(*server, "clearLogDbEntriesDailyAt", text))
        ClearLogDbEntriesDailyAt = ParseTimeOfDay(text);
      ReadSettingsInteger(*server, "clearLogDbEntriesOlderThan", ClearLogDbEntriesOlderThan);
    }
    if (const Json* scripts = ObjectMember(obj, "scripts")) {
      ReadSettingsInteger(*scripts, "timeLimitSeconds", ScriptTimeLimitSeconds);
      if (ScriptTimeLimitSeconds < 0) ScriptTimeLimitSeconds = 60;
      ReadSettingsInteger(*scripts, "heapLimitMiB", ScriptHeapLimitMiB);
      if (ScriptHeapLimitMiB < 0) ScriptHeapLimitMiB = 256;
    }
  } catch (...) {
    return CurrentExceptionMessage();
  }
  // Runs before the snapshot, so rewritten paths alone do not make the settings count as modified.
  // A StoredVersion still at -1 is below 2600 too, so a first file without a version is also
  // rewritten.
  if (StoredVersion < 2600) RewriteOldFolderPaths();
  TakeSnapshot();
  return {};
}

// Covers the eight folders FromJSONObject reads. Each occurrence in a path is replaced, with case
// respected, and a path without the old text stays as it is. With MajorVersion 26, the installed
// form changes the ending 15 to 26; the portable form changes a whole path segment.
void TAppSettings::RewriteOldFolderPaths() {
  const QString from = IsPortable ? QStringLiteral("/15/") : QStringLiteral("Kestrelpad15");
  const QString to = IsPortable ? QStringLiteral("/Current/")
                                : QStringLiteral("Kestrelpad") + QString::number(MajorVersion);
  TFolderLocations& f = Locations.Folders;
  for (QString* folder : {&f.UserSettings, &f.Labels, &f.PrintData, &f.PrintSettings,
                          &f.PrintHistory, &f.Counters, &f.Users, &f.Catalogs})
    folder->replace(from, to);
}

// Fills obj and returns the error text; after an error obj is incomplete and must not be written.
// Although const, the file form can update the remembered pair of plain and protected password.
QString TAppSettings::BuildJSON(Json& obj, TForm form) const {
  try {
    // The header holds the current time, so it stays out of the other forms: with it, two
    // snapshots of equal settings would differ.
    if (form == fmFile)
      AddFileHeaderKeys(obj, StoredVersion, FormatDateTimeText(false, true, true, NowDateTime()),
                        SystemUser.CompName);
    obj["langId"] = LangID;
    const TFolderLocations& f = Locations.Folders;
    obj["locations"] = Json::object({{"userSettings", f.UserSettings.toStdString()},
                                     {"labels", f.Labels.toStdString()},
                                     {"printData", f.PrintData.toStdString()},
                                     {"printSettings", f.PrintSettings.toStdString()},
                                     {"printHistory", f.PrintHistory.toStdString()},
                                     {"counters", f.Counters.toStdString()},
                                     {"users", f.Users.toStdString()},
                                     {"catalogs", f.Catalogs.toStdString()}});

    QString password;
    const QString& plain = ProxyParams.Password;
    if (plain.isEmpty()) {
      // A password this account could not read stays as it was stored.
      password = form == fmLog && !keptProtectedPassword_.isEmpty() ? QStringLiteral("(hidden)")
                                                                    : keptProtectedPassword_;
    } else if (form == fmLog) {
      password = QStringLiteral("(hidden)");
    } else if (form == fmSnapshot) {
      // The digest lets IsModified notice a new password without the snapshot containing it.
      password =
          QStringLiteral("hash:") +
          QString::fromLatin1(QMessageAuthenticationCode::hash(plain.toUtf8(), SnapshotDigestKey(),
                                                               QCryptographicHash::Sha256)
                                  .toHex());
    } else if (plain == protectedPlain_ && !protectedText_.isEmpty()) {
      // The password is the one last read or protected, so its stored text is reused and no new
      // protection is needed.
      password = protectedText_;
    } else {
      const QString error =
          TMachineDataProtection(GetMachineKeyFileName()).Protect(plain, password);
      // Ends the build, so SaveToFile writes nothing and the file on disk keeps its old password.
      if (!error.isEmpty())
        return QStringLiteral("The proxy password cannot be protected: ") + error;
      protectedPlain_ = plain;
      protectedText_ = password;
    }
    Json proxy = Json::object();
    proxy["useProxy"] = ProxyParams.UseProxy;
    proxy["server"] = ProxyParams.Server.toStdString();
    proxy["userName"] = ProxyParams.Username.toStdString();
    proxy["password"] = password.toStdString();
    proxy["port"] = ProxyParams.Port;
    proxy["basicAuthentication"] = ProxyParams.BasicAuthentication;
    Json network = Json::object();
    network["proxy"] = std::move(proxy);
    network["userAgent"] = NetParams.UserAgent.toStdString();
    network["webServiceAddress"] = NetParams.WebServiceAddress.toStdString();
    network["siteAddress"] = NetParams.SiteAddress.toStdString();
    // The update and statistics settings are written once set, so files without them stay as they
    // were.
    const std::pair<const char*, const QString*> updateSettings[] = {
        {"updateServiceAddress", &NetParams.UpdateServiceAddress},
        {"updateQueryKey", &NetParams.UpdateQueryKey},
        {"updatePublicKey", &NetParams.UpdatePublicKey},
        {"statisticsKey", &NetParams.StatisticsKey}};
    for (const auto& [name, value] : updateSettings)
      if (!value->isEmpty()) network[name] = value->toStdString();
    if (!EposNowAddress.isEmpty()) network["eposNowAddress"] = EposNowAddress.toStdString();
    obj["network"] = std::move(network);

    obj["interface"] = Json::object({{"theme", Theme}});
    // Like isServer below, written only when it differs from the value Clear sets; a missing key
    // then reads as that default.
    if (GS1BarcodeInput) obj["interface"]["gs1BarcodeInput"] = true;
    obj["iAgreeToTheEULA"] = IAgreeToTheEULA;
    if (!IsServer) obj["isServer"] = false;
    Json api = Json::object();
    api["rejectRequestsWithEmptyOrInvalidApiKey"] = RejectRequestsWithEmptyOrInvalidApiKey;
    api["logRequests"] = LogRequests;
    if (MaxRequestBodySize != 64 * 1024 * 1024) api["maxRequestBodySize"] = MaxRequestBodySize;
    api["portNumberDependsOnTheSessionNumberIfItIsRdp"] =
        PortNumberDependsOnTheSessionNumberIfItIsRdp;
    api["useClipboardInsteadOfHttpForDataExchange"] = UseClipboardInsteadOfHttpForDataExchange;
    obj["apiServer"] = std::move(api);
    Json server = Json::object();
    server["port"] = PrintServerPort;
    server["logDbTypes"] = LogPrioritiesToStr(LogDbTypes).toStdString();
    server["clearLogDbEntriesDailyAt"] = FormatTimeOfDay(ClearLogDbEntriesDailyAt).toStdString();
    server["clearLogDbEntriesOlderThan"] = ClearLogDbEntriesOlderThan;
    obj["printServer"] = std::move(server);
    // Only when it differs from the default, as maxRequestBodySize.
    Json scripts = Json::object();
    if (ScriptTimeLimitSeconds != 60) scripts["timeLimitSeconds"] = ScriptTimeLimitSeconds;
    if (ScriptHeapLimitMiB != 256) scripts["heapLimitMiB"] = ScriptHeapLimitMiB;
    // With both limits at their defaults, the whole "scripts" member is left out.
    if (!scripts.empty()) obj["scripts"] = std::move(scripts);
  } catch (...) {
    return CurrentExceptionMessage();
  }
  return {};
}

// The snapshot and log forms never reach the Protect call, so IsModified can use this without
// touching the machine key.
QString TAppSettings::FormText(TForm form) const {
  Json obj = Json::object();
  BuildJSON(obj, form);
  return form == fmFile ? JSONIndentedText(obj) : JSONCompactText(obj);
}

// The flag changes more than the layout: the compact text has no file header and carries a digest
// in place of the protected password.
QString TAppSettings::ToJSONText(bool compact) const {
  return FormText(compact ? fmSnapshot : fmFile);
}

// Both texts must come from the same state: one is compared by IsModified, the other is logged by
// SaveToFile with the password hidden.
void TAppSettings::TakeSnapshot() {
  Snapshot = FormText(fmSnapshot);
  loggedSnapshot_ = FormText(fmLog);
}

// An empty snapshot means none was taken yet, so settings that were never loaded or saved count as
// modified. Snapshots are comparable only within one run, because the digest key is new in each
// process.
bool TAppSettings::IsModified() const {
  return Snapshot.isEmpty() || Snapshot != FormText(fmSnapshot);
}

QString TAppSettings::SaveToFile(bool force) {
  // A config stored by a newer program version is left alone, even when forced. The empty result
  // then means that nothing failed, not that a file was written.
  if (ProgramVersion < StoredVersion) return {};
  if (!force && !IsModified()) return {};
  const QString path = GetFileName();
  const QString folderError = ForceFolder(QFileInfo(path).absolutePath());
  if (!folderError.isEmpty()) return folderError;

  const int previousVersion = StoredVersion;
  // Set before the build because BuildJSON writes it into the header. A failed save puts the old
  // number back, so StoredVersion keeps describing the file on disk.
  StoredVersion = ProgramVersion;
  Json obj = Json::object();
  QString error = BuildJSON(obj, fmFile);
  if (error.isEmpty()) error = SaveJSONFile(path, obj, jffIndented);
  if (!error.isEmpty()) {
    StoredVersion = previousVersion;
    AddToLog(QStringLiteral("Main config save failed.::error=") + error +
                 QStringLiteral("::file=") + path,
             lmtError);
    return error;
  }
  // Copied before TakeSnapshot replaces it; otherwise the two snapshots logged below would be the
  // same text.
  const QString previousLogged = loggedSnapshot_;
  TakeSnapshot();
  AddToLog(force ? QStringLiteral("Main config save was forced.")
                 : QStringLiteral("Main config modified since the previous save."));
  AddToLog(QStringLiteral("Main config previous snapshot: ") + previousLogged);
  AddToLog(QStringLiteral("Main config current snapshot: ") + loggedSnapshot_);
  AddToLog(QStringLiteral("Main config saved to the file \"") + path + QStringLiteral("\"."));
  return {};
}

// Passes current values as defaults, so a missing key changes nothing, except that Theme falls
// back to 2 and LogRequests to false. If the file cannot be loaded, this is only logged and the
// settings stay. No snapshot is taken here, so imported changes count as modified and the next
// SaveToFile writes them.
void TAppSettings::MigrateFromIni() {
  TLegacyIniFile ini;
  const QString path =
      IncludeTrailingDelimiter(Locations.Folders.Data) + QStringLiteral("config.ini");
  const QString error = ini.Load(path);
  if (!error.isEmpty()) {
    AddToLog(QStringLiteral("Reading legacy config::error=") + error, lmtWarn);
    return;
  }
  // The ini file stores booleans as integers; a value other than 0 is true.
  const auto flag = [&](const char* key, bool current) {
    return ini.ReadInteger(kIniSection, QLatin1String(key), current ? 1 : 0) != 0;
  };
  LangID = ini.ReadInteger(kIniSection, QStringLiteral("LangID"), LangID);
  ProxyParams.Server =
      ini.ReadString(kIniSection, QStringLiteral("Proxy_Server"), ProxyParams.Server);
  ProxyParams.Username =
      ini.ReadString(kIniSection, QStringLiteral("Proxy_Username"), ProxyParams.Username);
  // Taken over as read; BuildJSON protects it when config.json is written.
  ProxyParams.Password =
      ini.ReadString(kIniSection, QStringLiteral("Proxy_Password"), ProxyParams.Password);
  ProxyParams.Port = static_cast<quint32>(ini.ReadInteger(kIniSection, QStringLiteral("Proxy_Port"),
                                                          static_cast<int>(ProxyParams.Port)));
  ProxyParams.BasicAuthentication =
      flag("Proxy_BasicAuthentication", ProxyParams.BasicAuthentication);
  ProxyParams.UseProxy = flag("Proxy_UseProxy", ProxyParams.UseProxy);
  NetParams.UserAgent =
      ini.ReadString(kIniSection, QStringLiteral("Net_UserAgent"), NetParams.UserAgent);
  const int theme = ini.ReadInteger(kIniSection, QStringLiteral("Theme"), 2);
  Theme = theme >= 0 && theme <= 255 ? static_cast<std::uint8_t>(theme) : 2;
  UseClipboardInsteadOfHttpForDataExchange =
      flag("HTTPServer_UseClipboardInsteadHTTPForDataExchange",
           UseClipboardInsteadOfHttpForDataExchange);
  RejectRequestsWithEmptyOrInvalidApiKey = flag("APIServer_RejectRequestsWithEmptyOrInvalidAPIkey",
                                                RejectRequestsWithEmptyOrInvalidApiKey);
  LogRequests = ini.ReadInteger(kIniSection, QStringLiteral("APIServer_LogCalls"), 0) != 0;
  IsServer = flag("IsServer", IsServer);
  PortNumberDependsOnTheSessionNumberIfItIsRdp =
      flag("APIServer_PortNumberDependsOnTheSessionNumberIfItIsRDP",
           PortNumberDependsOnTheSessionNumberIfItIsRdp);
}

// Takes over only the language and the server role. Unlike in MigrateFromIni, a file that cannot
// be loaded is skipped without a log entry.
void TAppSettings::ReadSetupIni() {
  TLegacyIniFile ini;
  if (!ini.Load(IncludeTrailingDelimiter(Locations.Folders.Data) + QStringLiteral("setup.ini"))
           .isEmpty())
    return;
  LangID = ini.ReadInteger(kIniSection, QStringLiteral("LangID"), LangID);
  IsServer = ini.ReadInteger(kIniSection, QStringLiteral("IsServer"), IsServer ? 1 : 0) != 0;
}

// After the rename LegacyConfigExists is false and MigrateFromIni finds nothing, so call this only
// once the values are saved in config.json. QFile::rename does not overwrite: if a "_old" file
// already exists, the result is false and config.ini stays.
bool TAppSettings::RetireLegacyConfig() const {
  const QString path =
      IncludeTrailingDelimiter(Locations.Folders.Data) + QStringLiteral("config.ini");
  return QFile::rename(path, path + QStringLiteral("_old"));
}

void TAppSettings::InitDefaultLocations() {
  TFolderLocations& f = Locations.Folders;
  const QString data = IncludeTrailingDelimiter(f.Data);
  // Only empty folders are filled, so paths from the config file are kept. The data folder must be
  // known by now, since each default lies below it.
  const auto fill = [&](QString& folder, const char* name) {
    if (folder.isEmpty()) folder = data + QLatin1String(name);
  };
  fill(f.LocalUserSettings, "Local user settings");
  fill(f.UserSettings, "User settings");
  fill(f.Labels, "Labels");
  fill(f.PrintData, "Print data");
  fill(f.PrintSettings, "Print settings");
  fill(f.PrintHistory, "Print history");
  fill(f.Counters, "Counters");
  fill(f.Users, "Users");
  fill(f.Catalogs, "Catalogs");
  // Read after the catalogs folder has been filled. The three folders below are derived from it on
  // each call, so a value set on them earlier is overwritten.
  const QString catalogs = IncludeTrailingDelimiter(f.Catalogs);
  f.SharedImportSettings = catalogs + QStringLiteral("Shared import settings");
  f.Tasks = catalogs + QStringLiteral("Tasks");
  f.StockLayouts = catalogs + QStringLiteral("Stock layouts");
}

quint32 TAppSettings::GetAPIServerPort() const {
  // A port from the command line comes first; a negative number means none was given, while 0
  // counts as given.
  if (StartParams.APIServerPort >= 0) return static_cast<quint32>(StartParams.APIServerPort);
  if (SystemUser.IsSystemSessionRemote && PortNumberDependsOnTheSessionNumberIfItIsRdp)
    return 42102 + SystemUser.SystemSessionID;
  return 42103;
}

namespace {

const QStringList& CurrentUserPrinters(const TUsers& users) {
  // Static because the list is returned by reference and IsPrinterAllowed keeps its address during
  // the loop; a local or temporary list would be gone by then.
  static const QStringList none;
  // A request's own user on its thread (CurrentUser) when these are the program's users.
  const TUser* user =
      AppSettings() && &AppSettings()->Users == &users ? CurrentUser() : users.CurrentUser;
  // No current user gives an empty list, which adds no restriction.
  return user ? user->AllowedPrinters : none;
}

}  // namespace

// One list with entries is enough to restrict; with both empty, all printers are allowed.
bool TAppSettings::IsPrinterListRestricted() const {
  return !UserSettings.AllowedPrinters.isEmpty() || !CurrentUserPrinters(Users).isEmpty();
}

bool TAppSettings::IsPrinterAllowed(const QString& printerName) const {
  // This comes before the check for an empty name, so without a restriction even an empty name is
  // allowed.
  if (!IsPrinterListRestricted()) return true;
  if (printerName.isEmpty()) return false;
  // Entries may hold either the shown or the internal printer name, so both are tried.
  const QString internalName = PrinterNames().GetPrinterNameFromNameForShow(printerName);
  // The lists add up: a match in either allows the printer, so a user's list can widen the one in
  // UserSettings but not narrow it.
  for (const QStringList* list : {&UserSettings.AllowedPrinters, &CurrentUserPrinters(Users)})
    for (const QString& entry : *list) {
      if (PrinterNameMatches(printerName, entry)) return true;
      if (!internalName.isEmpty() && PrinterNameMatches(internalName, entry)) return true;
    }
  return false;
}

// Can be null, as the checks in CurrentUserPrinters and in the start request functions expect.
TAppSettings* AppSettings() { return ModelContext().Settings; }

}  // namespace kp
