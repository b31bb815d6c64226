/*
 * Looks up the designer's label list in the model context at each call.
 */
#include "model/settings/OpenLabelsList.h"

#include "model/ModelContext.h"

namespace kp {

IDesignerTemplateList* DesignerTemplateList() { return ModelContext().DesignerTemplates; }

}  // namespace kp
