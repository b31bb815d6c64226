/*
 * Draws the pages of a print job with a painter, or prepares them to be painted later.
 * PrepareCells does the shared work: it matches labels to cells, sees that each label is prepared
 * once and collects the cells in a TPreparedPage. DrawPage paints that result at once and adds
 * guide lines to a preview, while PreparePage returns it unpainted and may leave copying and
 * preparing labels to the painting. Pages of an external PDF are drawn directly and leave no cells
 * behind. Cells point to label copies held by the job's pages, so those may be released only after
 * painting.
 */
#include "print/job/PageDrawer.h"

#include "foundation/Exceptions.h"
#include "foundation/Geometry.h"
#include "foundation/LogSaver.h"
#include "foundation/MemoryMetrics.h"
#include "foundation/UserInteraction.h"
#include "model/settings/AppSettings.h"
#include "print/job/PreparedPage.h"
#include "print/job/PrintObject.h"
#include "print/outputs/PrintOutputSupport.h"
#include "print/settings/PrintSettings.h"
#include "print/settings/PrintSettingsLayout.h"
#include "render/VisualDesign.h"
#include "render/VisualLabel.h"
#include "render/VisualLabelElement.h"
#include "render/VisualLabelElements.h"
#include "template/Design.h"
#include "template/ElementKinds.h"
#include "template/LabelElement.h"

#include <QPainter>
#include <QPen>

#include <poppler-qt6.h>

#include <algorithm>
#include <cmath>

