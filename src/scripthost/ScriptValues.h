// Values between an engine and the script API's calls (ScriptApiTable.h), whichever language
// the script is in: plain values as Variants, lists of records, and script routines to call
// back. The engines convert their own values to these and back.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>
#include <vector>

namespace kp {

class TListOfRecords;

// A routine of the script that the host calls back later (a dialog's OnClose), with its
// arguments.
using TScriptRoutine = std::function<void(const QVariantList& args)>;

// One value: none, a plain value (a text, number, Boolean, Variant or text list), a list of
// records (borrowed, or made by the call and handed over) or a routine.
class TScriptValue {
 public:
  TScriptValue();
  // Plain values convert implicitly: a call returns what its body returns.
  TScriptValue(QVariant value);
  TScriptValue(const QString& text);
  TScriptValue(const QStringList& list);
  TScriptValue(int number);
  TScriptValue(qint64 number);
  TScriptValue(double number);
  TScriptValue(bool value);
  TScriptValue(const char*) = delete;  // a literal would be taken as a Boolean
  explicit TScriptValue(std::unique_ptr<TListOfRecords> records);
  static TScriptValue Borrowed(TListOfRecords* records);
  explicit TScriptValue(TScriptRoutine routine);
  TScriptValue(TScriptValue&&) noexcept;
  TScriptValue& operator=(TScriptValue&&) noexcept;
  ~TScriptValue();

  bool IsNone() const { return !given_; }
  const QVariant& Value() const { return value_; }
  TListOfRecords* Records() const { return records_; }
  // The list the call made; none for a borrowed one.
  std::unique_ptr<TListOfRecords> TakeRecords();
  const TScriptRoutine& Routine() const { return routine_; }

 private:
  bool given_ = false;
  QVariant value_;
  TListOfRecords* records_ = nullptr;
  std::unique_ptr<TListOfRecords> ownedRecords_;
  TScriptRoutine routine_;
};

// The arguments of one call, by the positions of the function's table row. An argument the
// script did not pass (JavaScript leaves out trailing ones) reads as empty, 0 or false; the
// calls give it its default with the *Or readers.
class TScriptArgs {
 public:
  explicit TScriptArgs(std::size_t count);

  int Count() const { return int(values_.size()); }
  bool Has(int index) const;
  // Sets an argument: the engines before the call, the call for an out argument.
  void Set(int index, TScriptValue value);
  const TScriptValue& At(int index) const;

  QString Text(int index) const;
  QString TextOr(int index, const QString& missing) const;
  int Int(int index) const;
  int IntOr(int index, int missing) const;
  qint64 Int64(int index) const;
  double Float(int index) const;
  bool Bool(int index) const;
  const QVariant& Variant(int index) const;
  QStringList TextList(int index) const;
  TListOfRecords* Records(int index) const;
  const TScriptRoutine& Routine(int index) const;

 private:
  std::vector<TScriptValue> values_;
};

// The text a script's value writes: its text form, empty for a value that has none.
QString ScriptValueText(const QVariant& value);

}  // namespace kp
