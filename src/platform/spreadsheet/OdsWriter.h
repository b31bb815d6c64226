// Writes a TWorkbookWriter's rows as an OpenDocument spreadsheet with our own zip and XML.
#pragma once

#include "foundation/Result.h"

#include <QByteArray>
#include <QString>

namespace kp {

class TWorkbookWriter;

class TOdsWriter {
 public:
  static TResult Write(const TWorkbookWriter& book, const QString& path);
  static QByteArray ContentXml(const TWorkbookWriter& book);
};

}  // namespace kp
