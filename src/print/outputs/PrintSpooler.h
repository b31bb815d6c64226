// The print spooler as printing to printers sees it: a printer opened for one kind of document,
// the documents begun on it (sent to the queue or written to a printer file) and their pages.
// The program's spooler is CUPS: drawn documents as PDF jobs, raw ones as raw CUPS jobs.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>

class QPainter;

namespace kp {

class TPrintSettings;

enum TSpoolDocumentKind : std::uint8_t { sdkDrawn, sdkRaw };

// One open printer with at most one document at a time. Every call returns an error text,
// empty on success. Dropping the object closes the printer; a document still open then is
// aborted.
class ISpoolPrinter {
 public:
  virtual ~ISpoolPrinter() = default;

  // Begins a document: to the queue, or written to outputFile when one is given. With append
  // the document goes after what the file holds (an earlier document of the same run);
  // otherwise it replaces the file once the document ends.
  virtual QString StartDoc(const QString& documentName, const QString& outputFile, bool append) = 0;
  virtual QString StartPage() = 0;
  // The painter of the page begun, in device pixels of the printer's resolution with the
  // origin at the printable area; none for a raw document.
  virtual QPainter* PagePainter() = 0;
  // Raw documents: hands the bytes to the spooler; `written` tells how many it took.
  virtual QString WritePrinter(const char* data, qint64 size, qint64& written) = 0;
  virtual QString EndPage() = 0;
  // Ends the document: the queue prints it, or the printer file is complete.
  virtual QString EndDoc() = 0;
  // Drops the document: the queue prints none of it and the printer file is left as it was.
  virtual QString AbortDoc() = 0;
};

class IPrintSpooler {
 public:
  virtual ~IPrintSpooler() = default;
  // Opens the printer of the settings. For drawn documents the settings are written into the
  // queue's stored device mode, which is checked with the queue, and a device context is made
  // with it ("DeviceMode is nil." when the queue gives none).
  virtual QString OpenPrinter(TPrintSettings& settings, TSpoolDocumentKind kind,
                              std::unique_ptr<ISpoolPrinter>& printer) = 0;
};

// The CUPS spooler of the server libcups is pointed at.
IPrintSpooler& CupsSpooler();

}  // namespace kp
