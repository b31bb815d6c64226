// One sheet of a workbook: its cells by row and column (from 0), merged ranges and images.
#pragma once

#include "platform/spreadsheet/CellValue.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <vector>

namespace kp {

struct TCell {
  int col = 0;
  int styleIndex = 0;      // into the workbook's cell styles
  int richTextIndex = -1;  // into the workbook's rich texts; -1 for plain cells
  TCellValue value;
};

struct TCellRange {
  int firstRow = 0;
  int firstCol = 0;
  int lastRow = 0;
  int lastCol = 0;
  bool Contains(int row, int col) const {
    return row >= firstRow && row <= lastRow && col >= firstCol && col <= lastCol;
  }
  bool operator==(const TCellRange&) const = default;
};

// Where an image sits: the cell of its top-left corner and the offset into that cell, and the
// cell of its bottom-right corner. Offsets are in EMU (914400 per inch). Rows and columns are
// -1 where the file does not tell: an image placed on the page rather than at a cell, and the
// bottom-right corner that OpenDocument files mostly leave out.
struct TImageAnchor {
  int fromRow = -1;
  int fromCol = -1;
  qint64 fromRowOffsetEmu = 0;
  qint64 fromColOffsetEmu = 0;
  int toRow = -1;
  int toCol = -1;
  qint64 toRowOffsetEmu = 0;
  qint64 toColOffsetEmu = 0;
};

struct TSheetImage {
  QString name;
  QString fileName;  // name of the picture inside the workbook ("xl/media/image1.png")
  QByteArray data;   // the picture as stored in the workbook
  TImageAnchor anchor;
};

class TSheet {
 public:
  explicit TSheet(QString name = {});

  const QString& Name() const { return name_; }
  // One past the last row / column that holds a value; 0 for a sheet without values.
  int RowCount() const { return rowCount_; }
  int ColCount() const { return colCount_; }
  qint64 CellCount() const { return cellCount_; }

  // The cell at that place, or nullptr when it holds nothing.
  const TCell* FindCell(int row, int col) const;
  // Stores a cell; a cell of the same place is replaced, an empty value removes it.
  void SetCell(int row, TCell cell);

  // The text a cell shows as the file gives it (OpenDocument, .xls dates); empty when the
  // file gives none and the number format decides.
  QString ShownText(int row, int col) const;
  void SetShownText(int row, int col, const QString& text);

  const std::vector<TCellRange>& MergedRanges() const { return mergedRanges_; }
  const TCellRange* MergedRangeAt(int row, int col) const;
  void AddMergedRange(const TCellRange& range) { mergedRanges_.push_back(range); }

  // Images in the sheet's drawing order.
  const std::vector<TSheetImage>& Images() const { return images_; }
  void AddImage(TSheetImage image) { images_.push_back(std::move(image)); }

 private:
  struct TRow {
    int row = 0;
    std::vector<TCell> cells;  // ordered by column
  };
  void Recount();

  QString name_;
  std::vector<TRow> rows_;  // ordered by row
  int rowCount_ = 0;
  int colCount_ = 0;
  qint64 cellCount_ = 0;
  QHash<qint64, QString> shownTexts_;  // by row * kMaxSheetColumns + col
  std::vector<TCellRange> mergedRanges_;
  std::vector<TSheetImage> images_;
};

}  // namespace kp
