/*
 * Copies the drawing-related print settings from one object to another and creates new settings
 * objects through the factory in the render context.
 */
#include "render/PrintTargetSettings.h"

#include "render/RenderContext.h"

namespace kp {

void TPrintTargetSettings::Assign(const TPrintTargetSettings& source) {
  if (&source == this) return;
  BleedOffset = source.BleedOffset;
  DrawParams = source.DrawParams;
  LabelSizeX = source.LabelSizeX;
  LabelSizeY = source.LabelSizeY;
  PrintOffsetLeft = source.PrintOffsetLeft;
  PrintOffsetTop = source.PrintOffsetTop;
  SaveAsImages_DPI = source.SaveAsImages_DPI;
}

std::unique_ptr<TPrintTargetSettings> CreatePrintTargetSettings(TVisualLabel* owner) {
  if (const TPrintTargetSettingsFactory& make = RenderContext().PrintTargetSettingsFactory) {
    // A factory that returns null falls through to the plain class, so the caller gets an object
    // either way.
    if (std::unique_ptr<TPrintTargetSettings> settings = make(owner)) return settings;
  }
  return std::make_unique<TPrintTargetSettings>(owner);
}

}  // namespace kp
