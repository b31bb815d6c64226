/*
 * Computes the numbers that the counter elements of a print job show. TCounterPool creates
 * TCounter objects for the elements of the labels, and CalculateAndAddValue turns a record's
 * counting fields into one more entry of Values. When the start number is to come later, values
 * are counted from 0; CalculateNextValueFromZeroBase then tells how far they reach,
 * SetStartNumberFromSaved obtains the start and AddBaseToValues shifts the values by a base.
 */
#include "print/job/Counter.h"

#include "foundation/Conversions.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/DataRec.h"
#include "render/VisualLabel.h"
#include "template/CounterSettings.h"
#include "template/Design.h"
#include "template/LabelElement.h"
#include "webservices/SharedCounter.h"

#include <limits>

namespace kp {

namespace {

constexpr qint64 kMaxInt64 = std::numeric_limits<qint64>::max();
constexpr qint64 kMinInt64 = std::numeric_limits<qint64>::min();
// Bounds the search in CalculateNextValueFromZeroBase, which might otherwise never find a value.
constexpr int kMaxZeroBaseSteps = 1000000;

// A sum overflows only when both operands have the same sign, so the sign of b tells which limit
// was passed.
qint64 SaturatedAdd(qint64 a, qint64 b) {
  qint64 sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? kMaxInt64 : kMinInt64;
}

// An overflowing product has no zero factor, so different signs mean it fell below the minimum and
// equal signs that it passed the maximum.
qint64 SaturatedMul(qint64 a, qint64 b) {
  qint64 product = 0;
  if (!__builtin_mul_overflow(a, b, &product)) return product;
  return (a < 0) != (b < 0) ? kMinInt64 : kMaxInt64;
}

// A field that does not exist counts as 0.
qint64 FieldNumber(const TDataRec& DR, const TFieldProps* field) {
  if (field == nullptr) return 0;
  return StrToInt64Lenient(DR.GetValue(field).toString().trimmed());
}

}  // namespace

TCounter::TCounter() : CounterSettings(std::make_unique<TCounterSettings>(nullptr)) { Clear(); }

TCounter::~TCounter() = default;

void TCounter::Clear() {
  LabelGuid.clear();
  DesignGuid.clear();
  ElementID = -1;
  IsStartNumberRead = false;
  CounterSettings->Clear();
  Values.clear();
}

std::unique_ptr<TCounter> TCounter::NewCounter(const QString& labelGuid, const QString& designGuid,
                                               int elementID, const TCounterSettings& settings) {
  auto counter = std::make_unique<TCounter>();
  counter->LabelGuid = labelGuid;
  counter->DesignGuid = designGuid;
  counter->ElementID = elementID;
  counter->CounterSettings->Assign(&settings);
  // Kept apart from the settings because the job changes it, through the default start number or
  // the saved one.
  counter->StartNumber = settings.StartNumber();
  return counter;
}

bool TCounter::IsCounterMatch(const QString& labelGuid, const QString& designGuid,
                              const QString& name, int elementID) const {
  // An empty string on either side matches anything.
  const auto differs = [](const QString& a, const QString& b) {
    return !a.isEmpty() && !b.isEmpty() && a.compare(b, Qt::CaseInsensitive) != 0;
  };
  if (differs(LabelGuid, labelGuid)) return false;
  if (CounterSettings->ForCurrentDesignOnly() && differs(DesignGuid, designGuid)) return false;
  if (differs(CounterSettings->Name(), name)) return false;
  return ElementID < 0 || elementID < 0 || ElementID == elementID;
}

// With start 10, increment 5, repeat 2 and reset 3, the indexes 1 to 8 give the steps 0, 0, 1, 1,
// 2, 2, 0, 0 and so the values 10, 10, 15, 15, 20, 20, 10, 10. The reset counts steps, not labels:
// here it takes six labels.
qint64 TCounter::CalculateCounterValue(qint64 index, qint64 startNumber, qint64 incrementBy,
                                       qint64 repeatTimes, qint64 resetAfter) {
  if (repeatTimes < 1) repeatTimes = 1;
  if (incrementBy == 0) incrementBy = 1;
  // index - 1 cannot overflow for any index but the smallest, which counts as the first.
  qint64 step = index == kMinInt64 ? 0 : (index - 1) / repeatTimes;
  if (resetAfter >= 1) step %= resetAfter;
  return SaturatedAdd(startNumber, SaturatedMul(step, incrementBy));
}

qint64 TCounter::CalculateValue(qint64 index, qint64 startNumber) const {
  return CalculateCounterValue(index, startNumber, CounterSettings->IncrementBy(),
                               CounterSettings->RepeatTimes(), CounterSettings->ResetAfter());
}

int TCounter::CalculateAndAddValue(const TDataRec* DR, bool useZeroStartNumber) {
  const TAllFieldsMain* fields = AllFieldsMain();
  if (DR == nullptr || fields == nullptr) {
    // A value is added even without a record, so the returned index always refers to an entry of
    // Values.
    Values.push_back(0);
    return static_cast<int>(Values.size()) - 1;
  }
  const TCounterSettings& s = *CounterSettings;
  const bool countsUp = s.IncrementBy() >= 0;
  const TFieldProps* total = nullptr;
  const TFieldProps* index = nullptr;
  switch (s.Scope()) {
    case csLabelsPerJob:
      total = s.ForCurrentDesignOnly() ? fields->TotalLabelsPerDesign : fields->TotalLabels;
      index = s.ForCurrentDesignOnly() ? fields->LabelCounterPerDesign : fields->LabelCounter;
      break;
    case csLabelsPerPage:
      total = fields->TotalLabelsPerPage;
      index = fields->LabelCounterPerPage;
      break;
    case csLabelsPerRecord:
      total = fields->TotalLabelsPerRecord;
      index = fields->LabelCounterPerRecord;
      break;
    case csRecordsPerJob:
      total = fields->TotalDataRecords;
      index = fields->DataRecordCounter;
      break;
  }
  // A counter that counts down starts at the total of its scope, so five labels with increment -1
  // get 5, 4, 3, 2, 1. This is set again for each label, since the total of a page or record can
  // differ from the one before.
  if (s.UseDefaultStartNumber()) StartNumber = countsUp ? 1 : FieldNumber(*DR, total);
  // Counting from zero leaves StartNumber alone: it is the base when no saved number comes.
  const qint64 start = useZeroStartNumber ? 0 : StartNumber;
  Values.push_back(CalculateValue(FieldNumber(*DR, index), start));
  return static_cast<int>(Values.size()) - 1;
}

// Tries the indexes from 1 until a value lies beyond the last one in the counting direction. With
// increment 1, repeat 2 and last value 2 the values run 0, 0, 1, 1, 2, 2, 3, so the result is 3.
// It is 0 when no value within the step limit gets past the last one, as can happen with a reset.
qint64 TCounter::CalculateNextValueFromZeroBase() const {
  const qint64 last = Values.empty() ? 0 : Values.back();
  const bool countsUp = CounterSettings->IncrementBy() >= 0;
  for (int index = 1; index <= kMaxZeroBaseSteps; ++index) {
    const qint64 value = CalculateValue(index, 0);
    if (countsUp ? value > last : value < last) return value;
  }
  return 0;
}

void TCounter::AddBaseToValues(qint64 base) {
  for (qint64& value : Values) value = SaturatedAdd(value, base);
}

QString TCounter::SetStartNumberFromSaved(qint64 range) {
  // The call works on a copy, so an error leaves both StartNumber and IsStartNumberRead as they
  // were.
  qint64 start = StartNumber;
  const QString name =
      TCounterSettings::GetDefaultName(LabelGuid, DesignGuid, static_cast<quint32>(ElementID));
  const QString error = SetSharedCounterStartNumber(name, start, range > 0, range);
  if (error.isEmpty()) {
    StartNumber = start;
    IsStartNumberRead = true;
  }
  return error;
}

QString TCounter::NameOrAutoName() const {
  return CounterSettings->GetNameOrAutoName(LabelGuid, DesignGuid, static_cast<quint32>(ElementID));
}

QString TCounterPool::AddAllCounters(const TVisualLabel& label) {
  for (const TDesign* design : label.Designs()) {
    if (design->DesignType() == dtForm) continue;
    for (const TLabelElement* element : design->Elements()) {
      if (!element->Kind().IsCounter) continue;
      const int id = static_cast<int>(element->ID());
      const TCounterSettings& settings = element->CounterSettings();
      // A counter not limited to its design also matches an element with the same name and ID in
      // another design of this label, so the two share one counter.
      if (FindCounter(label.Guid(), design->Guid(), settings.Name(), id) == nullptr)
        Items.push_back(TCounter::NewCounter(label.Guid(), design->Guid(), id, settings));
    }
  }
  return {};
}

QString TCounterPool::AddAllCounters(const std::vector<std::unique_ptr<TVisualLabel>>& labels) {
  // Destroys the old counters, so pointers obtained from FindCounter before this are no longer
  // valid.
  Clear();
  for (const auto& label : labels) AddAllCounters(*label);
  return {};
}

// The first match in the order of adding wins. The pool keeps ownership of the counter.
TCounter* TCounterPool::FindCounter(const QString& labelGuid, const QString& designGuid,
                                    const QString& name, int elementID) const {
  for (const auto& counter : Items)
    if (counter->IsCounterMatch(labelGuid, designGuid, name, elementID)) return counter.get();
  return nullptr;
}

// Storing the last number is not enough: a counter with the default start number begins anew in
// each job.
bool TCounterPool::HasCounterWithSavedStartNumber() const {
  for (const auto& counter : Items)
    if (!counter->CounterSettings->UseDefaultStartNumber() &&
        counter->CounterSettings->StoreLastPrintedNumber())
      return true;
  return false;
}

}  // namespace kp
