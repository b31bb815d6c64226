// A design's elements in drawing order, back to front; adding or removing one reports
// lctData_Elements.
#pragma once

#include "foundation/JsonHelpers.h"
#include "template/LabelElement.h"
#include "template/OwnedList.h"

#include <QString>
#include <QtGlobal>

namespace kp {

class TDesign;

class TLabelElements : public TOwnedList<TLabelElement> {
 public:
  explicit TLabelElements(TDesign* owner);
  ~TLabelElements() override;

  TDesign* Owner() const { return fOwner; }
  void SetOwner(TDesign* owner) { fOwner = owner; }

  void Clear() { ClearItems(); }
  // Copies of the source's elements, in order, owned by this list's design.
  void Assign(const TLabelElements& source);
  void DoOnChange(TLabelChangeTypes changeTypes);

  // One more than the largest ID; 1 for an empty list or when every ID is 0.
  quint32 GetNextElementID() const;
  // ASCII letters compared ignoring case; the last match when several match.
  TLabelElement* GetElementByName(const QString& name) const;

  // One object per item, appended in list order; error text, always empty.
  QString ToJSON(Json& array) const;

 protected:
  void Notify(TLabelElement& item, bool added) override;

 private:
  TDesign* fOwner = nullptr;  // not owned
};

}  // namespace kp
