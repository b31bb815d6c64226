/*
 * Collects, backs up or restores the program data and shows the dialogs around that work. The two
 * archive operations call CollectAllData and the restore calls RestoreAllData, each between
 * Progress::Execute and Progress::CloseForm. Backup and restore first take a file name from
 * ChooseFile, while the support archive gets its name from SupportArchiveName. A failure comes
 * back as text and is not shown here; success and cancel both return an empty string.
 */
#include "maintenance/DataOperations.h"

#include "maintenance/DataArchive.h"

#include "foundation/LangConst.h"
#include "foundation/LangFormat.h"
#include "foundation/LogSaver.h"
#include "foundation/NetServices.h"
#include "foundation/SystemUtils.h"
#include "foundation/UserInteraction.h"
#include "model/settings/AppSettings.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace kp {

namespace {

// Begin raises a step count of 0 to 1, so that the progress range is never empty.
TArchiveProgress WindowProgress() {
  TArchiveProgress progress;
  progress.Begin = [](int steps) { Progress::SetMaxMinPos(std::max(steps, 1), 0, true); };
  progress.Step = [] { Progress::IncPos(1); };
  return progress;
}

void Inform(const QString& text) { ShowQuestion(QString(), text, QString(), dbYes, 0, 0, dtInfo); }

// Opens the folder that holds the file, not the file itself.
void ShowInFileManager(const QString& file) {
  ShellOpen(0, QStringLiteral("explore"), QFileInfo(file).absolutePath(), QString(), QString(), 0,
            true);
}

// Without windows to ask (mrNone) the operation cannot go on; a cancel ends it quietly.
QString ChooseFile(bool save, const QString& proposed, const QString& filter, QString& error) {
  // Only the save dialog changes answer. A cancelled open leaves it at mrOk but empties chosen, so
  // the callers see an empty name and an empty error.
  QString chosen;
  int answer = mrOk;
  if (save)
    answer = UserInteraction().SelectFileToSave(QString(), proposed, filter, QStringLiteral(".zip"),
                                                QString(), 0, chosen);
  else if (!UserInteraction().SelectFileToOpen(QString(), proposed, filter, 0, chosen))
    chosen.clear();
  if (answer == mrNone)
    error = QStringLiteral(
        "Choosing the archive needs the program's windows: start it on a "
        "desktop.");
  return answer == mrOk ? chosen : QString();
}

}  // namespace

QString CollectInfoForSupport(const TAppSettings& settings) {
  const TFolderLocations& folders = settings.Locations.Folders;
  const QString archive =
      SupportArchiveName(folders.Data, settings.VersionYear, QDateTime::currentDateTime());
  Progress::Execute(ProgramTitle(), GetLangConst(QStringLiteral("cMsg018")), false, 0);
  const QString error = CollectAllData(ArchiveFoldersOf(folders), true, archive,
                                       ComputerInfoLine(settings.SystemUser), WindowProgress());
  // Closed before the error is looked at, so that a failed run does not leave the progress window
  // open.
  Progress::CloseForm();
  if (!error.isEmpty()) return error;
  // This text is the question's first part and also the closing message. A successful upload
  // replaces it with cMsg089; after a failed one it stays as it is and the reason goes to the log.
  QString message = FormatLangText(GetLangConst(QStringLiteral("cMsg024")), {archive});
  // The archive leaves the computer only when the user agrees.
  if (ShowQuestion(QString(), message,
                   QStringLiteral("Send this archive to support now? Passwords, keys and "
                                  "connection secrets have been removed from it."),
                   dbYesNo, 0, 0, dtQuest) == mrOk) {
    const TResult sent = UploadSupportArchive(archive, settings.NetParams, &settings.ProxyParams,
                                              settings.LanguageCode);
    if (sent.ErrS.isEmpty())
      message = FormatLangText(GetLangConst(QStringLiteral("cMsg089")), {archive});
    else
      AddToLog(QStringLiteral("Support archive upload: ") + sent.ErrS);
    Inform(message);
  }
  // Reached with or without an upload: the archive exists by now, so even a failed upload counts
  // as success for the caller.
  ShowInFileManager(archive);
  return {};
}

QString BackupAllData(const TAppSettings& settings) {
  const TFolderLocations& folders = settings.Locations.Folders;
  QString error;
  const QString archive =
      ChooseFile(true, BackupArchiveName(settings.VersionYear, QDateTime::currentDateTime()),
                 QStringLiteral("Archives|*.zip|All files (*.*)|*.*"), error);
  // An empty name is either a cancel, with error empty, or a missing desktop, with error filled by
  // ChooseFile.
  if (archive.isEmpty()) return error;
  Progress::Execute(ProgramTitle(), GetLangConst(QStringLiteral("cMsg118")), false, 0);
  error = CollectAllData(ArchiveFoldersOf(folders), false, archive,
                         ComputerInfoLine(settings.SystemUser), WindowProgress());
  Progress::CloseForm();
  if (!error.isEmpty()) return error;
  Inform(FormatLangText(GetLangConst(QStringLiteral("cMsg119")), {archive}));
  ShowInFileManager(archive);
  return {};
}

QString RestoreAllDataFromBackup(const TAppSettings& settings) {
  QString error;
  // The filter follows the names that BackupArchiveName builds: a VersionYear of 2024 lists
  // Kestrelpad_2024_BackupOfAllData_*.zip. Backups of other versions appear under the second
  // filter.
  const QString archive =
      ChooseFile(false, QString(),
                 QStringLiteral("Archives|Kestrelpad_") + settings.VersionYear +
                     QStringLiteral("_BackupOfAllData_*.zip|All files (*.*)|*.*"),
                 error);
  if (archive.isEmpty()) return error;
  Progress::Execute(ProgramTitle(), GetLangConst(QStringLiteral("cMsg095")), false, 0);
  error = RestoreAllData(settings.Locations.Folders.Data, archive, WindowProgress());
  Progress::CloseForm();
  if (!error.isEmpty())
    return FormatLangText(GetLangConst(QStringLiteral("cMsg098")), {error, archive});
  Inform(GetLangConst(QStringLiteral("cMsg096")));
  return {};
}

}  // namespace kp
