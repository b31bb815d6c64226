#include "render/PrintTargetSettings.h"

#include <mutex>

namespace kp {

namespace {

std::mutex factoryLock;  // guards factory
TPrintTargetSettingsFactory factory;

}  // namespace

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
  TPrintTargetSettingsFactory make;
  {
    std::lock_guard lock(factoryLock);
    make = factory;
  }
  if (make) {
    if (std::unique_ptr<TPrintTargetSettings> settings = make(owner)) return settings;
  }
  return std::make_unique<TPrintTargetSettings>(owner);
}

void SetPrintTargetSettingsFactory(TPrintTargetSettingsFactory value) {
  std::lock_guard lock(factoryLock);
  factory = std::move(value);
}

}  // namespace kp
