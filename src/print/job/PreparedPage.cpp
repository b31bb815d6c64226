#include "print/job/PreparedPage.h"

#include "foundation/Exceptions.h"
#include "foundation/LogSaver.h"
#include "model/data/DataRec.h"
#include "render/VisualLabel.h"

#include <QPainter>

namespace kp {

void TPreparedPage::LogDrawingFailure(bool detailedLog) {
  AddToLog((detailedLog ? QStringLiteral("debug::drawPage::error=")
                        : QStringLiteral("Error drawing the page: ")) +
               CurrentExceptionMessage(),
           lmtError);
}

void TPreparedPage::Paint(QPainter& graphics) const {
  for (const TPreparedCell& cell : Cells) {
    TVisualLabel& label = *cell.Label;
    try {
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
