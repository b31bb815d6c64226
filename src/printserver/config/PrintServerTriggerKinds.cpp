/*
 * Adds to the common trigger what the API server, file and data-change kinds have of their own:
 * copying, comparing, checking and JSON conversion of their settings. Assign, IsDifferent and
 * Validate run the base method first; KindToJSON and KindFromJSON handle only the keys of the
 * kind. Reading is tolerant and replaces some unusable values by defaults, while a bad port or an
 * empty path is reported by Validate. A new setting has to be added to Assign, IsDifferent and
 * both JSON methods of its class, or it is lost in copies, comparisons or files.
 */
#include "printserver/config/PrintServerTriggerKinds.h"

#include "foundation/EnumSafe.h"
#include "printserver/config/PrintServerJsonKeys.h"

namespace kp {

namespace {

namespace pj = printserverjson;

struct TSourceName {
  TPrintDataSource source;
  const char* name;
};
// Searched in both directions, so the order of the rows does not matter; a source without a row is
// written as "ready".
const TSourceName kSourceNames[] = {{pdsReady, "ready"},
                                    {pdsImport, "import"},
                                    {pdsImportLocation, "importLocation"},
                                    {pdsLoftwareXml, "loftwareXml"}};

// Indexed by the TFileAccessType value, so the order must follow the enum: fatOpenReadWrite is 2
// and finds "openReadWrite".
const char* const kAccessTypeNames[] = {"openExclusively", "openReadOnly", "openReadWrite"};

using TFirstDataImportActionSafe = TEnumSafe<TFirstDataImportAction, fdiaPrint, fdiaInitialize>;

void ReadSource(const Json& obj, TPrintDataSource& source) {
  QString text;
  // A missing key keeps the source; an unknown text sets it to pdsReady.
  if (LenientJSONText(obj, "printDataSource", text)) source = StrToTriggerPrintDataSource(text);
}

// The size limit of a trigger's requests: written only when it is not the default, and the
// default for a value below 1.
void WriteMaxRequestBodySize(Json& obj, qint32 size) {
  // The default, 67108864 bytes, leaves no key behind. Reading such an object gives the default
  // back only in a trigger that still holds it, such as a new one.
  if (size != kDefaultMaxRequestBodySize) obj["maxRequestBodySize"] = size;
}

void ReadMaxRequestBodySize(const Json& obj, qint32& size) {
  LenientJSONInt(obj, "maxRequestBodySize", size, jvrText);
  // Runs whether or not the key was there, so a size of 0 or -5 ends as 67108864 in either case.
  if (size <= 0) size = kDefaultMaxRequestBodySize;
}

void EmptyPathFails(const QString& path) {
  if (path.isEmpty()) throw TException(QStringLiteral("Empty path."));
}

}  // namespace

QString TriggerPrintDataSourceToStr(TPrintDataSource source) {
  for (const TSourceName& n : kSourceNames)
    if (n.source == source) return QString::fromLatin1(n.name);
  // Such a source does not survive a round trip: "ready" is read back as pdsReady.
  return QStringLiteral("ready");
}

TPrintDataSource StrToTriggerPrintDataSource(const QString& text) {
  // The whole text has to match, so "IMPORTLOCATION" gives pdsImportLocation and is not taken for
  // "import".
  for (const TSourceName& n : kSourceNames)
    if (text.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0) return n.source;
  return pdsReady;
}

void TPrintServerTrigger_APIServer::Assign(const TPrintServerTrigger& source) {
  TPrintServerTrigger::Assign(source);
  const auto* api = dynamic_cast<const TPrintServerTrigger_APIServer*>(&source);
  // From a trigger of another kind only the common settings are taken; the port and the other
  // fields here keep their values.
  if (!api) return;
  Port = api->Port;
  LogRequests = api->LogRequests;
  RejectRequestsWithEmptyOrInvalidAPIKey = api->RejectRequestsWithEmptyOrInvalidAPIKey;
  MaxRequestBodySize = api->MaxRequestBodySize;
}

bool TPrintServerTrigger_APIServer::IsDifferent(const TPrintServerTrigger& other) const {
  if (TPrintServerTrigger::IsDifferent(other)) return true;
  const auto* api = dynamic_cast<const TPrintServerTrigger_APIServer*>(&other);
  // A failed cast counts as different, and testing it first keeps the null pointer from being
  // dereferenced.
  return !api || Port != api->Port || LogRequests != api->LogRequests ||
         RejectRequestsWithEmptyOrInvalidAPIKey != api->RejectRequestsWithEmptyOrInvalidAPIKey ||
         MaxRequestBodySize != api->MaxRequestBodySize;
}

void TPrintServerTrigger_APIServer::Validate() {
  // The base goes first because it clears the configuration error of an earlier check.
  TPrintServerTrigger::Validate();
  // Both ends are valid: 1 and 65535 pass, 0 and 65536 raise.
  if (Port < 1 || Port > 65535)
    throw TException(QStringLiteral("Invalid port number: %1").arg(Port));
}

void TPrintServerTrigger_APIServer::KindToJSON(Json& obj) const {
  obj["port"] = Port;
  // The key ends in "APIkey" with a small k, unlike the field; KindFromJSON has to use the same
  // spelling.
  obj["rejectRequestsWithEmptyOrInvalidAPIkey"] = RejectRequestsWithEmptyOrInvalidAPIKey;
  obj["logRequests"] = LogRequests;
  WriteMaxRequestBodySize(obj, MaxRequestBodySize);
}

void TPrintServerTrigger_APIServer::KindFromJSON(const Json& obj) {
  // No range check here: a port of 70000 is stored and is refused only by Validate.
  LenientJSONInt(obj, "port", Port, jvrText);
  LenientJSONBool(obj, "rejectRequestsWithEmptyOrInvalidAPIkey",
                  RejectRequestsWithEmptyOrInvalidAPIKey, jvrText);
  LenientJSONBool(obj, "logRequests", LogRequests, jvrText);
  ReadMaxRequestBodySize(obj, MaxRequestBodySize);
}

QString TPrintServerTrigger_File::AccessTypeToStr(TFileAccessType type) {
  // fatNone lies past the end of the table and is written as an empty text.
  return type < fatNone ? QString::fromLatin1(kAccessTypeNames[type]) : QString();
}

TFileAccessType TPrintServerTrigger_File::StrToAccessType(const QString& text) {
  // Letter case counts here, unlike in the print data source: "OpenReadOnly" gives fatNone.
  for (int type = fatOpenExclusively; type < fatNone; ++type)
    if (text == QLatin1String(kAccessTypeNames[type])) return static_cast<TFileAccessType>(type);
  return fatNone;
}

void TPrintServerTrigger_File::Assign(const TPrintServerTrigger& source) {
  TPrintServerTrigger::Assign(source);
  const auto* file = dynamic_cast<const TPrintServerTrigger_File*>(&source);
  if (!file) return;
  PrintDataSource = file->PrintDataSource;
  Path = file->Path;
  Encoding = file->Encoding;
  PollingInterval = file->PollingInterval;
  OpenRetryPeriod = file->OpenRetryPeriod;
  CheckFileSize = file->CheckFileSize;
  DeleteFile = file->DeleteFile;
  EmptyFile = file->EmptyFile;
  IgnoreEmpty = file->IgnoreEmpty;
  AccessType = file->AccessType;
  MaxRequestBodySize = file->MaxRequestBodySize;
}

bool TPrintServerTrigger_File::IsDifferent(const TPrintServerTrigger& other) const {
  if (TPrintServerTrigger::IsDifferent(other)) return true;
  const auto* file = dynamic_cast<const TPrintServerTrigger_File*>(&other);
  return !file || PrintDataSource != file->PrintDataSource || Path != file->Path ||
         Encoding != file->Encoding || PollingInterval != file->PollingInterval ||
         OpenRetryPeriod != file->OpenRetryPeriod || CheckFileSize != file->CheckFileSize ||
         DeleteFile != file->DeleteFile || EmptyFile != file->EmptyFile ||
         IgnoreEmpty != file->IgnoreEmpty || AccessType != file->AccessType ||
         MaxRequestBodySize != file->MaxRequestBodySize;
}

void TPrintServerTrigger_File::Validate() {
  TPrintServerTrigger::Validate();
  EmptyPathFails(Path);
}

void TPrintServerTrigger_File::KindToJSON(Json& obj) const {
  obj["printDataSource"] = JSONText(TriggerPrintDataSourceToStr(PrintDataSource));
  obj["path"] = JSONText(Path);
  obj["encoding"] = pj::EncodingText(Encoding);
  // Milliseconds here, while the data-change trigger writes seconds under the same key: 60 is a
  // very short wait in one and a minute in the other.
  obj["pollingInterval"] = PollingInterval;
  obj["openRetryPeriod"] = OpenRetryPeriod;
  obj["checkFileSize"] = CheckFileSize;
  obj["deleteFile"] = DeleteFile;
  obj["emptyFile"] = EmptyFile;
  obj["ignoreEmpty"] = IgnoreEmpty;
  obj["accessType"] = JSONText(AccessTypeToStr(AccessType));
  WriteMaxRequestBodySize(obj, MaxRequestBodySize);
}

void TPrintServerTrigger_File::KindFromJSON(const Json& obj) {
  ReadSource(obj, PrintDataSource);
  LenientJSONText(obj, "path", Path);
  pj::Encoding(obj, "encoding", Encoding);
  LenientJSONInt(obj, "pollingInterval", PollingInterval, jvrText);
  LenientJSONInt(obj, "openRetryPeriod", OpenRetryPeriod, jvrText);
  LenientJSONBool(obj, "checkFileSize", CheckFileSize, jvrText);
  LenientJSONBool(obj, "deleteFile", DeleteFile, jvrText);
  LenientJSONBool(obj, "emptyFile", EmptyFile, jvrText);
  LenientJSONBool(obj, "ignoreEmpty", IgnoreEmpty, jvrText);
  QString text;
  // An unknown text becomes fatNone, which TriggerFileOpenMode treats like read-only; a missing
  // key keeps the access type.
  if (LenientJSONText(obj, "accessType", text)) AccessType = StrToAccessType(text);
  ReadMaxRequestBodySize(obj, MaxRequestBodySize);
}

TTriggerFileOpenMode TriggerFileOpenMode(const TPrintServerTrigger_File& trigger) {
  switch (trigger.AccessType) {
    case fatOpenExclusively:
      return {tfaReadWrite, tfsNone};
    case fatOpenReadWrite:
      return {tfaReadWrite, tfsRead};
    // Takes fatNone along with fatOpenReadOnly, so an unknown access type never asks for write
    // access.
    default:
      return {tfaRead, tfsRead};
  }
}

void TPrintServerTrigger_DataChange::Assign(const TPrintServerTrigger& source) {
  TPrintServerTrigger::Assign(source);
  const auto* change = dynamic_cast<const TPrintServerTrigger_DataChange*>(&source);
  if (!change) return;
  PrintDataSource = change->PrintDataSource;
  Path = change->Path;
  Encoding = change->Encoding;
  PollingInterval = change->PollingInterval;
  FirstDataImportAction = change->FirstDataImportAction;
  MaxRequestBodySize = change->MaxRequestBodySize;
}

bool TPrintServerTrigger_DataChange::IsDifferent(const TPrintServerTrigger& other) const {
  if (TPrintServerTrigger::IsDifferent(other)) return true;
  const auto* change = dynamic_cast<const TPrintServerTrigger_DataChange*>(&other);
  // As in the other kinds, the null test has to stay in front of the comparisons that use the
  // pointer.
  return !change || PrintDataSource != change->PrintDataSource || Path != change->Path ||
         Encoding != change->Encoding || PollingInterval != change->PollingInterval ||
         FirstDataImportAction != change->FirstDataImportAction ||
         MaxRequestBodySize != change->MaxRequestBodySize;
}

void TPrintServerTrigger_DataChange::Validate() {
  TPrintServerTrigger::Validate();
  EmptyPathFails(Path);
}

void TPrintServerTrigger_DataChange::KindToJSON(Json& obj) const {
  obj["printDataSource"] = JSONText(TriggerPrintDataSourceToStr(PrintDataSource));
  obj["path"] = JSONText(Path);
  obj["encoding"] = pj::EncodingText(Encoding);
  obj["pollingInterval"] = PollingInterval;
  // Written as its number, 0 or 1, not as a name, so the enum values are part of the file form and
  // must not be renumbered.
  obj["firstDataImportAction"] = static_cast<int>(FirstDataImportAction);
  WriteMaxRequestBodySize(obj, MaxRequestBodySize);
}

void TPrintServerTrigger_DataChange::KindFromJSON(const Json& obj) {
  ReadSource(obj, PrintDataSource);
  LenientJSONText(obj, "path", Path);
  pj::Encoding(obj, "encoding", Encoding);
  LenientJSONInt(obj, "pollingInterval", PollingInterval, jvrText);
  // Absent or out of range: the first member.
  FirstDataImportAction = fdiaPrint;
  QString text;
  int ordinal = 0;
  // The value is read as text and then converted: " 1 " is trimmed and gives fdiaInitialize, while
  // "print" is no number and leaves fdiaPrint.
  if (LenientJSONText(obj, "firstDataImportAction", text) && TryStrToInt(text.trimmed(), ordinal))
    FirstDataImportAction = TFirstDataImportActionSafe::FromOrdinal(ordinal);
  ReadMaxRequestBodySize(obj, MaxRequestBodySize);
}

}  // namespace kp
