/*
 * Loads an INI file into a hash of values and answers lookups from it. Load decodes the bytes,
 * walks the lines while remembering the current section, and stores accepted pairs under a
 * combined key. The read methods build their key the same way, which makes letter case and outer
 * spaces irrelevant.
 */
#include "model/settings/LegacyIniFile.h"

#include "foundation/ByteOrderMark.h"
#include "foundation/CodePages.h"
#include "foundation/Conversions.h"

#include <QFile>
#include <QStringConverter>
#include <QStringDecoder>

namespace kp {

namespace {

QString DecodeIniBytes(const QByteArray& bytes) {
  if (const std::optional<QString> marked = DecodeByByteOrderMark(bytes)) return *marked;
  // Stateless makes a sequence cut off at the end count as an error, which then leads to the
  // Windows-1252 reading.
  QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
  const QString text = utf8(bytes);
  if (!utf8.hasError()) return text;
  return CodePageToUnicode(bytes, 1252);
}

}  // namespace

QString TLegacyIniFile::KeyOf(const QString& section, const QString& key) {
  // Lines are split at LF, so no section or key from a file contains it, and "a" with "bc" cannot
  // meet "ab" with "c".
  return section.trimmed().toLower() + u'\n' + key.trimmed().toLower();
}

QString TLegacyIniFile::Load(const QString& fileName) {
  // Cleared before opening: after a failed load the reads answer their defaults.
  values_.clear();
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    return QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString());
  const QString text = DecodeIniBytes(file.readAll());
  QString section;
  for (QString line : text.split(u'\n')) {
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith(u';')) continue;
    if (line.startsWith(u'[')) {
      const qsizetype close = line.indexOf(u']');
      section = close < 0 ? line.mid(1) : line.mid(1, close - 1);
      continue;
    }
    const qsizetype equals = line.indexOf(u'=');
    if (equals <= 0) continue;
    QString value = line.mid(equals + 1).trimmed();
    // The size test keeps a lone quote as it is; spaces inside a removed pair of quotes stay.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
      value = value.mid(1, value.size() - 2);
    const QString key = KeyOf(section, line.left(equals));
    if (!values_.contains(key)) values_.insert(key, value);  // the first of repeated keys counts
  }
  return {};
}

QString TLegacyIniFile::ReadString(const QString& section, const QString& key,
                                   const QString& defaultValue) const {
  return values_.value(KeyOf(section, key), defaultValue);
}

int TLegacyIniFile::ReadInteger(const QString& section, const QString& key,
                                int defaultValue) const {
  const auto it = values_.constFind(KeyOf(section, key));
  if (it == values_.constEnd()) return defaultValue;
  int value = 0;
  return TryStrToInt(it->trimmed(), value) ? value : defaultValue;
}

}  // namespace kp
