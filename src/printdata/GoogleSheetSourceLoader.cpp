#include "printdata/GoogleSheetSourceLoader.h"

#include "foundation/Exceptions.h"
#include "foundation/LangConst.h"
#include "foundation/Result.h"
#include "foundation/UserInteraction.h"
#include "printdata/ImportContext.h"
#include "printdata/ImportDataSource.h"
#include "printdata/OfficeFileSource.h"

#include <QDir>
#include <QTemporaryFile>

namespace kp {

namespace {

const QLatin1String kExportQuery("export?format=xlsx");

// What a sheet that is not shared publicly answers with: the sign-in page, after redirects, in
// place of a workbook. The client does not tell where the redirects ended, so the page is
// recognised by being HTML.
bool IsSignInPage(const QByteArray& body) {
  if (body.startsWith("PK\x03\x04")) return false;
  const QByteArray head = body.left(2048).toLower();
  return head.contains("<html") || head.contains("<!doctype html");
}

}  // namespace

QString GoogleSheetDownloadAddress(const QString& link) {
  if (link.contains(kExportQuery)) return link;
  return link.left(link.lastIndexOf(u'/') + 1) + kExportQuery;
}

QString TGoogleSheetSourceLoader::Load(TImportContext& context, TImportDataSource& source) const {
  bool linkEntered = false;
  // The print server asks for nothing: an empty link leaves an address the download fails on.
  if (source.UserName.trimmed().isEmpty() && UserInteraction().MayAsk()) {
    if (!context.EnableUI)
      return QStringLiteral(
          "The data source has no Google Sheet link, and none can be asked for when enableUI is "
          "not TRUE.");
    QString link;
    if (ShowInputQuestion(ProgramTitle(), link, GetLangConst(QStringLiteral("cMsg549")) + u':') !=
            mrOk ||
        link.trimmed().isEmpty())
      return kOperationCanceledByUser;
    source.UserName = link.trimmed();
    linkEntered = true;
  }

  QTemporaryFile file(QDir::tempPath() + QStringLiteral("/kestrelpad-sheet-XXXXXX.xlsx"));
  if (!file.open())
    return QStringLiteral("Cannot create a temporary file for the download: ") + file.errorString();
  source.LoadPath = file.fileName();

  QString error;
  try {
    THttpClient client;
    error = SetUpWebSourceClient(client, readTimeoutMs_);
    THttpAnswer answer;
    if (error.isEmpty())
      error = WebSourceGet(client, GoogleSheetDownloadAddress(source.UserName.trimmed()),
                           kWebSourceRetries, retryPauseMs_, answer);
    if (error.isEmpty() && IsSignInPage(answer.Body))
      error = GetLangConst(QStringLiteral("cMsg542"));
    if (error.isEmpty() && (file.write(answer.Body) != answer.Body.size() || !file.flush()))
      error = QStringLiteral("Cannot write the downloaded workbook to \"%1\": %2")
                  .arg(file.fileName(), file.errorString());
    if (error.isEmpty()) {
      file.close();
      error = LoadOfficeFile(context, source.LoadPath);
    }
  } catch (...) {
    error = CurrentExceptionMessage();
  }
  if (error.isEmpty() && linkEntered) SaveEnteredAccessData(source);
  return error;
}

}  // namespace kp
