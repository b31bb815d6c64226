/*
 * Turns a PDF held in memory into the queue's own data by running cupsfilter on temporary copies
 * of the PDF and of the queue's PPD. The PPD is fetched first, because a queue without one ends
 * the work early, with success and the document untouched. Later failures come back as an error
 * text, and the caller's bytes are replaced only at the end, once the program has ended normally
 * with some output. The temporary files last as long as the call, so the child process can open
 * them by name.
 */
#include "print/outputs/PrinterLanguageFilter.h"

#include <cups/cups.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrl>

#include <algorithm>

namespace kp {

namespace {

constexpr int kFilterTimeoutMs = 120000;

// The two system directories come first because /usr/sbin is often not on a user's PATH; after
// them PATH is searched.
QString FilterProgram() {
  const QString found = QStandardPaths::findExecutable(
      QStringLiteral("cupsfilter"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
  return found.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("cupsfilter")) : found;
}

// The last lines the filters reported as errors, for the message.
QString FilterErrors(const QByteArray& log) {
  QStringList errors;
  for (const QByteArray& line : log.split('\n'))
    if (line.startsWith("ERROR:")) errors << QString::fromLocal8Bit(line.mid(6).trimmed());
  if (errors.isEmpty()) return QString::fromLocal8Bit(log.trimmed().right(400));
  // With five errors this is mid(2), the last three; with two it is mid(0), both.
  return errors.mid(std::max<qsizetype>(0, errors.size() - 3)).join(QStringLiteral("; "));
}

}  // namespace

QString FilterToPrinterLanguage(const QString& queueName, const TJobOptions& options,
                                QByteArray& document) {
  // In a CUPS name such as office/draft the part after the slash is an instance of the queue
  // office, for which the server has no PPD of its own.
  const QString queue = queueName.section(u'/', 0, 0);
  const QString failed =
      QStringLiteral("The printer file for the printer \"%1\" cannot be made: %2");
  // The server gives a queue's PPD at /printers/NAME.ppd; a queue without one answers 404.
  QTemporaryFile ppd(QDir::temp().filePath(QStringLiteral("kp-ppd-XXXXXX.ppd")));
  if (!ppd.open()) return failed.arg(queueName, QStringLiteral("no temporary file for its PPD."));
  const QByteArray resource = "/printers/" + QUrl::toPercentEncoding(queue) + ".ppd";
  const http_status_t status = cupsGetFd(CUPS_HTTP_DEFAULT, resource.constData(), ppd.handle());
  if (status == HTTP_STATUS_NOT_FOUND) return {};  // no PPD: the queue prints the PDF itself
  if (status != HTTP_STATUS_OK || ppd.size() == 0)
    return failed.arg(queueName, QStringLiteral("its PPD cannot be read from the print server."));

  const QString program = FilterProgram();
  if (program.isEmpty())
    return failed.arg(queueName,
                      QStringLiteral("the program cupsfilter (package cups) is missing."));
  QTemporaryFile input(QDir::temp().filePath(QStringLiteral("kp-prn-XXXXXX.pdf")));
  // The flush is needed because cupsfilter opens the file by name and would miss bytes still in
  // this object's buffer.
  if (!input.open() || input.write(document) != document.size() || !input.flush())
    return failed.arg(queueName, QStringLiteral("no temporary file for the document."));

  // -e: every filter of the PPD; printer/foo: the printer's own format as its PPD defines it.
  QStringList arguments{QStringLiteral("-p"), ppd.fileName(),
                        QStringLiteral("-i"), QStringLiteral("application/pdf"),
                        QStringLiteral("-m"), QStringLiteral("printer/foo"),
                        QStringLiteral("-e")};
  for (const auto& [key, value] : options) arguments << QStringLiteral("-o") << key + u'=' + value;
  arguments << input.fileName();
  QProcess filter;
  filter.start(program, arguments);
  if (!filter.waitForStarted())
    return failed.arg(queueName,
                      QStringLiteral("cupsfilter does not start: ") + filter.errorString());
  filter.closeWriteChannel();
  if (!filter.waitForFinished(kFilterTimeoutMs)) {
    filter.kill();
    // Waits for the killed process to be gone before the QProcess and the temporary files are
    // destroyed.
    filter.waitForFinished();
    return failed.arg(queueName, QStringLiteral("the filters did not finish in time."));
  }
  const QByteArray output = filter.readAllStandardOutput();
  if (filter.exitStatus() != QProcess::NormalExit || filter.exitCode() != 0 || output.isEmpty())
    return failed.arg(queueName, FilterErrors(filter.readAllStandardError()));
  document = output;
  return {};
}

}  // namespace kp
