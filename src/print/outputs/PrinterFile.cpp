#include "print/outputs/PrinterFile.h"

#include "foundation/LangConst.h"
#include "foundation/UserInteraction.h"
#include "model/settings/AppSettings.h"
#include "print/job/PrintObject.h"
#include "print/outputs/OutputJob.h"
#include "print/outputs/PrintOutputSupport.h"
#include "print/settings/PrintSettings.h"

#include <QDateTime>
#include <QFile>

namespace kp {

namespace {

// The request's output file as a printer file: ".prn" appended unless it ends exactly so.
QString PrnFileName(const QString& outputFile) {
  return outputFile.endsWith(QStringLiteral(".prn")) ? outputFile
                                                     : outputFile + QStringLiteral(".prn");
}

}  // namespace

TPrinterFile::~TPrinterFile() {
  for (const QString& file : fSimulationFiles) QFile::remove(file);
}

bool TPrinterFile::NextDocument(const TPrintSettings& settings, QString& path, bool& append) {
  if (fJob.SimulatePrint()) {
    fPath = NewTemporaryFileName(QStringLiteral(".prn"));
    fSimulationFiles << fPath;
    fWritten = false;
  }
  if ((settings.PrintToPrnFile || fJob.SimulatePrint()) && fPath.isEmpty()) {
    if (!fJob.APIOutputFile().isEmpty()) {
      fPath = PrnFileName(fJob.APIOutputFile());
    } else {
      const TUserSettings* user = CurrentUserSettings();
      QString chosen;
      const int answer = UserInteraction().SelectFileToSave(
          user ? user->PrintToFile_SavedPath : QString(),
          LangConst("cMsg237") + u'_' +
              QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss")),
          QStringLiteral(".prn|*.prn|") + LangConst("cMsg291") + QStringLiteral("|*.*"),
          QStringLiteral(".prn"), TPrintObject::GetSaveAsFileMessage(QStringLiteral(".PRN")), 0,
          chosen);
      // Without a window to ask (the print server) the document goes to the printer.
      if (answer == mrOk)
        fPath = chosen;
      else if (answer == mrCancel)
        return false;
    }
  }
  path = fPath;
  append = fWritten;
  // Later documents of the run go after this one in the same file.
  if (!fPath.isEmpty()) fWritten = true;
  return true;
}

}  // namespace kp
