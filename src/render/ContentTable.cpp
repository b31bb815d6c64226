/*
 * Maps element kinds to shared content objects and finds the drawer for a kind or a text format.
 * The content rows are built on first use and then only read, while drawers registered at run time
 * sit in two tables under one lock. A lookup takes the registered drawer first; otherwise a kind
 * draws through its content's Draw, and a format through a text content made for that one drawing,
 * or it just logs. Registering an empty drawer brings these defaults back.
 */
#include "render/ContentTable.h"

#include "foundation/LogSaver.h"
#include "render/BarcodeContent.h"
#include "render/CounterContent.h"
#include "render/FormControlContent.h"
#include "render/ShapeContent.h"
#include "render/StyledTextContent.h"
#include "render/TextContent.h"
#include "render/VisualLabelElement.h"

#include <array>
#include <atomic>
#include <mutex>

namespace kp {

namespace {

constexpr std::size_t kKindCount = eltUnknown + 1;
constexpr std::size_t kFormatCount = etfPlainWithTags + 1;

std::mutex drawersLock;  // guards both tables of registered drawings
std::array<TElementContentDrawer, kKindCount> kindDrawers;
std::array<TElementContentDrawer, kFormatCount> formatDrawers;
std::array<std::atomic<bool>, kFormatCount> formatReported{};

// ElementContentOf finds a row by its position and does not compare the Id, so the calls to add
// must follow the ordinals of the enum, with eltUnknown's row at its own ordinal to serve as the
// fallback.
std::vector<TElementContentRow> MakeRows() {
  std::vector<TElementContentRow> rows;
  const auto add = [&rows](TElementType id, std::unique_ptr<const TElementContent> content) {
    rows.push_back({id, std::move(content)});
  };
  add(eltPolygon, std::make_unique<TShapeContent>(kPointsOutline));
  add(eltRoundRectangle, std::make_unique<TShapeContent>(kRoundRectangleOutline));
  add(eltEllipse, std::make_unique<TShapeContent>(kEllipseOutline));
  add(eltLine, std::make_unique<TShapeContent>(kLineOutline));
  add(eltPie, std::make_unique<TShapeContent>(kPieOutline));
  add(eltArc, std::make_unique<TShapeContent>(kArcOutline));
  add(eltBarcode, std::make_unique<TBarcodeContent>());
  add(eltFormControl, std::make_unique<TFormControlContent>());
  add(eltCounter, std::make_unique<TCounterContent>());
  add(eltUnknown, std::make_unique<TShapeContent>(kNoOutline));
  return rows;
}

TElementContentDrawer DefaultFormatDrawer(std::size_t index) {
  if (index == etfPlain)
    return [](TVisualLabelElement& element, QPainter& painter) {
      TTextContent(element).Draw(painter);
    };
  if (index == etfPlainWithTags)
    return [](TVisualLabelElement& element, QPainter& painter) {
      TStyledTextContent(element).Draw(painter);
    };
  return [index](TVisualLabelElement&, QPainter&) {
    if (!formatReported[index].exchange(true))
      AddToLog(QStringLiteral("DrawText::text format %1 is not drawable yet").arg(index), lmtWarn);
  };
}

}  // namespace

const std::vector<TElementContentRow>& ElementContentRows() {
  // The static is initialised once even when threads race to the first call, and the rows live
  // until the program ends.
  static const std::vector<TElementContentRow> rows = MakeRows();
  return rows;
}

const TElementContent& ElementContentOf(TElementType type) {
  const std::vector<TElementContentRow>& rows = ElementContentRows();
  return *rows[type < rows.size() ? type : eltUnknown].Content;
}

TElementContentDrawer ElementContentDrawer(TElementType type) {
  const std::size_t index = type < kKindCount ? type : eltUnknown;
  {
    std::lock_guard lock(drawersLock);
    if (kindDrawers[index]) return kindDrawers[index];
  }
  const TElementContent& content = ElementContentOf(static_cast<TElementType>(index));
  // Capturing by reference holds because the rows are not changed or moved once they are built.
  return [&content](TVisualLabelElement& element, QPainter& painter) {
    content.Draw(element, painter);
  };
}

void RegisterElementContentDrawer(TElementType type, TElementContentDrawer drawer) {
  if (type >= kKindCount) return;
  std::lock_guard lock(drawersLock);
  kindDrawers[type] = std::move(drawer);
}

TElementContentDrawer TextFormatDrawer(TElementTextFormat format) {
  // A format past the table is treated as etfPlain, so it draws as plain text or with the drawer
  // registered for plain.
  const std::size_t index = format < kFormatCount ? format : etfPlain;
  {
    std::lock_guard lock(drawersLock);
    if (formatDrawers[index]) return formatDrawers[index];
  }
  return DefaultFormatDrawer(index);
}

void RegisterTextFormatDrawer(TElementTextFormat format, TElementContentDrawer drawer) {
  if (format >= kFormatCount) return;
  std::lock_guard lock(drawersLock);
  formatDrawers[format] = std::move(drawer);
}

}  // namespace kp
