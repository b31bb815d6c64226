// The template layer's row (ContextRows.h): the services seam that the layers above implement.
#pragma once

#include "foundation/ContextRows.h"
#include "template/TemplateContext.h"
#include "template/TemplateServices.h"

namespace kp {

// Handed in; while none is, the plain services answer.
inline constexpr TCoreRow<ITemplateServices> kTemplateServicesRow{
    "the template services", nullptr,
    &InstallIn<
        TContextEntry<&TemplateContext, &InstallTemplateContext, &TTemplateContext::Services>>};

}  // namespace kp
