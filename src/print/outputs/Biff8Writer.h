// Writes Excel 97-2003 workbooks (.xls): BIFF8 records in the "Workbook" stream of a compound
// file. Sheets hold text and number cells with number formats, column widths, one height for
// every row, page set-up and breaks, and PNG pictures floating over the cells.
#pragma once

#include <QByteArray>
#include <QString>

#include <map>
#include <utility>
#include <vector>

namespace kp {

class TBiff8Writer {
 public:
  // Excel 97-2003's sheet size and longest cell text.
  static constexpr int kMaxRows = 65536;
  static constexpr int kMaxColumns = 256;
  static constexpr int kMaxTextLength = 32767;

  // A new sheet (its name made valid for Excel); its index from 0.
  int AddSheet(const QString& name);
  int SheetCount() const { return static_cast<int>(sheets_.size()); }

  // Cells; a number format is Excel's format code ("0.00", "yyyy-mm-dd"), empty for General.
  // A date is a number of days since 1899-12-30 with a date format. Cells outside the sheet's
  // size are refused (false); longer texts are cut.
  bool SetText(int sheet, int row, int col, const QString& text);
  bool SetNumber(int sheet, int row, int col, double value, const QString& numberFormat = {});

  // Width in characters of the default font's digits, as Excel shows it.
  void SetColumnWidth(int sheet, int col, double characters);
  void SetDefaultRowHeight(int sheet, double points);
  void SetLandscape(int sheet, bool landscape);
  void SetMargins(int sheet, double leftInch, double rightInch, double topInch, double bottomInch);
  void AddPageBreakBeforeRow(int sheet, int row);
  // A PNG shown with its top-left corner at the point and the size given, measured from the
  // sheet's top-left corner. Error text.
  QString AddPicture(int sheet, const QByteArray& png, double leftPt, double topPt, double widthPt,
                     double heightPt);
  int PictureCount(int sheet) const;

  // The whole file.
  QByteArray Build() const;
  // Through a temporary file beside the path, renamed into place. Error text.
  QString Save(const QString& path) const;

  // A column's width in points as Excel lays it out (Arial 10 at 96 dpi).
  double ColumnWidthPt(int sheet, int col) const;

 private:
  struct TCell {
    bool isText = false;
    QString text;
    double number = 0;
    QString format;
  };
  struct TPicture {
    QByteArray png;
    double leftPt = 0, topPt = 0, widthPt = 0, heightPt = 0;
  };
  struct TSheet {
    QString name;
    std::map<std::pair<int, int>, TCell> cells;
    std::map<int, double> columnWidths;
    double rowHeightPt = 12.75;
    bool customRowHeight = false;
    bool landscape = false;
    double margins[4] = {0.7, 0.7, 0.75, 0.75};
    std::vector<int> breaks;
    std::vector<TPicture> pictures;
  };
  TSheet* Sheet(int sheet);
  std::vector<TSheet> sheets_;
};

// The bytes of a compound file (OLE2 structured storage) with one stream of that name.
QByteArray CompoundFileWithStream(const QString& streamName, const QByteArray& stream);

}  // namespace kp
