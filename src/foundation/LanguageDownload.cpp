/*
 * Fetches a list of file names from the web service and stores the language files it names in the
 * data folder. The answer's first line is a status; on "OK" the names that pass the file name
 * check are downloaded one by one through the same client. A file is parsed before it is written,
 * so bytes that do not read as a language file cannot replace a stored one. Errors of single files
 * are logged, while those of the list or the folder end the run.
 */
#include "foundation/LanguageDownload.h"

#include "foundation/Exceptions.h"
#include "foundation/HttpClient.h"
#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "foundation/NetServices.h"
#include "foundation/SafeFile.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace kp {

bool IsLanguageFileName(const QString& name) {
  if (name.size() <= 4 || !name.endsWith(QLatin1String(".lng"), Qt::CaseInsensitive)) return false;
  if (name.startsWith(u'.')) return false;
  for (const QChar c : name)
    if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control) return false;
  return true;
}

TResult DownloadLanguageFiles(const QString& dataFolder, const TNetParams& net,
                              const TProxyParams* proxy) {
  TResult result;
  try {
    THttpClient client;
    client.MaxRedirects = 15;
    result.ErrS = ApplyProxySettings(client, proxy);
    if (!result.IsOk()) return result;
    const QString listUrl = WebServiceUrl(net, QStringLiteral("getLangsList.php"), result.ErrS);
    if (!result.IsOk()) return result;
    THttpAnswer answer;
    result.ErrS = client.Get(listUrl, answer);
    if (!result.IsOk()) return result;

    const QStringList lines = ServiceAnswerLines(answer.Body);
    int stored = 0;
    // An answer of fewer than two lines is no error: nothing is downloaded and Val is 0.
    if (lines.size() > 1) {
      if (lines[0].trimmed() != QLatin1String("OK")) {
        result.ErrS = lines[1].trimmed();
        return result;
      }
      const QString folder = QDir(dataFolder).filePath(QStringLiteral("langs"));
      const QString filesUrl =
          WebServiceUrl(net, QStringLiteral("files/other/langs/"), result.ErrS);
      for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString name = lines[i].trimmed();
        if (name.isEmpty()) continue;
        if (!IsLanguageFileName(name)) {
          AddToLog(QStringLiteral("Language download::refused file name=\"") + name + u'"',
                   lmtWarn);
          continue;
        }
        // A failed file is logged and not counted, and the loop goes on. Percent-encoding keeps
        // characters such as '#' and '?' part of the path.
        if (DownloadFileToFolder(folder, name,
                                 filesUrl + QString::fromLatin1(QUrl::toPercentEncoding(name)),
                                 client))
          ++stored;
      }
    }
    result.Val = stored;
  } catch (...) {
    result.ErrS = CurrentExceptionMessage();
  }
  return result;
}

bool DownloadFileToFolder(const QString& folder, const QString& fileName, const QString& url,
                          THttpClient& client) {
  if (!QFileInfo(folder).isDir()) {
    ForceFolder(folder);
    if (!QFileInfo(folder).isDir())
      throw TException(GetLangConst(QStringLiteral("cMsg093")) + u' ' + folder);
  }
  const QString target = QDir(folder).filePath(fileName);
  THttpAnswer answer;
  QString error = client.Get(url, answer);
  if (error.isEmpty()) {
    TLanguageTexts language;
    // Only the error is used: the parsed table is dropped, and the bytes stored are those
    // received, with any byte-order mark and code page line, since the parser works on its own
    // copy.
    error = ParseLanguageBytes(answer.Body, target, language).ErrS;
  }
  if (error.isEmpty()) error = WriteFileSafely(target, answer.Body);
  if (error.isEmpty()) return true;
  AddToLog(QStringLiteral("Language download::error=") + error + QStringLiteral("::url=") + url,
           lmtWarn);
  return false;
}

}  // namespace kp
