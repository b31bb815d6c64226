// The paper formats that a printer offers.
#pragma once

#include <QPointF>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace kp {

class TPageFormat {
 public:
  void Assign(const TPageFormat& source) { *this = source; }
  // All four fields equal; sizes compared exactly.
  bool IsTheSame(const TPageFormat& other) const;

  QString Name;
  QString Caption;
  float SizeMMX = 0;  // width in millimetres
  float SizeMMY = 0;  // height in millimetres
  int Index = 0;
};

class TPageFormats {
 public:
  // Appends copies of the source's formats, after clearing unless dontClear; nothing when the
  // source is this list.
  void Assign(const TPageFormats& source, bool dontClear = false);
  void Clear() { Items.clear(); }
  bool IsTheSame(const TPageFormats& other) const;
  // The first format whose width and height both differ from the size by less than 0.05 % (in
  // landscape the size is compared turned); formats with a zero side are skipped. Without a
  // match: none with returnNilIfSizeNotExists or an empty list, else the first format.
  const TPageFormat* FindPageFormatBySize(QPointF sizeMM, bool isLandscape,
                                          bool returnNilIfSizeNotExists) const;

  // The name shown for each format: its caption, else its name.
  QStringList DisplayNames() const;

  std::vector<std::unique_ptr<TPageFormat>> Items;
};

}  // namespace kp
