/*
 * Looks up the function that draws an element's content, by element kind or by text format. Both
 * lookups prefer a registered drawer and otherwise fall back to a built-in one: the element's own
 * text or barcode drawing for kinds, a one-time log message for formats. Registration and lookup
 * share two tables under one lock, which is released before a drawer runs.
 */
#include "render/ContentDrawers.h"

#include "foundation/LogSaver.h"
#include "render/VisualLabelElement.h"

#include <array>
#include <atomic>
#include <mutex>

namespace kp {

namespace {

constexpr std::size_t kKindCount = eltUnknown + 1;
constexpr std::size_t kFormatCount = etfPlainWithTags + 1;

std::mutex drawersLock;  // guards both tables
std::array<TElementContentDrawer, kKindCount> kindDrawers;
std::array<TElementContentDrawer, kFormatCount> formatDrawers;
std::array<std::atomic<bool>, kFormatCount> formatReported{};

void DrawElementText(TVisualLabelElement& element, QPainter& painter) { element.DrawText(painter); }

void DrawElementBarcode(TVisualLabelElement& element, QPainter& painter) {
  element.DrawBarcode(painter);
}

TElementContentDrawer DefaultKindDrawer(TElementType type) {
  if (type == eltBarcode) return DrawElementBarcode;
  if (type == eltFormControl) return [](TVisualLabelElement&, QPainter&) {};
  return DrawElementText;
}

}  // namespace

TElementContentDrawer ElementContentDrawer(TElementType type) {
  const std::size_t index = type < kKindCount ? type : eltUnknown;
  {
    // The drawer is returned as a copy, so it runs without the lock and may itself look up or
    // register drawers.
    std::lock_guard lock(drawersLock);
    if (kindDrawers[index]) return kindDrawers[index];
  }
  return DefaultKindDrawer(static_cast<TElementType>(index));
}

void RegisterElementContentDrawer(TElementType type, TElementContentDrawer drawer) {
  if (type >= kKindCount) return;
  std::lock_guard lock(drawersLock);
  kindDrawers[type] = std::move(drawer);
}

TElementContentDrawer TextFormatDrawer(TElementTextFormat format) {
  const std::size_t index = format < kFormatCount ? format : etfPlain;
  {
    std::lock_guard lock(drawersLock);
    if (formatDrawers[index]) return formatDrawers[index];
  }
  return [index](TVisualLabelElement&, QPainter&) {
    // exchange returns the old flag, so even with several threads drawing at once just one of them
    // logs.
    if (!formatReported[index].exchange(true))
      AddToLog(QStringLiteral("DrawText::text format %1 is not drawable yet").arg(index), lmtWarn);
  };
}

void RegisterTextFormatDrawer(TElementTextFormat format, TElementContentDrawer drawer) {
  if (format >= kFormatCount) return;
  std::lock_guard lock(drawersLock);
  formatDrawers[format] = std::move(drawer);
}

}  // namespace kp
