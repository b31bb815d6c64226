#include "model/settings/OpenLabelsList.h"

namespace kp {

namespace {

IDesignerTemplateList*& Registered() {
  static IDesignerTemplateList* list = nullptr;
  return list;
}

}  // namespace

IDesignerTemplateList* DesignerTemplateList() { return Registered(); }

void SetDesignerTemplateList(IDesignerTemplateList* list) { Registered() = list; }

}  // namespace kp
