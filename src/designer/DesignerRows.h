// The label document's row (foundation/ContextRows.h): the designer's list of open labels, the
// one the model's context offers the user settings.
#pragma once

#include "designer/DesignerTemplateList.h"
#include "foundation/ContextRows.h"
#include "model/ModelContextRows.h"

namespace kp {

inline constexpr TCoreRow<TDesignerTemplateList> kDesignerTemplatesRow{
    "the open labels", &MakeNew<TDesignerTemplateList>,
    &InstallIn<TModelEntry<&TModelContext::DesignerTemplates>>};

}  // namespace kp
