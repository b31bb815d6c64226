// A PDF writer for pages recorded as vectors (TPdfPageRecord): each page is written as it
// comes, straight onto the device, keeping only its objects' offsets; a picture drawn on several
// pages is written once; each font is written once at the end, as a subset of the glyphs of
// every page.
#pragma once

#include "print/pdf/PdfObjectWriter.h"
#include "print/pdf/PdfPage.h"
#include "print/pdf/PdfSyntax.h"

#include <QHash>
#include <QList>
#include <QString>

#include <vector>

namespace kp {

class TVectorPdfWriter {
 public:
  // Writes the file header at once; the device must stay open until Finish.
  TVectorPdfWriter(QIODevice& device, const TPdfDocumentInfo& info);

  // Error text.
  QString AddPage(const TPdfPageRecord& page);
  // Writes the fonts, the page tree, the document information and the cross-reference table.
  // Error text.
  QString Finish();
  int PageCount() const { return out_.PageCount(); }

 private:
  struct TFont {
    std::shared_ptr<const TPdfFont> Font;
    int Object = 0;
    std::vector<bool> Glyphs;
    std::map<unsigned, QString> Texts;
  };

  int ImageObject(const TPdfImage& image);
  void WriteFont(const TFont& font, int index);

  TPdfObjectWriter out_;
  TPdfDocumentInfo info_;
  std::vector<TFont> fonts_;
  QHash<QByteArray, int> images_;  // picture keys to their objects
};

}  // namespace kp
