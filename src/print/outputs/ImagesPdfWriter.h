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

// One PDF of the pages of several PDFs that QPdfWriter made (the parts, readable and seekable):
// page g is the next page of part pageParts[g], and has the exact size pageSizesPt[g]. The
// parts' objects are numbered anew; the document gets the information. Written to out. Error
// text.
QString MergePdfParts(const QList<QIODevice*>& parts, const QList<int>& pageParts,
                      const QList<QSizeF>& pageSizesPt, const TPdfDocumentInfo& info,
                      QIODevice& out);

// The exact size in points of a page of the layout, turned as the layout is; QPageLayout's own
// point sizes are whole points.
QSizeF ExactPageSizePt(const QPageLayout& layout);

}  // namespace kp
