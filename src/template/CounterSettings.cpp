/*
 * Keeps the settings of one counter, tells the owning element about edits, and derives the names
 * by which counters are found. The setters go through Store, while Clear and Assign write the
 * fields directly and leave any report to their caller. Naming works in steps: the element
 * overload of GetNameOrAutoName gathers the identities, the other overload prefers a name that was
 * set, and GetDefaultName joins the parts. The owner is used for change reports and the template
 * version, and both work without one.
 */
#include "template/CounterSettings.h"

#include "template/Design.h"
#include "template/LabelElement.h"
#include "template/LabelFileValues.h"
#include "template/LabelTemplate.h"

namespace kp {

namespace {

// The dot belongs to the prefix, so "counters" counts as unscoped and becomes "counter.counters".
const QString kCounterScope = QStringLiteral("counter.");

bool HasCounterScope(const QString& fieldName) {
  return fieldName.startsWith(kCounterScope, Qt::CaseInsensitive);
}

}  // namespace

// Comparing first keeps a repeated value from being reported as a change. The field is written
// before the report, so the owner already reads the new value when it is told.
template <class V>
void TCounterSettings::Store(V& field, const V& value) {
  if (field == value) return;
  field = value;
  if (fOwner) fOwner->DoOnChange({});
}

// Trimming comes before the comparison: setting " A " over "A" reports nothing, and a name of
// blanks becomes empty, which selects the automatic name.
void TCounterSettings::SetName(const QString& value) { Store(fName, value.trimmed()); }
void TCounterSettings::SetScope(TCounterScope value) { Store(fScope, value); }
void TCounterSettings::SetUseDefaultStartNumber(bool value) {
  Store(fUseDefaultStartNumber, value);
}
void TCounterSettings::SetStartNumber(qint64 value) { Store(fStartNumber, value); }
void TCounterSettings::SetRepeatTimes(int value) { Store(fRepeatTimes, value); }
void TCounterSettings::SetIncrementBy(int value) { Store(fIncrementBy, value); }
void TCounterSettings::SetResetAfter(int value) { Store(fResetAfter, value); }
void TCounterSettings::SetCopiesPerSerialNumber(int value) { Store(fCopiesPerSerialNumber, value); }
void TCounterSettings::SetStoreLastPrintedNumber(bool value) {
  Store(fStoreLastPrintedNumber, value);
}
void TCounterSettings::SetForCurrentDesignOnly(bool value) { Store(fForCurrentDesignOnly, value); }

// The owner link stays as it is. A new setting has to be added here, in Assign and in ToJSON, or
// it would survive a reset or get lost in copies and files.
void TCounterSettings::Clear() {
  fName.clear();
  fScope = csLabelsPerJob;
  fUseDefaultStartNumber = true;
  fStartNumber = 1;
  fRepeatTimes = 1;
  fIncrementBy = 1;
  fResetAfter = 0;
  fCopiesPerSerialNumber = 1;
  fStoreLastPrintedNumber = false;
  fForCurrentDesignOnly = false;
}

void TCounterSettings::Assign(const TCounterSettings* source) {
  // This test must come before Clear, which would otherwise wipe the source itself. A null source
  // leaves the defaults.
  if (source == this) return;
  Clear();
  if (source == nullptr) return;
  fName = source->fName;
  fScope = source->fScope;
  fUseDefaultStartNumber = source->fUseDefaultStartNumber;
  fStartNumber = source->fStartNumber;
  fRepeatTimes = source->fRepeatTimes;
  fIncrementBy = source->fIncrementBy;
  fResetAfter = source->fResetAfter;
  fCopiesPerSerialNumber = source->fCopiesPerSerialNumber;
  fStoreLastPrintedNumber = source->fStoreLastPrintedNumber;
  fForCurrentDesignOnly = source->fForCurrentDesignOnly;
}

QString TCounterSettings::AddFieldNameScope(const QString& fieldName) {
  return HasCounterScope(fieldName) ? fieldName : kCounterScope + fieldName;
}

// Cutting by length works for any letter case: "COUNTER.Box" gives "Box". One prefix is removed,
// so "counter.counter.a" gives "counter.a".
QString TCounterSettings::RemoveFieldNameScope(const QString& fieldName) {
  return HasCounterScope(fieldName) ? fieldName.mid(kCounterScope.size()) : fieldName;
}

QString TCounterSettings::GetDefaultName(const QString& labelGuid, const QString& designGuid,
                                         quint32 elementID) {
  return labelGuid + u'_' + designGuid + u'_' + QString::number(elementID);
}

// With label "L1", design "D1" and element 7, an unnamed counter gets "@auto_L1_D1_7".
QString TCounterSettings::GetNameOrAutoName(const QString& labelGuid, const QString& designGuid,
                                            quint32 elementID) const {
  if (!fName.isEmpty()) return fName;
  return QStringLiteral("@auto_") + GetDefaultName(labelGuid, designGuid, elementID);
}

// A missing design or label contributes an empty part but keeps its underscore, so element 7
// without a design gets "@auto___7".
QString TCounterSettings::GetNameOrAutoName(const TLabelElement* element) const {
  if (element == nullptr || !element->Kind().IsCounter) return {};
  const TDesign* design = element->Owner();
  const TLabelTemplate* label = design ? design->Owner() : nullptr;
  return GetNameOrAutoName(label ? label->Guid() : QString(), design ? design->Guid() : QString(),
                           element->ID());
}

bool TCounterSettings::IsSettingsDefaults() const {
  // The stored start number is not compared, because the default start takes its place. Name,
  // scope and the two storage flags do not count either.
  return fUseDefaultStartNumber && fRepeatTimes == 1 && (fIncrementBy == 1 || fIncrementBy == -1) &&
         fResetAfter == 0 && fCopiesPerSerialNumber == 1;
}

int TCounterSettings::LabelTemplateVersion() const {
  return fOwner ? fOwner->LabelTemplateVersion() : 0;
}

QString TCounterSettings::ToJSON(Json& obj) const {
  obj["name"] = TextToJSON(fName.trimmed());
  // The scope is written as its number, so renumbering TCounterScope would change the meaning of
  // existing files.
  obj["scope"] = static_cast<int>(fScope);
  obj["useDefaultStartNumber"] = fUseDefaultStartNumber;
  obj["startNumber"] = fStartNumber;
  obj["repeatTimes"] = fRepeatTimes;
  obj["incrementBy"] = fIncrementBy;
  obj["resetAfter"] = fResetAfter;
  obj["copiesPerSerialNumber"] = fCopiesPerSerialNumber;
  obj["storeLastPrintedNumber"] = fStoreLastPrintedNumber;
  obj["forCurrentDesignOnly"] = fForCurrentDesignOnly;
  return {};
}

}  // namespace kp
