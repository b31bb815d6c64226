/*
 * Prepares the account and the folders a service needs before it is installed. Prepare looks the
 * account up, makes it with useradd when it is absent, then makes the data folder and changes the
 * owner of its whole tree; it stops at the first failure and returns the reason.
 * ConfiguredWriteFolders reads the JSON configuration in a data folder and collects the folders
 * its triggers and actions name.
 */
#include "svctool/ServiceAccount.h"

#include "foundation/ChildProcess.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace kp {

namespace {

// getpwnam_r returns 0 with a null result for an unknown name, so both are tested. A failed lookup
// also counts as not found. Only the numeric ids are copied out, since the strings of pw point
// into the local buffer.
bool FindAccount(const QString& name, uid_t& uid, gid_t& gid) {
  const QByteArray text = name.toLocal8Bit();
  std::vector<char> buffer(16384);
  passwd pw{};
  passwd* found = nullptr;
  if (getpwnam_r(text.constData(), &pw, buffer.data(), buffer.size(), &found) != 0 || !found)
    return false;
  uid = pw.pw_uid;
  gid = pw.pw_gid;
  return true;
}

// useradd fails when --groups names a group the machine lacks, so Prepare asks here before passing
// it.
bool GroupExists(const QString& name) {
  const QByteArray text = name.toLocal8Bit();
  std::vector<char> buffer(16384);
  group gr{};
  group* found = nullptr;
  return getgrnam_r(text.constData(), &gr, buffer.data(), buffer.size(), &found) == 0 && found;
}

// The folder of an absolute path a configuration names (the path itself when it ends in "/");
// empty for any other.
QString FolderOf(const QString& path) {
  // "/srv/out/a.pdf" and "/srv/out/" both give "/srv/out". Cleaning the path resolves "..", so
  // "/srv/in/../out/a.pdf" gives the same folder and the duplicate test can match it.
  const QString trimmed = path.trimmed();
  if (!QDir::isAbsolutePath(trimmed)) return {};
  if (trimmed.endsWith(u'/')) return QDir::cleanPath(trimmed);
  return QFileInfo(QDir::cleanPath(trimmed)).absolutePath();
}

}  // namespace

QString TServiceAccount::Prepare(const QString& name, const QString& dataFolder) {
  uid_t uid = 0;
  gid_t gid = 0;
  if (!FindAccount(name, uid, gid)) {
    QStringList arguments{QStringLiteral("--system"),
                          QStringLiteral("--user-group"),
                          QStringLiteral("--no-create-home"),
                          QStringLiteral("--home-dir"),
                          dataFolder,
                          QStringLiteral("--shell"),
                          QStringLiteral("/usr/sbin/nologin")};
    if (GroupExists(kPrintingGroup)) arguments << QStringLiteral("--groups") << kPrintingGroup;
    // The "--" ends the options, so a name that begins with a dash is still read as the name.
    arguments << QStringLiteral("--comment") << QStringLiteral("Kestrelpad26 Print Server")
              << QStringLiteral("--") << name;
    TChildProcessOptions options;
    options.inputFromNull = true;
    options.captureOutput = true;
    options.timeLimitMs = 60000;
    const TChildProcessResult made = RunChildProcess(QStringLiteral("useradd"), arguments, options);
    if (!made.Succeeded()) {
      // The most telling reason wins: what useradd wrote, then the error of running it, then its
      // exit code.
      QString reason = QString::fromLocal8Bit(made.standardError).trimmed();
      if (reason.isEmpty()) reason = made.errorText;
      if (reason.isEmpty()) reason = QStringLiteral("useradd ended with %1").arg(made.exitCode);
      return QStringLiteral("The service account \"%1\" cannot be made: %2").arg(name, reason);
    }
    // The new account's ids are needed for the ownership change below, so it is looked up again.
    if (!FindAccount(name, uid, gid))
      return QStringLiteral("The service account \"%1\" cannot be found after it was made.")
          .arg(name);
  }
  if (!QDir().mkpath(dataFolder))
    return QStringLiteral("The data folder \"%1\" cannot be made.").arg(dataFolder);
  // The ids are captured by reference and hold the values of whichever lookup succeeded. Entries
  // given before a failure keep their new owner; a later call goes over the whole tree again.
  const auto give = [&](const QString& path) -> QString {
    if (::lchown(QFile::encodeName(path).constData(), uid, gid) == 0) return {};
    return QStringLiteral("The data folder \"%1\" cannot be given to the service account: %2")
        .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
  };
  if (QString error = give(dataFolder); !error.isEmpty()) return error;
  // Links are given themselves; what they point to stays as it is.
  QDirIterator entries(dataFolder,
                       QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
  while (entries.hasNext())
    if (QString error = give(entries.next()); !error.isEmpty()) return error;
  return {};
}

// A missing or unreadable file, broken JSON or a value of another type ends in an empty list or a
// skipped entry, not in an error, because Qt's JSON accessors return empty defaults.
QStringList TServiceAccount::ConfiguredWriteFolders(const QString& dataFolder) {
  QFile file(QDir(dataFolder).filePath(QStringLiteral("printserver_config.json")));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QJsonArray triggers =
      QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("triggers")).toArray();
  QStringList folders;
  const auto add = [&](const QString& path) {
    const QString folder = FolderOf(path);
    if (!folder.isEmpty() && !folders.contains(folder)) folders.append(folder);
  };
  for (const QJsonValue& trigger : triggers) {
    const QJsonObject object = trigger.toObject();
    // A trigger's own path counts only when its type is "file", in either case. Its actions are
    // read whatever the trigger's type is, and both their paths count.
    if (object.value(QStringLiteral("type"))
            .toString()
            .compare(QLatin1String("file"), Qt::CaseInsensitive) == 0)
      add(object.value(QStringLiteral("path")).toString());
    for (const QJsonValue& action : object.value(QStringLiteral("actions")).toArray()) {
      add(action.toObject().value(QStringLiteral("path")).toString());
      add(action.toObject().value(QStringLiteral("pathTo")).toString());
    }
  }
  folders.sort();
  return folders;
}

}  // namespace kp
