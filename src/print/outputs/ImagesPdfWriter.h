// A PDF writer for documents whose pages are one JPEG picture each, written object by object
// onto a device (PDF 1.5, page contents Flate-compressed), and the document information and
// exact page sizes that such a PDF, or one that QPdfWriter made, carries.
#pragma once

#include "print/pdf/PdfObjectWriter.h"
#include "print/pdf/PdfSyntax.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <memory>
#include <vector>

class QIODevice;
class QPageLayout;

namespace kp {

class TImagesPdfWriter {
 public:
  // Writes the file header at once; the device must stay open until Finish.
  TImagesPdfWriter(QIODevice& device, const TPdfDocumentInfo& info);

  // A page of widthPt × heightPt points showing the JPEG picture (pixels wide and high, RGB)
  // over the placement, given in PDF coordinates (from the page's bottom-left corner, points).
  // Error text.
  QString AddPage(double widthPt, double heightPt, const QByteArray& jpeg, const QSize& pixels,
                  const QRectF& placement);
  // Writes the page tree, the document information and the cross-reference table. Error text.
  QString Finish();
  int PageCount() const { return fOut.PageCount(); }

 private:
  TPdfObjectWriter fOut;
  TPdfDocumentInfo fInfo;
};

// Gives a finished PDF with a cross-reference table the document information, as an update
// appended to it (its earlier information dictionary is replaced). Error text.
QString AddPdfDocumentInfo(QByteArray& pdf, const TPdfDocumentInfo& info);

// Gives the pages of a PDF that QPdfWriter made their exact sizes in points, one size per page in
// page order, as an update appended to it. QPdfWriter rounds its pages to whole points and
// places the drawing from the rounded page's top edge: the exact box keeps that top-left corner.
// Error text.
QString SetPdfPageSizes(QByteArray& pdf, const QList<QSizeF>& pageSizesPt);

// The same update for a finished PDF read from a device (readable and seekable), made to be
// appended to it: the page sizes when given, and the document information when given. The
// document's own tables are read, not the whole file. Error text.
QString MakePdfFileUpdate(QIODevice& pdf, const QList<QSizeF>* pageSizesPt,
                          const TPdfDocumentInfo* info, QByteArray& update);

// One PDF of the pages of PDFs that QPdfWriter made (segments, each a whole document), added
// in any order, from any thread: each segment's objects are numbered anew and written to the
// output as it comes; the page tree puts the pages in their document order at the end. What it
// keeps a page is its object's number; the cross-reference entries go to a file of their own.
class TPdfPartsMerge {
 public:
  // A page of a segment: its place in the document (from 0) and its exact size in points.
  struct TPage {
    int Ordinal = -1;
    QSizeF SizePt;
  };

  // Writes the file header to out, which stays open until Finish.
  explicit TPdfPartsMerge(QIODevice& out);
  ~TPdfPartsMerge();
  TPdfPartsMerge(const TPdfPartsMerge&) = delete;
  TPdfPartsMerge& operator=(const TPdfPartsMerge&) = delete;

  // Adds the segment in the first size bytes of part (readable and seekable; all of it when
  // size is negative), whose i-th page is pages[i]. A failed write of the output is Finish's
  // error. Error text.
  QString Add(QIODevice& part, qint64 size, const std::vector<TPage>& pages);
  // Writes the catalogue, the page tree of pages 0 .. pageCount - 1 (each added once), the
  // document information and the cross-reference table. Error text.
  QString Finish(int pageCount, const TPdfDocumentInfo& info);

 private:
  struct TState;
  std::unique_ptr<TState> state_;
};

// The exact size in points of a page of the layout, turned as the layout is; QPageLayout's own
// point sizes are whole points.
QSizeF ExactPageSizePt(const QPageLayout& layout);

}  // namespace kp
