// The system account the print server runs as when it is installed without one: made by the
// first install, a member of the printing group, and the owner of the service's data folder.
#pragma once

#include <QString>
#include <QStringList>

namespace kp {

class TServiceAccount {
 public:
  // The account's name, and the group of the printers and their queues that it belongs to.
  static inline const QString kName = QStringLiteral("kestrelpad26");
  static inline const QString kPrintingGroup = QStringLiteral("lp");

  // Makes the system account `name` where there is none (its own group, the printing group
  // where the machine has one, no login shell, the data folder as its home; an existing
  // account is used as it is), then makes the data folder and gives it, with everything in it,
  // to the account. Needs root. The error text, empty on success.
  static QString Prepare(const QString& name, const QString& dataFolder);

  // The folders outside the data folder that the print server of the data folder writes to by
  // its configuration (printserver_config.json): the folders its file triggers watch (a printed
  // file is deleted or emptied there) and those of their file actions. Sorted, each once.
  static QStringList ConfiguredWriteFolders(const QString& dataFolder);
};

}  // namespace kp
