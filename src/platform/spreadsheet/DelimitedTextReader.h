// Reads delimited text (CSV and the like) as a workbook of one sheet with text cells.
#pragma once

#include "foundation/Result.h"
#include "platform/spreadsheet/Workbook.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace kp {

class TReadContext;

class TDelimitedTextReader {
 public:
  static TResult Read(const QByteArray& bytes, const QString& sheetName,
                      const TDelimitedTextOptions& options, TReadContext& context);
  // The same from an open device, read piece by piece.
  static TResult Read(QIODevice& input, const QString& sheetName,
                      const TDelimitedTextOptions& options, TReadContext& context);
  // The bytes as text by the options' encoding and byte-order-mark rule.
  static TResult Decode(const QByteArray& bytes, const TDelimitedTextOptions& options,
                        QString& text);
};

}  // namespace kp
