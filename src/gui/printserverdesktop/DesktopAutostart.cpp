/*
 * Switches the program's start at login on and off by writing or deleting desktop entry files, and
 * tells whether it is on. SetAutostart and IsAutostartSet build the expected command with the same
 * helper, ExecCommand, so a change to its quoting or arguments makes entries written earlier go
 * unrecognised. Failures are reported through the return value, and failed file operations are
 * also logged.
 */
#include "gui/printserverdesktop/DesktopAutostart.h"

#include "foundation/LogSaver.h"
#include "foundation/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kp {

namespace {

QString EntryFile(const char* name) {
  return AutostartFolder() + QString::fromLatin1(name) + QStringLiteral(".desktop");
}

// The command as the Exec key holds it: inside the program's quotation marks ", `, $ and \ are
// escaped with a backslash, which the key's string escaping doubles; % is written twice.
QString ExecCommand(const QString& program, const QString& commandWord, quint32 port) {
  // Escapes the path before AutostartCommand puts the quotation marks around it, so those stay
  // unescaped. For example, a$b becomes a, two backslashes, $b, and 50% becomes 50%%.
  QString quoted;
  for (const QChar c : program) {
    if (c == u'\\')
      quoted += QStringLiteral("\\\\\\\\");
    else if (c == u'"' || c == u'`' || c == u'$')
      quoted += QStringLiteral("\\\\") + c;
    else if (c == u'%')
      quoted += QStringLiteral("%%");
    else
      quoted += c;
  }
  return AutostartCommand(quoted, commandWord, port);
}

// The Exec value of the entry's [Desktop Entry] group; empty when the file is missing, cannot be
// read or is hidden (the desktop's way of switching an entry off).
QString ReadExec(const QString& fileName) {
  // The value is returned as it stands in the file, with its escapes, to be compared with the
  // output of ExecCommand. If Exec occurs more than once in the group, the last one wins.
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
  QString exec;
  bool inEntry = false;
  while (!file.atEnd()) {
    const QString line = QString::fromUtf8(file.readLine()).trimmed();
    if (line.startsWith(u'[')) {
      // Other groups may have an Exec key of their own, which must not be taken for the entry's
      // command.
      inEntry = line == QLatin1String("[Desktop Entry]");
      continue;
    }
    if (!inEntry) continue;
    const qsizetype equals = line.indexOf(u'=');
    if (equals < 0) continue;
    const QString key = line.left(equals).trimmed();
    const QString value = line.mid(equals + 1).trimmed();
    if (key == QLatin1String("Exec")) exec = value;
    if (key == QLatin1String("Hidden") && value.compare(QLatin1String("true")) == 0) return {};
  }
  return exec;
}

}  // namespace

QString AutostartFolder() {
  QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
  // A relative path is treated like an unset variable.
  if (config.isEmpty() || !QDir::isAbsolutePath(config))
    config = QDir::homePath() + QStringLiteral("/.config");
  return QDir::cleanPath(config) + QStringLiteral("/autostart/");
}

QString AutostartCommand(const QString& program, const QString& commandWord, quint32 port) {
  QString command = u'"' + program + QStringLiteral("\" ") + commandWord;
  // Only the suffix goes through arg(), so a percent sign in the program's path is not taken for a
  // placeholder. Port 5000 appends " --apiServerPort 5000"; port 42103 appends nothing.
  if (port != kDefaultAPIServerPort) command += QStringLiteral(" --apiServerPort %1").arg(port);
  return command;
}

bool SetAutostart(bool enable, const QString& program, quint32 port) {
  if (!enable) {
    bool removed = true;
    // Both names are tried even if the first removal fails. A file that does not exist counts as
    // removed.
    for (const char* name : {kAutostartEntryName, kOlderAutostartEntryName}) {
      const QString file = EntryFile(name);
      if (QFileInfo::exists(file) && !QFile::remove(file)) {
        AddToLog(QStringLiteral("The autostart entry %1 cannot be removed.").arg(file), lmtError);
        removed = false;
      }
    }
    return removed;
  }
  // A line break in the path would start a key of its own in the entry.
  for (const QChar c : program)
    if (c.category() == QChar::Other_Control) return false;
  // An empty error text means success, here and for the write below, which is attempted only once
  // the folder is there.
  QString error = ForceFolder(AutostartFolder());
  if (error.isEmpty()) {
    const QString entry =
        QStringLiteral(
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Kestrelpad Print Server (Desktop)\n"
            "Comment=Serves print requests of other programs\n"
            "Exec=%1\n"
            "Terminal=false\n"
            "X-GNOME-Autostart-enabled=true\n")
            .arg(ExecCommand(program, QStringLiteral("printServerDesktop"), port));
    error = WriteFileSafely(EntryFile(kAutostartEntryName), entry.toUtf8());
  }
  if (error.isEmpty()) return true;
  AddToLog(QStringLiteral("The autostart entry cannot be written: ") + error, lmtError);
  return false;
}

bool IsAutostartSet(const QString& program, quint32 port) {
  const QString file = EntryFile(kAutostartEntryName);
  // An existing current entry decides alone, even when it is hidden and so yields an empty
  // command; the older one is consulted only in its absence.
  if (QFileInfo::exists(file))
    return ReadExec(file).contains(ExecCommand(program, QStringLiteral("printServerDesktop"), port),
                                   Qt::CaseInsensitive);
  const QString older = EntryFile(kOlderAutostartEntryName);
  if (QFileInfo::exists(older))
    return ReadExec(older).contains(ExecCommand(program, QStringLiteral("apiserver"), port),
                                    Qt::CaseInsensitive);
  return false;
}

}  // namespace kp
