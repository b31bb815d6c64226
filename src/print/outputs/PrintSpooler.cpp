// The CUPS spooler. A document is gathered first (a drawn one as a PDF of the device context's
// page layout, a raw one as its bytes) and handed over when it ends, so an aborted document
// never reaches the queue and a printer file is never left half written.
#include "print/outputs/PrintSpooler.h"

#include "foundation/SafeFile.h"
#include "print/outputs/ImagesPdfWriter.h"
#include "print/outputs/PrinterLanguageFilter.h"
#include "print/settings/CupsQueue.h"
#include "print/settings/PrintSettings.h"
#include "print/settings/PrintSettingsDevice.h"
#include "print/settings/PrinterDC.h"

#include <cups/cups.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryFile>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace kp {

namespace {

constexpr qint64 kSubmitChunk = 64 * 1024;

QString CupsError() {
  // Callers take an empty text for success, so a failure without a message from CUPS must still
  // yield some text.
  const char* text = cupsLastErrorString();
  return text && *text ? QString::fromUtf8(text) : QStringLiteral("The print server failed.");
}

// The destination's name for the server: an instance ("name/instance") prints on its queue with
// the instance's options already in the device mode.
QByteArray QueueName(const QString& printerName) {
  return printerName.section(u'/', 0, 0).toUtf8();
}

// Hands the document to the queue as one job of the format. Error text.
QString SubmitToQueue(const QString& printerName, const QString& title, const char* format,
                      const TJobOptions& jobOptions, QIODevice& content) {
  const QByteArray queue = QueueName(printerName);
  const QByteArray name = title.toUtf8();
  // cupsAddOption allocates and grows this array and copies the strings, so the temporary UTF-8
  // buffers may go. A key given twice keeps its last value.
  cups_option_t* options = nullptr;
  int optionCount = 0;
  for (const auto& [key, value] : jobOptions)
    optionCount =
        cupsAddOption(key.toUtf8().constData(), value.toUtf8().constData(), optionCount, &options);
  const int job =
      cupsCreateJob(CUPS_HTTP_DEFAULT, queue.constData(), name.constData(), optionCount, options);
  // Freed before the job number is checked, so that no return below has to release the options.
  cupsFreeOptions(optionCount, options);
  if (job == 0) return CupsError();
  // The closing 1 marks this as the job's last document, so the server need not wait for more.
  if (cupsStartDocument(CUPS_HTTP_DEFAULT, queue.constData(), job, name.constData(), format, 1) !=
      HTTP_STATUS_CONTINUE) {
    // The text is fetched before the cancel, which is a CUPS call of its own and could replace the
    // last error. The cancel keeps a job without a document from staying in the queue.
    const QString error = CupsError();
    cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.constData(), job, 0);
    return error;
  }
  QByteArray chunk;
  bool sent = true;
  // A document of 150000 bytes goes out as two chunks of 65536 and one of 18928; the first refused
  // chunk ends the loop.
  while (sent && !content.atEnd()) {
    chunk = content.read(kSubmitChunk);
    if (chunk.isEmpty()) break;
    sent = cupsWriteRequestData(CUPS_HTTP_DEFAULT, chunk.constData(),
                                static_cast<size_t>(chunk.size())) == HTTP_STATUS_CONTINUE;
  }
  // Called after a failed write as well, to end the request that was begun. IPP's success codes
  // lie at or below IPP_STATUS_OK_EVENTS_COMPLETE, so anything higher is a failure.
  const ipp_status_t status = cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.constData());
  if (!sent || status > IPP_STATUS_OK_EVENTS_COMPLETE) {
    const QString error = CupsError();
    cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.constData(), job, 0);
    return error;
  }
  return {};
}

// Writes the document into the printer file: in place of it, or after what it holds.
QString DeliverToFile(const QString& outputFile, bool append, QIODevice& content) {
  // Replacing hands the whole document to WriteFileSafely in one piece, while appending writes
  // chunk by chunk to the existing file.
  if (!append) {
    content.seek(0);
    return WriteFileSafely(outputFile, content.readAll());
  }
  QFile file(outputFile);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
    return QStringLiteral("Cannot write the printer file \"%1\": %2")
        .arg(outputFile, file.errorString());
  content.seek(0);
  while (!content.atEnd()) {
    const QByteArray chunk = content.read(kSubmitChunk);
    // A short write counts as a failure too, not just an error return.
    if (file.write(chunk) != chunk.size())
      return QStringLiteral("Cannot write the printer file \"%1\": %2")
          .arg(outputFile, file.errorString());
  }
  // The last bytes wait in the file's buffer: their failure shows only here.
  if (!file.flush() || ::fsync(file.handle()) != 0)
    return QStringLiteral("Cannot write the printer file \"%1\": %2")
        .arg(outputFile, QString::fromLocal8Bit(std::strerror(errno)));
  return {};
}

