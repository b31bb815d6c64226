// Writes a zip package through libzip, entries in the order they are added.
#pragma once

#include "foundation/Result.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace kp {

class TZipWriter {
 public:
  // `stored` keeps the entry uncompressed (the OpenDocument "mimetype" entry must be).
  void Add(const QString& name, const QByteArray& data, bool stored = false);
  // Writes all entries to the file, replacing it.
  TResult WriteTo(const QString& path) const;

 private:
  struct TEntry {
    QString name;
    QByteArray data;
    bool stored = false;
  };
  std::vector<TEntry> entries_;
};

}  // namespace kp
