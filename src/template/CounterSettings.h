// Settings of a counter element: its name, what it counts, and how its value steps.
#pragma once

#include "foundation/JsonHelpers.h"
#include "template/TemplateTypes.h"

#include <QString>
#include <QtGlobal>

namespace kp {

class TLabelElement;

class TCounterSettings {
 public:
  explicit TCounterSettings(TLabelElement* owner) : fOwner(owner) { Clear(); }
  TCounterSettings(const TCounterSettings&) = delete;
  TCounterSettings& operator=(const TCounterSettings&) = delete;
  ~TCounterSettings() { fOwner = nullptr; }

  TLabelElement* Owner() const { return fOwner; }
  void SetOwner(TLabelElement* owner) { fOwner = owner; }

  // The name by which the print's saved counter state is found; stored trimmed.
  QString Name() const { return fName; }
  void SetName(const QString& value);
  TCounterScope Scope() const { return fScope; }
  void SetScope(TCounterScope value);
  // Start at 1 counting up, at the number of items of the scope counting down.
  bool UseDefaultStartNumber() const { return fUseDefaultStartNumber; }
  void SetUseDefaultStartNumber(bool value);
  qint64 StartNumber() const { return fStartNumber; }
  void SetStartNumber(qint64 value);
  // Consecutive items with the same value; 0 or less counts as 1.
  int RepeatTimes() const { return fRepeatTimes; }
  void SetRepeatTimes(int value);
  // Negative values count down; 0 counts as 1.
  int IncrementBy() const { return fIncrementBy; }
  void SetIncrementBy(int value);
  // The counter starts over after this many values; 0 or less: never.
  int ResetAfter() const { return fResetAfter; }
  void SetResetAfter(int value);
  int CopiesPerSerialNumber() const { return fCopiesPerSerialNumber; }
  void SetCopiesPerSerialNumber(int value);
  bool StoreLastPrintedNumber() const { return fStoreLastPrintedNumber; }
  void SetStoreLastPrintedNumber(bool value);
  bool ForCurrentDesignOnly() const { return fForCurrentDesignOnly; }
  void SetForCurrentDesignOnly(bool value);

  // The defaults, written without reports.
  void Clear();
  // Copies the ten values without reports (the element's Assign reports once).
  void Assign(const TCounterSettings* source);

  // "counter." in front unless the name already starts with it (letter case ignored).
  static QString AddFieldNameScope(const QString& fieldName);
  // The name without a leading "counter." (letter case ignored); otherwise unchanged.
  static QString RemoveFieldNameScope(const QString& fieldName);
  // labelGuid "_" designGuid "_" elementID.
  static QString GetDefaultName(const QString& labelGuid, const QString& designGuid,
                                quint32 elementID);
  // Name, or "@auto_" and the default name when Name is empty.
  QString GetNameOrAutoName(const QString& labelGuid, const QString& designGuid,
                            quint32 elementID) const;
  // Empty unless the element is a counter; else with its label's, its design's and its own
  // identity.
  QString GetNameOrAutoName(const TLabelElement* element) const;
  // The default start, one item per value, a step of 1 or -1, no reset, one copy per value.
  bool IsSettingsDefaults() const;

  // The object of the label file; error text, always empty.
  QString ToJSON(Json& obj) const;
  int LabelTemplateVersion() const;

 private:
  template <class V>
  void Store(V& field, const V& value);

  TLabelElement* fOwner = nullptr;  // not owned
  QString fName;
  TCounterScope fScope = csLabelsPerJob;
  bool fUseDefaultStartNumber = true;
  qint64 fStartNumber = 1;
  int fRepeatTimes = 1;
  int fIncrementBy = 1;
  int fResetAfter = 0;
  int fCopiesPerSerialNumber = 1;
  bool fStoreLastPrintedNumber = false;
  bool fForCurrentDesignOnly = false;
};

}  // namespace kp
