/*
 * Keeps parallel vectors with one slot per open label, so that one index finds a label, its undo
 * history and its import context. Delete and SetCurrentLabel move the outgoing label to
 * RemovedTemplates, where it stays until Clear. The getters for the current item check
 * CurrentIndex on each call and give null when it lies outside the list.
 */
#include "designer/DesignerTemplateList.h"

#include "designer/TemplateUndo.h"
#include "printdata/ImportContext.h"
#include "render/VisualLabel.h"

namespace kp {

namespace {

bool EqualsIgnoringAsciiCase(const QString& a, const QString& b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    const char16_t x = a[i].unicode();
    const char16_t y = b[i].unicode();
    // Folds A to Z alone by adding 32, so 'A' (65) becomes 'a' (97); letters beyond ASCII must
    // match exactly.
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    if (lower(x) != lower(y)) return false;
  }
  return true;
}

}  // namespace

TDesignerTemplateList::TDesignerTemplateList() = default;

TDesignerTemplateList::~TDesignerTemplateList() { Clear(); }

int TDesignerTemplateList::Add(std::unique_ptr<TVisualLabel> label, bool makeCurrent) {
  Templates.push_back(std::move(label));
  Undos.push_back(std::make_unique<TTemplateUndo>());
  ImportContexts.push_back(std::make_unique<TImportContext>());
  const int index = Count() - 1;
  if (makeCurrent) CurrentIndex = index;
  Changed = true;
  return index;
}

void TDesignerTemplateList::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  const auto at = static_cast<std::size_t>(index);
  // Moved out before the erase, which would otherwise destroy the label. The history and import
  // context of the slot are not kept and end here.
  if (Templates[at]) RemovedTemplates.push_back(std::move(Templates[at]));
  Templates.erase(Templates.begin() + index);
  Undos.erase(Undos.begin() + index);
  ImportContexts.erase(ImportContexts.begin() + index);
  Changed = true;
}

void TDesignerTemplateList::SetCurrentLabel(std::unique_ptr<TVisualLabel> label) {
  if (!IsCurrentValid()) return;
  auto& slot = Templates[static_cast<std::size_t>(CurrentIndex)];
  // Both pointers own the same object here. Without the release the parameter would free the label
  // on return while the slot still points to it.
  if (slot.get() == label.get()) {
    (void)label.release();  // the slot owns it already
    return;
  }
  if (slot) RemovedTemplates.push_back(std::move(slot));
  slot = std::move(label);
  Changed = true;
}

TVisualLabel* TDesignerTemplateList::GetCurrentLabel() const {
  return IsCurrentValid() ? Templates[static_cast<std::size_t>(CurrentIndex)].get() : nullptr;
}

TTemplateUndo* TDesignerTemplateList::GetCurrentUndo() const {
  return IsCurrentValid() ? Undos[static_cast<std::size_t>(CurrentIndex)].get() : nullptr;
}

TImportContext* TDesignerTemplateList::GetCurrentImportContext() const {
  return IsCurrentValid() ? ImportContexts[static_cast<std::size_t>(CurrentIndex)].get() : nullptr;
}

int TDesignerTemplateList::IndexOfLocation(const QString& location) const {
  for (int i = 0; i < Count(); ++i) {
    const TVisualLabel* label = Templates[static_cast<std::size_t>(i)].get();
    if (label && EqualsIgnoringAsciiCase(label->Location(), location)) return i;
  }
  return -1;
}

void TDesignerTemplateList::Clear() {
  Templates.clear();
  RemovedTemplates.clear();
  Undos.clear();
  ImportContexts.clear();
  CurrentIndex = -1;
  Changed = true;
}

QStringList TDesignerTemplateList::OpenLabelLocations() const {
  QStringList locations;
  for (const auto& label : Templates)
    if (label) locations << label->Location();
  return locations;
}

}  // namespace kp