namespace kp {

namespace {

QString LogNumber(double value) { return QString::number(value, 'g', 10); }

// The first page skips the cells before the layout's start position, counted in the order of
// printing; a start past the last cell leaves the last one.
int SkippedCells(const TPrintSettings& ps, int pageIndex) {
  if (pageIndex != 0) return 0;
  // The device page's counts, as page filling placed the skipped cells.
  const TPoint count = ps.DrawParams.LabelCount;
  // At least one cell each way, so that the limit below leaves no less than zero.
  const int across = std::max(count.X, 1);
  const int down = std::max(count.Y, 1);
  const TPoint start = ps.Layout_StartPrintingWith;
  // The start position counts from 1. With 3 cells across and 4 down, a start at X 2, Y 3 skips (3
  // - 1) * 3 + 2 - 1 = 7 cells when printing by rows, but (2 - 1) * 4 + 3 - 1 = 6 when printing by
  // columns.
  int skip = ps.PrintDirection == pdLeftToRightAndTopToBottom ? (start.Y - 1) * across + start.X - 1
                                                              : (start.X - 1) * down + start.Y - 1;
  if (skip >= across * down) skip = across * down - 1;
  // A start position of 0 can make the count negative, which then means that nothing is skipped.
  return std::max(skip, 0);
}

// Renders one page of the PDF to an image and draws it at the given place and size, both in
// pixels. Failures are thrown, and PrepareCells catches them for each cell.
void DrawExternalPdfPage(QPainter& graphics, Poppler::Document& pdf, int pageIndex,
                         const QPointF& at, const TPointF& size) {
  std::unique_ptr<Poppler::Page> page = pdf.page(pageIndex);
  if (!page) throw TException(QStringLiteral("The PDF has no page %1.").arg(pageIndex + 1));
  const QRect target(static_cast<int>(std::lround(at.x())), static_cast<int>(std::lround(at.y())),
                     static_cast<int>(std::lround(size.X)), static_cast<int>(std::lround(size.Y)));
  const QSizeF points = page->pageSizeF();
  // A size that rounds to nothing draws nothing, and the divisions below need a page size above
  // zero.
  if (target.isEmpty() || points.isEmpty()) return;
  pdf.setRenderHint(Poppler::Document::Antialiasing, true);
  pdf.setRenderHint(Poppler::Document::TextAntialiasing, true);
  // PDF sizes are in points of 1/72 inch, so 72 * pixels / points is the resolution that fills the
  // target: 595 points on 1190 pixels need 144. Each direction has its own value, as the target
  // need not keep the ratio of the page.
  const QImage image = page->renderToImage(72.0 * target.width() / points.width(),
                                           72.0 * target.height() / points.height());
  if (image.isNull())
    throw TException(QStringLiteral("The PDF page %1 could not be drawn.").arg(pageIndex + 1));
  graphics.drawImage(target, image);
}

// Draws the lines a preview shows for the non-printable area and the margins. Positions are page
// pixels multiplied by scale, while the pen widths are used as given. A side of zero width gets no
// line, and the painter's pen and brush are put back at the end.
void DrawGuides(QPainter& graphics, const TDrawParams& p, float scale, bool showNonPrintedArea,
                bool showMargins) {
  graphics.save();
  graphics.setBrush(Qt::NoBrush);
  const auto vertical = [&](double x, double top, double bottom) {
    graphics.drawLine(QPointF(x * scale, top * scale), QPointF(x * scale, bottom * scale));
  };
  const auto horizontal = [&](double y, double left, double right) {
    graphics.drawLine(QPointF(left * scale, y * scale), QPointF(right * scale, y * scale));
  };
  const TRectF& n = p.NonPrintableMargins;
  if (showNonPrintedArea && (n.Left > 0 || n.Top > 0 || n.Right > 0 || n.Bottom > 0)) {
    graphics.setPen(QPen(QColor(100, 149, 237), 4, Qt::DashDotLine));
    // These lines end where they meet and so outline the printable area; the margin lines below
    // run across the whole page.
    const double left = n.Left;
    const double top = n.Top;
    const double right = p.PageWidth - n.Right;
    const double bottom = p.PageHeight - n.Bottom;
    if (n.Left > 0) vertical(left, top, bottom);
    if (n.Right > 0) vertical(right, top, bottom);
    if (n.Top > 0) horizontal(top, left, right);
    if (n.Bottom > 0) horizontal(bottom, left, right);
  }
  const TRectF& m = p.MarginsPx;
  if (showMargins && (m.Left > 0 || m.Top > 0 || m.Right > 0 || m.Bottom > 0)) {
    graphics.setPen(QPen(QColor(128, 128, 128), 2, Qt::DotLine));
    if (m.Left > 0) vertical(m.Left, 0, p.PageHeight);
    if (m.Right > 0) vertical(p.PageWidth - m.Right, 0, p.PageHeight);
    if (m.Top > 0) horizontal(m.Top, 0, p.PageWidth);
    if (m.Bottom > 0) horizontal(p.PageHeight - m.Bottom, 0, p.PageWidth);
  }
  graphics.restore();
}

// Whether preparing a label of the design for print touches nothing but the label's own copy, so
// that the copy may be made and prepared on the thread that paints it: no element runs a script,
// counts or lists record details (those reach the script engine, the job's counters and the
// record lists).
bool PreparesOnItsOwn(const TVisualDesign& design) {
  // Doubt counts as no: a design without an element list, or an element without its source, is not
  // left to the painting thread.
  if (!design.VisualElements) return false;
  for (const TVisualLabelElement* element : *design.VisualElements) {
    TLabelElement* source = element->Source();
    if (source == nullptr) return false;
    const TContentType type = source->ContentType();
    if (type == ctPascal || type == ctJavaScript || source->Kind().IsCounter ||
        source->RecordDetailsSettings().Enabled())
      return false;
  }
  return true;
}

}  // namespace

// Prepares and paints a page in one go on the calling thread. The resolution comes from the
// painter's device, so the painter must already be active on one.
void TPageDrawer::DrawPage(QPainter& graphics, bool isPreview, int pageIndex,
                           int& printedLabelsCount, float scale, float offsetX, float offsetY,
                           bool isDrawImagesAsGDI, bool showNonPrintedArea, bool showMargins) {
  const QPaintDevice& device = *graphics.device();
  TPreparedPage prepared;
  PrepareCells(&graphics, prepared, isPreview, pageIndex, printedLabelsCount, scale, offsetX,
               offsetY, isDrawImagesAsGDI, TDpi(device.logicalDpiX(), device.logicalDpiY()));
  prepared.Paint(graphics);
  // The guides go on top of the painted labels. The index is clamped just as in PrepareCells, so
  // that they belong to the page that was drawn.
  if (isPreview && !job_.PrintPages.empty()) {
    const TPrintPage& page = *job_.PrintPages[static_cast<std::size_t>(
        std::clamp(pageIndex, 0, static_cast<int>(job_.PrintPages.size()) - 1))];
    if (TVisualLabel* source = PageTemplate(page))
      DrawGuides(graphics, GetPrintSettingsForPrint(*source).DrawParams, scale, showNonPrintedArea,
                 showMargins);
  }
  // This has to follow Paint, since the cells refer to the label copies. A preview keeps its
  // copies.
  if (!isPreview) ReleasePageLabels(pageIndex);
}

// Lets go of the label copies of one page. An index outside the pages is ignored, not clamped, so
// that another page does not lose its copies. With an external PDF the copies stay.
void TPageDrawer::ReleasePageLabels(int pageIndex) {
  if (job_.ExternalPdf || pageIndex < 0 || pageIndex >= static_cast<int>(job_.PrintPages.size()))
    return;
  for (TPlacedLabel& placed : job_.PrintPages[static_cast<std::size_t>(pageIndex)]->Labels)
    placed.Release();
}

std::unique_ptr<TPreparedPage> TPageDrawer::PreparePage(int pageIndex, int& printedLabelsCount,
                                                        float scale, float offsetX, float offsetY,
                                                        bool isDrawImagesAsGDI,
                                                        const TDpi& surfaceDpi) {
  // The pages of an external PDF are drawn by one shared document.
  if (job_.ExternalPdf) return nullptr;
  // There is no painter to ask here, so the caller passes the resolution of the surface the page
  // will be painted on.
  auto prepared = std::make_unique<TPreparedPage>();
  PrepareCells(nullptr, *prepared, false, pageIndex, printedLabelsCount, scale, offsetX, offsetY,
               isDrawImagesAsGDI, surfaceDpi);
  // Placed gets pointers to the entries of the page itself, so the page and its label list must
  // stay in place for as long as the prepared page is in use.
  if (pageIndex >= 0 && pageIndex < static_cast<int>(job_.PrintPages.size()))
    for (TPlacedLabel& placed : job_.PrintPages[static_cast<std::size_t>(pageIndex)]->Labels)
      prepared->Placed.push_back(&placed);
  return prepared;
}

// Fills prepared with the cells of one page; a null painter means that the page is painted later.
// No cells result when the job has no pages, or when the page's template is missing or in printer
// language. The print settings of the page's template apply to all its cells, even where a label
// has another design.
void TPageDrawer::PrepareCells(QPainter* graphics, TPreparedPage& prepared, bool isPreview,
                               int pageIndex, int& printedLabelsCount, float scale, float offsetX,
                               float offsetY, bool isDrawImagesAsGDI, const TDpi& surfaceDpi) {
  // A cancel left over from an earlier page is dropped here; one set while this page is prepared
  // stops the loop before its next cell.
  job_.CancelDrawPage = false;
  if (job_.PrintPages.empty()) return;
  pageIndex = std::clamp(pageIndex, 0, static_cast<int>(job_.PrintPages.size()) - 1);
  TPrintPage& page = *job_.PrintPages[static_cast<std::size_t>(pageIndex)];
  TVisualLabel* source = PageTemplate(page);
  if (source == nullptr || source->TemplateType() == ttPrinterLanguage) return;
  TPrintSettings& ps = GetPrintSettingsForPrint(*source);
  const TDrawParams& p = ps.DrawParams;
  const int labelsOnPage = page.LabelCount();
  const bool detailedLog = IsDebugLogLevel();
  prepared.IsPreview = isPreview;
  prepared.DetailedLog = detailedLog;

  if (!isPreview && detailedLog) {
    AddToLog(QStringLiteral("debug::printerDPI_x=") + QString::number(p.DpiX));
    AddToLog(QStringLiteral("debug::printerDPI_y=") + QString::number(p.DpiY));
    AddToLog(QStringLiteral("debug::saveAsImages_DPI=") + QString::number(ps.SaveAsImages_DPI));
    AddToLog(QStringLiteral("debug::saveAsImages_DPI_auto=") +
             QString::number(ps.SaveAsImages_DPI_Auto ? 1 : 0));
    LogMemoryMetrics();
  }

  // A preview without automatic placement shows the whole sheet: 3 labels on a sheet of 2 by 5 ask
  // for 10 cells, while printing asks for 3.
  int cellCount = labelsOnPage;
  if (isPreview && !ps.Layout_AutoPlacement)
    cellCount = std::max(cellCount, std::max(p.LabelCount.X, 1) * std::max(p.LabelCount.Y, 1));
  const int skip = SkippedCells(ps, pageIndex);
  // With 4 skipped cells and 10 coordinates, printing those 3 labels visits 4 + 3 = 7 cells. The
  // preview would ask for 4 + 10 = 14 and is held to the 10 that have a place.
  const int cells = std::min(skip + cellCount, page.CoordinateCount());

  // Both scales carry over from cell to cell. Empty cells after the labels use the values of the
  // last label, while skipped cells before the first label still have 0 and so get no template
  // offset.
  float scaleX = 0;
  float scaleY = 0;
  TPlacedLabel* placed = nullptr;
  // The page's labels met so far, and whether the painting makes and prepares each.
  std::vector<std::pair<const TPlacedLabel*, bool>> labelsPrepared;
  // A page prepared for another thread leaves the label copies and their preparation to it
  // when nothing a label evaluates reaches past its copy.
  const bool mayDefer = graphics == nullptr && !isPreview && !job_.ExternalPdf;
  for (int i = 0; i < cells; ++i) {
    if (ProgressCancelRequested() || job_.CancelDrawPage) break;
    // Negative for skipped cells and past the last label for empty ones: with 4 skipped cells,
    // cell 5 shows label 1.
    const int labelIndex = i - skip;
    const bool hasLabel = labelIndex >= 0 && labelIndex < labelsOnPage;
    // Skipped cells show the page's first label, empty cells after the labels the one before.
    if (job_.ExternalPdf || labelIndex < 0)
      placed = &page.Labels.front();
    else if (hasLabel)
      placed = &page.Labels[static_cast<std::size_t>(labelIndex)];
    const auto met = std::find_if(labelsPrepared.begin(), labelsPrepared.end(),
                                  [placed](const auto& entry) { return entry.first == placed; });
    const bool firstUse = met == labelsPrepared.end();
    bool deferred = false;
    // A later cell of the same label follows the choice made at the first, so that the label is
    // not prepared both here and by the painting.
    if (!firstUse) {
      deferred = met->second;
    } else if (mayDefer) {
      // Judged by the copy if there is one, otherwise by the design of the template it would be
      // made from, so that asking does not itself make the copy.
      const TVisualDesign* shown =
          placed->Made() ? placed->Made()->GetDesign() : placed->SourceDesign();
      deferred = shown != nullptr && PreparesOnItsOwn(*shown);
    }
    if (firstUse) labelsPrepared.emplace_back(placed, deferred);
    // A copy not made yet is made by the painting; its template tells what it shows.
    TVisualLabel* label = deferred && placed->Made() == nullptr ? nullptr : placed->get();
    const TVisualLabel* shownLabel = label ? label : placed->Source();
    const TVisualDesign* shownDesign = label ? label->GetDesign() : placed->SourceDesign();
    const TDesign* design = shownDesign ? shownDesign->Source : nullptr;
    if (hasLabel) {
      if (design) {
        const TLabelPrintSettings& actual = design->ActualPrintSettings();
        // A design 50 mm wide on a label 100 mm wide gives 0.5, which halves the template offset
        // computed below. A label size of 0 cannot be divided by and gives 1.
        scaleX = ps.GetLabelSizeX() != 0 ? actual.Width() / ps.GetLabelSizeX() : 1;
        scaleY = ps.GetLabelSizeY() != 0 ? actual.Height() / ps.GetLabelSizeY() : 1;
      }
      // Locations that differ only in letter case count as the same label, and the stored spelling
      // stays.
      if (job_.CurrentLabelLocationOld.compare(shownLabel->Location(), Qt::CaseInsensitive) != 0 ||
          job_.CurrentLabelLocationOld.isEmpty())
        job_.CurrentLabelLocationOld = shownLabel->Location();
    }

    QRectF rect = page.GetCoordinate(i);
    // A preview shows the whole sheet, whose origin lies before the printable area.
    if (isPreview) rect.translate(p.PhysicalOffsetX, p.PhysicalOffsetY);
    // Scaling comes after the shift, because the physical offset is in unscaled page pixels like
    // the coordinates.
    rect = QRectF(rect.left() * scale, rect.top() * scale, rect.width() * scale,
                  rect.height() * scale);

    // Each cell has its own try, so one failing label does not cost the rest of the page. The
    // label is already listed in labelsPrepared, so later cells do not prepare it a second time.
    try {
      // Each label is prepared once, at the surface's resolution, for all the cells it shows in.
      if (firstUse && !job_.ExternalPdf && !deferred) {
        label->Dpi = surfaceDpi;
        label->PrinterDPI = static_cast<float>(p.DpiX);
        // An earlier drawing may have prepared this copy at another resolution, so it is marked as
        // not prepared.
        label->IsPreparedForRender = false;
        label->SetShowDynamicData(true);
        const QString error = label->PrepareForPrint(surfaceDpi, label->DynamicData());
        // An error text does not stop the cell, which is still added; the text shows up only in
        // the detailed log.
        if (!error.isEmpty() && detailedLog)
          AddToLog(QStringLiteral("debug::drawPage::error=") + error, lmtError);
      }
      // A label is prepared at the surface's resolution (an external PDF's keeps its own).
      const TDpi labelDpi = label ? label->Dpi : surfaceDpi;
      const QPointF templateOffset(MmToPixels(ps.PrintOffsetLeft, labelDpi.x()) * scaleX,
                                   MmToPixels(ps.PrintOffsetTop, labelDpi.y()) * scaleY);
      const QPointF pageOffset(offsetX * scale, offsetY * scale);
      if (!isPreview && detailedLog) {
        const float width = design ? design->ActualPrintSettings().Width() : 0;
        const float height = design ? design->ActualPrintSettings().Height() : 0;
        AddToLog(QStringLiteral("debug::templateName=") + shownLabel->GetName() +
                 QStringLiteral("::templateLocation=\"") + shownLabel->Location() + u'"');
        AddToLog(QStringLiteral("debug::templateWidth=") + LogNumber(width) +
                 QStringLiteral("::templateHeight=") + LogNumber(height));
        AddToLog(QStringLiteral("debug::labelWidth=") + LogNumber(ps.GetLabelSizeX()) +
                 QStringLiteral("::labelHeight=") + LogNumber(ps.GetLabelSizeY()));
        AddToLog(QStringLiteral("debug::rect.Left=") + LogNumber(rect.left()) +
                 QStringLiteral("::rect.Right=") + LogNumber(rect.right()) +
                 QStringLiteral("::rect.Top=") + LogNumber(rect.top()) +
                 QStringLiteral("::rect.Bottom=") + LogNumber(rect.bottom()));
        LogMemoryMetrics();
      }
      if (job_.ExternalPdf) {
        // Without a painter there is nothing to draw on, and no cell is kept for later.
        if (graphics == nullptr) continue;
        // The label is set here even though others may be null, since nothing is deferred with an
        // external PDF. Its print settings decide how the PDF page is fitted into the cell.
        const TPointF size =
            TPrintSettingsLayout(GetPrintSettingsForPrint(*label))
                .GetSizeByPreserveTemplateRatio(static_cast<float>(rect.width()),
                                                static_cast<float>(rect.height()), true);
        DrawExternalPdfPage(*graphics, *job_.ExternalPdf, pageIndex, rect.topLeft() + pageOffset,
                            size);
        continue;
      }
      TPreparedCell cell;
      cell.Label = label;
      // The cell carries the copy itself or, while that is not made yet, the placed label from
      // which the painting makes it.
      if (label == nullptr) cell.Placed = placed;
      cell.Rect = rect;
      cell.TemplateOffset = templateOffset;
      cell.PageOffset = pageOffset;
      if (ps.RotateLabel180 && design) {
        // The turn is given the full size of the design in pixels at the label's resolution, not
        // the scaled size of the cell.
        const TLabelPrintSettings& actual = design->ActualPrintSettings();
        cell.Turn = TLabelRotateData(true, 1, -180,
                                     static_cast<float>(MmToPixels(actual.Width(), labelDpi.x())),
                                     static_cast<float>(MmToPixels(actual.Height(), labelDpi.y())));
      }
      cell.DrawLabelBorder = isPreview && !p.IsOneLabelPerPage();
      cell.DrawBackgroundColor = isPreview;
      // Skipped and empty cells are added when printing too, but the next flag marks them as
      // transparent there.
      cell.DrawEmpty = !hasLabel;
      cell.IsTransparentDrawEmpty = !isPreview;
      cell.IsDrawImagesAsGDI = isDrawImagesAsGDI;
      // Only the first cell of a deferred label asks for the preparation, which then serves its
      // other cells. The two resolutions below are the ones a label prepared here gets directly.
      cell.PrepareOnPaint = deferred && firstUse;
      cell.PrepareDpi = surfaceDpi;
      cell.PrinterDpi = static_cast<float>(p.DpiX);
      prepared.Cells.push_back(cell);
      if (!isPreview) ++printedLabelsCount;
    } catch (...) {
      // A cell that fails before it is added is left out of the page and out of the count, and the
      // loop goes on with the next one.
      TPreparedPage::LogDrawingFailure(detailedLog);
    }
  }
}

}  // namespace kp
