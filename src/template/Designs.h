// The designs of a label; never empty except after Clear(true).
#pragma once

#include "foundation/JsonHelpers.h"
#include "template/Design.h"
#include "template/OwnedList.h"

namespace kp {

class TLabelTemplate;

class TDesigns : public TOwnedList<TDesign> {
 public:
  // Starts with one default design.
  explicit TDesigns(TLabelTemplate* owner);
  ~TDesigns() override;

  TLabelTemplate* Owner() const { return fOwner; }
  void SetOwner(TLabelTemplate* owner) { fOwner = owner; }

  // Frees every design; unless clearCompletely, adds a default design.
  void Clear(bool clearCompletely);
  // Appends a design named "Default" (cMsg120).
  TDesign* CreateDefaultDesign();
  // Copies of the source's designs (their GUIDs kept); a default design when it has none.
  void Assign(const TDesigns& source);

  // One object per item, appended in list order; error text, always empty.
  QString ToJSON(Json& array) const;

 protected:
  void Notify(TDesign& item, bool added) override;

 private:
  TLabelTemplate* fOwner = nullptr;  // not owned
};

}  // namespace kp
