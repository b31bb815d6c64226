/*
 * Keeps a list of designs stocked: a new list, a partial Clear and a copy of an empty source each
 * end with one default design. Changes to the list reach Notify, which passes them to the owner as
 * lctData while there is one.
 */
#include "template/Designs.h"

#include "foundation/LangConst.h"
#include "template/LabelTemplate.h"

namespace kp {

TDesigns::TDesigns(TLabelTemplate* owner) : fOwner(owner) {
  Clear(true);
  CreateDefaultDesign();
}

TDesigns::~TDesigns() {
  // With the owner dropped first, Notify stays silent while the designs are freed.
  fOwner = nullptr;
  Clear(true);
}

void TDesigns::Clear(bool clearCompletely) {
  ClearItems();
  if (!clearCompletely) CreateDefaultDesign();
}

TDesign* TDesigns::CreateDefaultDesign() {
  auto design = std::make_unique<TDesign>(fOwner);
  design->SetName(GetLangConst(QStringLiteral("cMsg120")));
  return Add(std::move(design));
}

void TDesigns::Assign(const TDesigns& source) {
  // Without this check Clear(true) would empty the source before it is copied.
  if (&source == this) return;
  Clear(true);
  for (const TDesign* design : source) {
    auto copy = std::make_unique<TDesign>(fOwner);
    copy->Assign(*design);
    Add(std::move(copy));
  }
  if (source.IsEmpty()) CreateDefaultDesign();
}

void TDesigns::Notify(TDesign& item, bool added) {
  (void)item;
  (void)added;
  if (fOwner) fOwner->DoOnChange(lctData);
}

QString TDesigns::ToJSON(Json& array) const {
  for (const TDesign* design : *this) {
    Json obj = Json::object();
    design->ToJSON(obj);
    array.push_back(std::move(obj));
  }
  return {};
}

}  // namespace kp
