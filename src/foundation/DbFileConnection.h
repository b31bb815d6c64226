// Opening an Access database or Excel workbook through the installed database providers,
// trying candidate connection strings in turn.
#pragma once

#include <QString>
#include <QStringList>

namespace kp {

// A database connection that takes a provider connection string. The ODBC-backed one comes
// with the data sources; tests use a fake.
class TDbFileConnection {
 public:
  virtual ~TDbFileConnection() = default;
  // Names of the installed providers in the system's order. Error text, empty on success.
  virtual QString GetProviderNames(QStringList& names) = 0;
  virtual void Close() = 0;
  virtual void SetConnectionString(const QString& connectionString) = 0;
  // Both empty when no log-in is given. Error text, empty when the connection is open.
  virtual QString Open(const QString& userID, const QString& password) = 0;
};

inline constexpr int kDbFileAccess = 0;
inline constexpr int kDbFileExcel = 1;

// Error text, empty when the connection is open. ShowError is accepted; there is no message
// box in this layer, callers show the text.
QString OpenADOConnectionForFile(TDbFileConnection& connection, const QString& fileName,
                                 bool showError, int fileKind, const QString& provider,
                                 int excelVersion, const QString& userID, const QString& password);

// Appends the connection strings to try for the provider; 0 when it appended, 1 when the
// provider or the file kind is not handled.
int AddADOCandidateStrings(QStringList& list, const QString& fileName, const QString& provider,
                           int fileKind, int excelVersion, const QString& userID,
                           const QString& password);

}  // namespace kp
