// The render layer's rows (ContextRows.h): a seam of its context that a test fills in (the print
// layer's row fills them all: PrintContextRows.h), and the drawing of rich and HTML texts.
#pragma once

#include "foundation/ContextRows.h"
#include "render/RenderContext.h"
#include "render/RichTextDrawing.h"

namespace kp {

template <auto Member>
using TRenderEntry = TContextEntry<&RenderContext, &InstallRenderContext, Member>;

inline constexpr TValueRow<TImportSettingsDataSourceCounter> kImportSettingsDataSourceCounterRow{
    "the import settings' data source counter",
    &PutIn<TRenderEntry<&TRenderContext::ImportSettingsDataSourceCounter>>};

// Registered in the table of element drawing for good: the table has no other drawers for the
// two formats.
inline constexpr TValueRow<> kRichTextDrawersRow{"the rich text drawers", []() -> TTakeOut {
                                                   RegisterRichTextDrawers();
                                                   return {};
                                                 }};

}  // namespace kp
