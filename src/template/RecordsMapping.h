// How the records of print data are assigned to the designs of a label.
#pragma once

#include "foundation/JsonHelpers.h"
#include "template/TemplateTypes.h"

#include <QString>

namespace kp {

class TLabelTemplate;

// Setters report lctData to the owner template. Applying the mapping is the printing layer's.
class TRecordsMapping {
 public:
  explicit TRecordsMapping(TLabelTemplate* owner) : fOwner(owner) { Clear(); }
  TRecordsMapping(const TRecordsMapping&) = delete;
  TRecordsMapping& operator=(const TRecordsMapping&) = delete;
  ~TRecordsMapping() { fOwner = nullptr; }

  TLabelTemplate* Owner() const { return fOwner; }
  void SetOwner(TLabelTemplate* owner) { fOwner = owner; }

  TRecordsMappingMode Mode() const { return fMode; }
  void SetMode(TRecordsMappingMode value) { Store(fMode, value); }
  // Number of equal parts of the alternating and block modes.
  int Parts() const { return fParts; }
  void SetParts(int value) { Store(fParts, value); }
  // The rules of rmmCustom, such as key=value lines "record number=design number".
  QString ManualData() const { return fManualData; }
  void SetManualData(const QString& value) { Store(fManualData, value); }

  // Through the setters.
  void Clear();
  void Assign(const TRecordsMapping& source);

  // The object of the label file; error text, always empty.
  QString ToJSON(Json& obj) const;

 private:
  template <class V>
  void Store(V& field, const V& value) {
    if (field == value) return;
    field = value;
    DoOnChange();
  }
  void DoOnChange();

  TLabelTemplate* fOwner = nullptr;  // not owned
  TRecordsMappingMode fMode = rmmDefault;
  int fParts = 2;
  QString fManualData;
};

}  // namespace kp