// One printer that takes one document at a time: StartDoc, then StartPage, content and EndPage for
// each page, then EndDoc or AbortDoc. Drawn documents take their content through PagePainter, raw
// ones through WritePrinter. After EndDoc or AbortDoc the same object can start another document.
class TCupsSpoolPrinter : public ISpoolPrinter {
 public:
  // A drawn document needs a device context, because StartDoc and EndDoc dereference it; raw ones
  // pass null for both the device mode and the context.
  TCupsSpoolPrinter(TSpoolDocumentKind kind, std::unique_ptr<TCupsQueue> queue,
                    std::unique_ptr<TDevMode> devMode, std::unique_ptr<TPrinterDC> dc)
      : fKind(kind), fQueue(std::move(queue)), fDevMode(std::move(devMode)), fDC(std::move(dc)) {}
  // A printer dropped in mid-document discards what was gathered and sends nothing.
  ~TCupsSpoolPrinter() override {
    if (fOpen) AbortDoc();
  }

  QString StartDoc(const QString& documentName, const QString& outputFile, bool append) override {
    if (fOpen) return QStringLiteral("A document is open on the printer already.");
    fTitle = documentName;
    fOutputFile = outputFile;
    fAppend = append;
    fPageBegun = false;
    fPages = 0;
    if (fKind == sdkRaw) {
      fRaw.clear();
      fOpen = true;
      return {};
    }
    // QTemporaryFile replaces the X's with a unique part and deletes the file when the object
    // goes.
    fPdf = std::make_unique<QTemporaryFile>(QDir::temp().filePath(QStringLiteral("kp-doc-XXXXXX")));
    if (!fPdf->open()) return QStringLiteral("No temporary file for the document.");
    fWriter = std::make_unique<QPdfWriter>(fPdf.get());
    fWriter->setTitle(documentName);
    // With the device context's resolution, one painter unit is one dot of the printer.
    fWriter->setResolution(fDC->Resolution());
    fWriter->setPageLayout(fDC->PageLayout());
    if (!fPainter.begin(fWriter.get())) {
      // The writer goes before the file it writes to.
      fWriter.reset();
      fPdf.reset();
      return QStringLiteral("The printer \"%1\" did not begin the document.").arg(fQueue->Name);
    }
    // Set only once everything has succeeded, so a failed start leaves the printer closed and
    // StartDoc can be tried again.
    fOpen = true;
    return {};
  }

  QString StartPage() override {
    if (!fOpen) return QStringLiteral("No document is open on the printer.");
    // QPdfWriter opens its first page by itself, so newPage is called from the second page on;
    // calling it for the first would leave a blank page in front.
    if (fKind == sdkDrawn && fPages > 0 && !fWriter->newPage())
      return QStringLiteral("The printer \"%1\" did not begin a page.").arg(fQueue->Name);
    fPageBegun = true;
    return {};
  }

  // The painter remains owned by this object and is handed out only between StartPage and EndPage.
  QPainter* PagePainter() override {
    return fKind == sdkDrawn && fOpen && fPageBegun ? &fPainter : nullptr;
  }

  QString WritePrinter(const char* data, qint64 size, qint64& written) override {
    written = 0;
    if (fKind != sdkRaw || !fOpen || !fPageBegun)
      return QStringLiteral("No raw page is open on the printer.");
    // The bytes are only gathered in memory, so all of them count as written; a delivery error
    // shows in EndDoc.
    fRaw.append(data, size);
    written = size;
    return {};
  }

  QString EndPage() override {
    if (!fPageBegun) return QStringLiteral("No page is open on the printer.");
    fPageBegun = false;
    ++fPages;
    return {};
  }

  QString EndDoc() override {
    if (!fOpen) return QStringLiteral("No document is open on the printer.");
    // Closed before anything can fail, so that each return below leaves the printer ready for a
    // new document and the destructor has nothing to abort.
    fOpen = false;
    fPageBegun = false;
    if (fKind == sdkRaw) {
      // QBuffer works on this array without owning it, so the array is declared first and outlives
      // the buffer.
      QByteArray bytes = std::exchange(fRaw, QByteArray());
      QBuffer content(&bytes);
      content.open(QIODevice::ReadOnly);
      return Deliver(CUPS_FORMAT_RAW, content);
    }
    // Ending the painter completes the PDF, so it must come before the writer is destroyed and the
    // file is read. Moving the file into a local deletes it on each return path.
    const bool ended = fPainter.end();
    fWriter.reset();
    std::unique_ptr<QTemporaryFile> pdf = std::move(fPdf);
    if (!ended)
      return QStringLiteral("The printer \"%1\" did not end the document.").arg(fQueue->Name);
    if (!pdf->seek(0))
      return QStringLiteral("The document's temporary file cannot be read: ") + pdf->errorString();
    QByteArray bytes = pdf->readAll();
    pdf.reset();
    // Every page has the paper's size, exactly.
    const QSizeF pageSize = ExactPageSizePt(fDC->PageLayout());
    // One size for each page. A document ended without any page still has the writer's first page,
    // hence at least one entry.
    const QString sized = SetPdfPageSizes(bytes, QList<QSizeF>(std::max(fPages, 1), pageSize));
    if (!sized.isEmpty())
      return QStringLiteral("The document for the printer \"%1\" cannot be made: %2")
          .arg(fQueue->Name, sized);
    // A printer file holds what the queue's filters would send to the printer.
    if (!fOutputFile.isEmpty()) {
      // The filter gets the PDF in bytes, which is what Deliver then writes; a text returned here
      // is its error. A queue gets the PDF unfiltered.
      const QString filtered = FilterToPrinterLanguage(fQueue->Name, Options(), bytes);
      if (!filtered.isEmpty()) return filtered;
    }
    QBuffer content(&bytes);
    content.open(QIODevice::ReadOnly);
    return Deliver(CUPS_FORMAT_PDF, content);
  }

