/*
 * Draws a page's cells in order onto one painter, setting each cell's label up just before it
 * prints. Every failure ends as a log line, so a bad cell does not keep the later ones from being
 * drawn.
 */
#include "print/job/PreparedPage.h"

#include "foundation/Exceptions.h"
#include "foundation/LogSaver.h"
#include "model/data/DataRec.h"
#include "print/job/PlacedLabel.h"
#include "render/VisualLabel.h"

#include <QPainter>

namespace kp {

void TPreparedPage::LogDrawingFailure(bool detailedLog) {
  AddToLog((detailedLog ? QStringLiteral("debug::drawPage::error=")
                        : QStringLiteral("Error drawing the page: ")) +
               CurrentExceptionMessage(),
           lmtError);
}

void TPreparedPage::ReleaseLabels() {
  for (TPlacedLabel* placed : Placed) placed->Release();
  // Cells keeps its pointers to these labels, so the call belongs after the page's last Paint.
  Placed.clear();
}

void TPreparedPage::Paint(QPainter& graphics) const {
  for (const TPreparedCell& cell : Cells) {
    try {
      // A ready Label wins over Placed, and a cell with neither is skipped.
      TVisualLabel* made = cell.Label ? cell.Label : cell.Placed ? cell.Placed->get() : nullptr;
      if (made == nullptr) continue;
      TVisualLabel& label = *made;
      // Later cells of the same label leave this off and draw what its first cell prepared, so the
      // cell order matters.
      if (cell.PrepareOnPaint) {
        label.Dpi = cell.PrepareDpi;
        label.PrinterDPI = cell.PrinterDpi;
        label.IsPreparedForRender = false;
        label.SetShowDynamicData(true);
        const QString error = label.PrepareForPrint(cell.PrepareDpi, label.DynamicData());
        // A preparing error is only logged, and the label is still printed below.
        if (!error.isEmpty() && DetailedLog)
          AddToLog(QStringLiteral("debug::drawPage::error=") + error, lmtError);
      }
      // Set for every cell, since a label shared by several cells would otherwise keep the
      // previous cell's switches.
      label.DrawLabelBorder = cell.DrawLabelBorder;
      label.DrawBackgroundColor = cell.DrawBackgroundColor;
      label.DrawEmpty = cell.DrawEmpty;
      label.IsTransparentDrawEmpty = cell.IsTransparentDrawEmpty;
      label.IsDrawImagesAsGDI = cell.IsDrawImagesAsGDI;
      const QString error = label.Print(graphics, cell.Rect, cell.TemplateOffset,
                                        label.DynamicData(), IsPreview, cell.PageOffset, cell.Turn);
      // The label has logged its own failure.
      if (!error.isEmpty() && DetailedLog)
        AddToLog(QStringLiteral("debug::drawPage::error=") + error, lmtError);
    } catch (...) {
      LogDrawingFailure(DetailedLog);
    }
  }
}

}  // namespace kp
