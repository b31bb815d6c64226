// Repetition of an element once per detail record of the current record.
#pragma once

#include "foundation/JsonHelpers.h"
#include "template/ElementTypes.h"

namespace kp {

class TLabelElement;

class TElementRecordDetailsSettings {
 public:
  explicit TElementRecordDetailsSettings(TLabelElement* owner) : fOwner(owner) { Clear(); }
  TElementRecordDetailsSettings(const TElementRecordDetailsSettings&) = delete;
  TElementRecordDetailsSettings& operator=(const TElementRecordDetailsSettings&) = delete;
  ~TElementRecordDetailsSettings() { fOwner = nullptr; }

  TLabelElement* Owner() const { return fOwner; }
  void SetOwner(TLabelElement* owner) { fOwner = owner; }

  bool Enabled() const { return fEnabled; }
  void SetEnabled(bool value);
  // 1-based number of the first detail record used.
  int StartFromRecord() const { return fStartFromRecord; }
  void SetStartFromRecord(int value);
  // 0 or less: all detail records.
  int MaximumRecords() const { return fMaximumRecords; }
  void SetMaximumRecords(int value);
  TLabelElementRepeatDirection RepeatDirection() const { return fRepeatDirection; }
  void SetRepeatDirection(TLabelElementRepeatDirection value);
  float RepeatSpacing() const { return fRepeatSpacing; }
  void SetRepeatSpacing(float value);

  // The defaults, written without reports.
  void Clear();
  // Through the setters, without clearing first.
  void Assign(const TElementRecordDetailsSettings& source);

  // The object of the label file; error text, always empty.
  QString ToJSON(Json& obj) const;

 private:
  template <class V>
  void Store(V& field, const V& value);

  TLabelElement* fOwner = nullptr;  // not owned
  bool fEnabled = false;
  int fStartFromRecord = 1;
  int fMaximumRecords = 0;
  TLabelElementRepeatDirection fRepeatDirection = lerdDown;
  float fRepeatSpacing = 0;
};

}  // namespace kp
