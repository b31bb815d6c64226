// An Office Open XML workbook of one sheet that holds only pictures floating over its rows,
// with page breaks between them, written through libxlsxwriter. Lengths are points.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace kp {

class TXlsxPictureSheet {
 public:
  // The sheet's name (made valid for Excel), no page margins, the orientation, and the height
  // of every row. Pictures wait in the folder, each in a file of its own whose name begins
  // with the prefix and is unique, until the workbook is written.
  TXlsxPictureSheet(const QString& sheetName, bool landscape, double rowHeightPt,
                    const QString& pictureFolder, const QString& pictureNamePrefix);
  TXlsxPictureSheet(const TXlsxPictureSheet&) = delete;
  TXlsxPictureSheet& operator=(const TXlsxPictureSheet&) = delete;
  ~TXlsxPictureSheet();

  // A PNG picture shown with its top-left corner at the point and the size given. Error text.
  QString AddPicture(const QByteArray& png, double leftPt, double topPt, double widthPt,
                     double heightPt);
  // A horizontal page break above the row (from 0).
  void AddPageBreakBeforeRow(int row);
  // Writes the workbook: to a temporary file beside the path, renamed into place; the waiting
  // pictures are removed. Error text.
  QString Save(const QString& path);
  int PictureCount() const;

 private:
  struct TState;
  // libxlsxwriter writes the workbook to the file; Save puts it in place.
  QString WriteWorkbook(const QString& path, const QString& fileName);
  std::unique_ptr<TState> fState;
};

}  // namespace kp
