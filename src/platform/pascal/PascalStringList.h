// The string lists of the classes unit (TStrings, TStringList) that scripts create and host
// functions take as arguments.
#pragma once

#include "platform/pascal/PascalValue.h"

#include <QString>
#include <QStringList>

namespace kp {

class TPascalLibrary;

class TPascalStringList : public TPascalObject {
 public:
  explicit TPascalStringList(const TPascalClass* cls) : TPascalObject(cls) {}

  QStringList items;
  bool sorted = false;
  bool caseSensitive = false;
  bool strictDelimiter = false;
  QChar delimiter = QLatin1Char(',');
  QChar quoteChar = QLatin1Char('"');
  QChar nameValueSeparator = QLatin1Char('=');

  // Every line followed by CR LF; setting splits at CR LF, LF or CR. Texts and lists longer
  // than a script may build fail with the script error EOutOfMemory.
  QString Text() const;
  void SetText(const QString& text);
  QString DelimitedText(QChar delimiter, QChar quote, bool strict) const;
  void SetDelimitedText(const QString& text, QChar delimiter, QChar quote, bool strict);
  // Appends, or inserts at the sorted place; a sorted list keeps no duplicates.
  int Add(const QString& text);
  int IndexOf(const QString& text) const;
  int IndexOfName(const QString& name) const;
  QString NameAt(int index) const;
  QString ValueAt(int index) const;
  void Sort();
  bool Equal(const QString& a, const QString& b) const;
  int Compare(const QString& a, const QString& b) const;

 protected:
  void Free() override { items.clear(); }
};

// TStrings and TStringList, with Create, Add, Insert, Delete, Clear, Count, Strings[] (default),
// Text, CommaText, DelimitedText, Names[], Values[], ValueFromIndex[], IndexOf, Sort, ...
void RegisterPascalStringListClasses(TPascalLibrary& library);

}  // namespace kp
