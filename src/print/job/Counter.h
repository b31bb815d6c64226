// The counters of a print job: one per counter element, with the values it gives the placed
// labels in page order, the counting rule that scripts and formulas also use, and the start
// numbers that a counter keeps from one printed job to the next.
#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>
#include <vector>

namespace kp {

class TCounterSettings;
class TDataRec;
class TVisualLabel;

class TCounter {
 public:
  TCounter();
  TCounter(const TCounter&) = delete;
  TCounter& operator=(const TCounter&) = delete;
  ~TCounter();

  // GUIDs empty, no element, settings back to their defaults, no values.
  void Clear();

  // A counter with a copy of the settings, starting at their start number.
  static std::unique_ptr<TCounter> NewCounter(const QString& labelGuid, const QString& designGuid,
                                              int elementID, const TCounterSettings& settings);

  // GUIDs and names compare without letter case and only when both are given; the design only
  // for a counter of its design alone; IDs unless one is negative.
  bool IsCounterMatch(const QString& labelGuid, const QString& designGuid, const QString& name,
                      int elementID) const;

  // The value of the index-th item (from 1): repeats below 1 count as 1, a reset below 1 never
  // resets, an increment of 0 counts as 1. All in 64 bits; a result beyond them saturates.
  static qint64 CalculateCounterValue(qint64 index, qint64 startNumber, qint64 incrementBy,
                                      qint64 repeatTimes, qint64 resetAfter);
  qint64 CalculateValue(qint64 index, qint64 startNumber) const;
  // Appends the value of one placed label from the record's counting fields (0 without a
  // record); with useZeroStartNumber the count starts at 0 (StartNumber stays, to be added
  // later). The index of the new value.
  int CalculateAndAddValue(const TDataRec* DR, bool useZeroStartNumber);
  // The first value counted from 0 past the last one computed: how many numbers the job used.
  qint64 CalculateNextValueFromZeroBase() const;
  void AddBaseToValues(qint64 base);
  // The start number saved under the counter's default name, reserving range numbers when
  // range is positive. Error text; on error the start number stays.
  QString SetStartNumberFromSaved(qint64 range);
  // The counter's field name: its name, or the automatic one of its element.
  QString NameOrAutoName() const;

  std::unique_ptr<TCounterSettings> CounterSettings;
  std::vector<qint64> Values;
  qint64 StartNumber = 1;
  QString LabelGuid;
  QString DesignGuid;
  int ElementID = -1;
  bool IsStartNumberRead = false;
};

class TCounterPool {
 public:
  int Count() const { return static_cast<int>(Items.size()); }
  void Clear() { Items.clear(); }
  // Adds a counter for every counter element of the label's label designs that has none yet.
  // Error text (always empty).
  QString AddAllCounters(const TVisualLabel& label);
  // Empties the pool, then adds the counters of every label in order.
  QString AddAllCounters(const std::vector<std::unique_ptr<TVisualLabel>>& labels);
  TCounter* FindCounter(const QString& labelGuid, const QString& designGuid, const QString& name,
                        int elementID) const;
  // A counter that continues from the number saved by the last printed job.
  bool HasCounterWithSavedStartNumber() const;

  std::vector<std::unique_ptr<TCounter>> Items;
};

}  // namespace kp
