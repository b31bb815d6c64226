// Drawing one page of placed labels on any surface: the page's cells in order, each label in
// its rectangle with the template's print offset (turned by half a turn when the settings ask
// for it), the pages of an external PDF in place of labels, and a preview's guides. The labels
// are prepared first, all on the job's thread; the painting of a prepared page may run on
// another.
#pragma once

#include "render/RenderTypes.h"

#include <memory>

class QPainter;

namespace kp {

class TPreparedPage;
class TPrintObject;

class TPageDrawer {
 public:
  explicit TPageDrawer(TPrintObject& job) : job_(job) {}

  // One page in device pixels of the page's metrics times scale, moved by the offsets; a preview
  // also draws the empty cells of a fixed layout and the guides of the margins and the
  // printable area. Raises the count per cell drawn when not a preview; a printed page's labels
  // give their copies up.
  void DrawPage(QPainter& graphics, bool isPreview, int page, int& printedLabelsCount, float scale,
                float offsetX, float offsetY, bool isDrawImagesAsGDI, bool showNonPrintedArea,
                bool showMargins);
  // DrawPage's work for an output less the painting: the page's labels prepared for a surface
  // of that resolution, and their cells. Raises the count as DrawPage does. None for a page that
  // only DrawPage can draw (the pages of an external PDF).
  std::unique_ptr<TPreparedPage> PreparePage(int page, int& printedLabelsCount, float scale,
                                             float offsetX, float offsetY, bool isDrawImagesAsGDI,
                                             const TDpi& surfaceDpi);
  // The page's labels give their copies up (see TPlacedLabel::Release).
  void ReleasePageLabels(int page);

 private:
  // The cells of a page into `prepared`; the pages of an external PDF are drawn on the
  // painter instead, when there is one.
  void PrepareCells(QPainter* graphics, TPreparedPage& prepared, bool isPreview, int page,
                    int& printedLabelsCount, float scale, float offsetX, float offsetY,
                    bool isDrawImagesAsGDI, const TDpi& surfaceDpi);

  TPrintObject& job_;
};

}  // namespace kp
