// The program's argument list split into a command word, named options, print options and
// positional arguments; what they mean is decided by the start-up request reader.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace kp {

// A map of texts whose keys compare ordinally, ignoring case; the first spelling of a key is
// kept, a later value replaces an earlier one.
class TCaseInsensitiveMap {
 public:
  void Set(const QString& name, const QString& value);
  bool Contains(const QString& name) const;
  QString Value(const QString& name, const QString& fallback = QString()) const;
  int Count() const { return static_cast<int>(values.size()); }
  // Keys in their first spelling, in case-insensitive order.
  QStringList Keys() const;

 private:
  struct TEntry {
    QString name;
    QString value;
  };
  QMap<QString, TEntry> values;  // keyed by the case-folded name
};

class TParsedArgs {
 public:
  QString Command;
  TCaseInsensitiveMap Options;
  TCaseInsensitiveMap PrintOptions;  // keys stored in lower case
  QStringList PositionalArgs;

  // The program's arguments without the program name.
  static QStringList ParamStrArray();

  // Meant for a fresh object: only Command is emptied first. Never fails.
  void ParseCommandLine(const QStringList& args);

 private:
  void ReadPrintOptions(const QString& text);
};

}  // namespace kp