  // Does nothing when no document is open, so it may be called again. The painter ends before its
  // writer goes, and the writer before its file.
  QString AbortDoc() override {
    if (!fOpen) return {};
    fOpen = false;
    fPageBegun = false;
    fRaw.clear();
    if (fKind == sdkDrawn) {
      if (fPainter.isActive()) fPainter.end();
      fWriter.reset();
      fPdf.reset();
    }
    return {};
  }

 private:
  // The format matters only to the queue; a printer file receives the bytes as they are.
  QString Deliver(const char* format, QIODevice& content) {
    if (!fOutputFile.isEmpty()) return DeliverToFile(fOutputFile, fAppend, content);
    return SubmitToQueue(fQueue->Name, fTitle, format, Options(), content);
  }

  TJobOptions Options() const {
    // Copies are made by repeating pages, never by the queue.
    TJobOptions options = fDevMode ? fQueue->JobOptions(*fDevMode) : TJobOptions();
    options.append({QStringLiteral("copies"), QStringLiteral("1")});
    return options;
  }

  const TSpoolDocumentKind fKind;
  std::unique_ptr<TCupsQueue> fQueue;
  std::unique_ptr<TDevMode> fDevMode;  // drawn documents only
  std::unique_ptr<TPrinterDC> fDC;     // drawn documents only
  // A drawn document: its file, the writer on it and the painter on the writer, ended in the
  // reverse order.
  std::unique_ptr<QTemporaryFile> fPdf;
  // Members are destroyed in reverse order of declaration, so the painter goes first, then this
  // writer, then the file; keep that order.
  std::unique_ptr<QPdfWriter> fWriter;
  QPainter fPainter;
  QByteArray fRaw;
  QString fTitle;
  QString fOutputFile;
  bool fAppend = false;
  bool fOpen = false;
  bool fPageBegun = false;
  // Pages ended since StartDoc; a page still open is not counted.
  int fPages = 0;
};

class TCupsSpooler : public IPrintSpooler {
 public:
  // The printer stays empty unless each step succeeds. For drawn documents the order matters: the
  // user's device mode is copied, overlaid with the print settings and validated, and only then is
  // the device context made from it.
  QString OpenPrinter(TPrintSettings& settings, TSpoolDocumentKind kind,
                      std::unique_ptr<ISpoolPrinter>& printer) override {
    printer.reset();
    const QString name = settings.PrinterName();
    std::unique_ptr<TCupsQueue> queue;
    QString error = TPrintSettingsDevice::Printer_GetPrinterHandle(name, queue);
    if (!error.isEmpty()) return error;
    // Raw bytes are sent without any layout, so neither a device mode nor a device context is
    // made.
    if (kind == sdkRaw) {
      printer = std::make_unique<TCupsSpoolPrinter>(kind, std::move(queue), nullptr, nullptr);
      return {};
    }
    TPrintSettingsDevice device(settings);
    device.SetDevModeFieldsSupported(*queue);
    std::unique_ptr<TDevMode> devMode;
    error = TPrintSettingsDevice::GetACopyOfUserDevMode(*queue, devMode);
    if (!error.isEmpty()) return error;
    if (!devMode) return QStringLiteral("DeviceMode is nil.");
    device.SaveParamsToDevMode(*devMode, 0);
    error = TPrintSettingsDevice::ValidateDevMode(*queue, devMode);
    if (!error.isEmpty()) return error;
    std::unique_ptr<TPrinterDC> dc;
    error = TPrintSettingsDevice::Printer_GetPrinterDC(name, dc, devMode.get());
    if (!error.isEmpty()) return error;
    if (!dc) return QStringLiteral("No device context for the printer \"%1\".").arg(name);
    // The device mode that shaped the context moves along with it, so the job options sent later
    // come from the same settings as the page layout.
    printer = std::make_unique<TCupsSpoolPrinter>(kind, std::move(queue), std::move(devMode),
                                                  std::move(dc));
    return {};
  }
};

}  // namespace

// Made on the first call and shared by all callers; the class adds no fields, as each document's
// state lives in its own printer object.
IPrintSpooler& CupsSpooler() {
  static TCupsSpooler spooler;
  return spooler;
}

}  // namespace kp
