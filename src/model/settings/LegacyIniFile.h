// Read-only access to the older INI configuration files (config.ini, setup.ini) the way the
// system that wrote them read them: sections and keys ignore letter case, a value is the
// trimmed text after the first '=', one pair of enclosing quotes is removed.
#pragma once

#include <QHash>
#include <QString>

namespace kp {

class TLegacyIniFile {
 public:
  // UTF-8 or UTF-16 with a byte-order mark, UTF-8, or else Windows-1252. Error text.
  QString Load(const QString& fileName);

  QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
  // The default when the key is missing or its value is no integer (decimal, "$1F", "0x1F").
  int ReadInteger(const QString& section, const QString& key, int defaultValue) const;

 private:
  static QString KeyOf(const QString& section, const QString& key);

  QHash<QString, QString> values_;  // "section\nkey" in lower case -> value
};

}  // namespace kp
