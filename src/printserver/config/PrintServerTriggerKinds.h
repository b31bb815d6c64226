// The three kinds of print-server trigger: the REST API server, the file trigger that prints
// request files dropped into a folder, and the data-change trigger that polls a data source.
#pragma once

#include "model/requests/APIParams.h"
#include "printserver/config/PrintServerTrigger.h"

#include <cstdint>

namespace kp {

inline constexpr qint32 kDefaultMaxRequestBodySize = 64 * 1024 * 1024;

class TPrintServerTrigger_APIServer : public TPrintServerTrigger {
 public:
  TPrintServerTrigger_APIServer() { TriggerType = pttAPIServer; }

  void Assign(const TPrintServerTrigger& source) override;
  bool IsDifferent(const TPrintServerTrigger& other) const override;
  // Raises "Invalid port number: %d" for a port outside 1..65535.
  void Validate() override;

  qint32 Port = 42103;
  bool LogRequests = false;
  bool RejectRequestsWithEmptyOrInvalidAPIKey = false;
  // Larger request bodies are refused unread.
  qint32 MaxRequestBodySize = kDefaultMaxRequestBodySize;

 protected:
  void KindToJSON(Json& obj) const override;
  void KindFromJSON(const Json& obj) override;
};

// The texts "ready", "import", "importLocation", "loftwareXml" of the print data a file or
// data-change trigger reads; other kinds write "ready".
QString TriggerPrintDataSourceToStr(TPrintDataSource source);
// Ignoring case; any other text gives pdsReady.
TPrintDataSource StrToTriggerPrintDataSource(const QString& text);

enum TFileAccessType : std::uint8_t {
  fatOpenExclusively = 0,
  fatOpenReadOnly = 1,
  fatOpenReadWrite = 2,
  fatNone = 3,
};

class TPrintServerTrigger_File : public TPrintServerTrigger {
 public:
  TPrintServerTrigger_File() { TriggerType = pttFile; }

  static QString AccessTypeToStr(TFileAccessType type);
  // Exact match, else fatNone.
  static TFileAccessType StrToAccessType(const QString& text);

  void Assign(const TPrintServerTrigger& source) override;
  bool IsDifferent(const TPrintServerTrigger& other) const override;
  // Raises "Empty path." without a path.
  void Validate() override;

  TPrintDataSource PrintDataSource = pdsReady;
  QString Path;
  qint32 Encoding = kUTF8CodePage;
  qint32 PollingInterval = 0;    // milliseconds; 0: change notification
  qint32 OpenRetryPeriod = 300;  // milliseconds; below 1: no retry
  bool CheckFileSize = false;
  bool DeleteFile = false;
  bool EmptyFile = false;
  bool IgnoreEmpty = false;
  TFileAccessType AccessType = fatOpenExclusively;
  // Larger trigger files are refused unread.
  qint32 MaxRequestBodySize = kDefaultMaxRequestBodySize;

 protected:
  void KindToJSON(Json& obj) const override;
  void KindFromJSON(const Json& obj) override;
};

enum TTriggerFileAccess : std::uint8_t { tfaRead, tfaReadWrite };
// What other programs may do with the file while the trigger holds it open.
enum TTriggerFileSharing : std::uint8_t { tfsNone, tfsRead };

// How a file trigger opens a request file. Held with advisory locks, sharing none is an
// exclusive lock and sharing read a shared one, so a writer elsewhere is kept out either way.
struct TTriggerFileOpenMode {
  TTriggerFileAccess Access = tfaRead;
  TTriggerFileSharing Sharing = tfsRead;
  bool operator==(const TTriggerFileOpenMode&) const = default;
};

// By the access type: "openExclusively" read-write sharing nothing, "openReadWrite" read-write
// sharing reading, "openReadOnly" and any other read sharing reading.
TTriggerFileOpenMode TriggerFileOpenMode(const TPrintServerTrigger_File& trigger);

enum TFirstDataImportAction : std::uint8_t {
  fdiaPrint = 0,       // prints the data found at the first check
  fdiaInitialize = 1,  // only takes it as the starting state
};

class TPrintServerTrigger_DataChange : public TPrintServerTrigger {
 public:
  TPrintServerTrigger_DataChange() { TriggerType = pttDataChange; }

  void Assign(const TPrintServerTrigger& source) override;
  bool IsDifferent(const TPrintServerTrigger& other) const override;
  // Raises "Empty path." without a path.
  void Validate() override;

  TPrintDataSource PrintDataSource = pdsReady;
  QString Path;  // the data source, for example an import settings location
  qint32 Encoding = kUTF8CodePage;
  qint32 PollingInterval = 60;  // seconds
  TFirstDataImportAction FirstDataImportAction = fdiaPrint;
  // A larger data file is refused unread.
  qint32 MaxRequestBodySize = kDefaultMaxRequestBodySize;

 protected:
  void KindToJSON(Json& obj) const override;
  void KindFromJSON(const Json& obj) override;
};

}  // namespace kp
