/*
 * Breaks plain text into lines, draws them, and finds the font size and extent of an element's
 * text. Layout serves both drawing and measuring. Measure fills the display text, tries sizes
 * through Layout on a surface of screen resolution, and stores the results on the element in label
 * units; for tagged text it uses the styled Layout instead. Draw then reads that display text and
 * calculated font size, so Measure has to come first.
 */
#include "render/TextContent.h"

#include "foundation/ContentType.h"
#include "foundation/Exceptions.h"
#include "foundation/LogSaver.h"
#include "foundation/SystemUtils.h"
#include "model/settings/AppSettings.h"
#include "render/GraphicsHelpers.h"
#include "render/StyledTextContent.h"
#include "render/TextDrawing.h"
#include "render/VisualLabel.h"
#include "render/VisualLabelElement.h"
#include "template/LabelElement.h"

#include <cmath>

namespace kp {

namespace {

// Ends a size search that does not settle: at the hundredth round it logs and keeps the size
// reached, after 99 measurements.
constexpr int kMaxAutosizeRounds = 100;

QString Fixed1(double value) { return QString::number(value, 'f', 1); }

// The letter-spaced width of a line: each character alone, the spacing between them, and what
// the last glyph reaches beyond its advance.
double SpacedWidth(const TTextFont& font, const QString& line, double spacing) {
  // An empty line would otherwise count minus one gap.
  if (line.isEmpty()) return 0;
  double width = 0;
  for (const QChar c : line) width += font.WidthWithBlanks(QString(c));
  // Four characters of 8 with a spacing of 1.5 give 32 + 4.5 = 36.5, plus the overhang.
  return width + spacing * static_cast<double>(line.size() - 1) +
         TrailingOverhang(font.Metrics(), line);
}

}  // namespace

// Writes the resolution, template location, element and rect as one log entry. An element without
// a template gets an empty location; quotedLocation picks between two spellings of that field.
void TTextContent::LogDebug(const TVisualLabelElement& element, const QString& prefix,
                            const QRectF& rect, bool quotedLocation) {
  const TLabelTemplate* label = element.LabelTemplate();
  const QString location = label ? label->Location() : QString();
  AddToLog(prefix + Fixed1(element.LabelDpi().x()) +
           (quotedLocation ? QString(QStringLiteral("::LabelLocation=\"") + location + u'"')
                           : QString(QStringLiteral("::TemplateLocation=") + location)) +
           QStringLiteral("::ElementID=") + QString::number(element.Source()->ID()) +
           QStringLiteral("::Rect::left=") + Fixed1(rect.left()) + QStringLiteral("::right=") +
           Fixed1(rect.right()) + QStringLiteral("::top=") + Fixed1(rect.top()) +
           QStringLiteral("::bottom=") + Fixed1(rect.bottom()));
  LogMemoryMetrics();
}

// Passes 0 as the font size, which makes Layout take the element's calculated one. The rect is a
// copy and the reported size is dropped.
void TTextContent::Draw(QPainter& graphics) {
  const TLabelElement& s = *element_.Source();
  QRectF rect = element_.GetTextRect();
  QPointF realTextSize;
  Layout(graphics, &element_.DisplayText(), rect, realTextSize, false, 0, QString(),
         s.TextAlignment(), s.TextVerticalAlignment());
}

// Takes as many words as fit for each line, then places the line by one of four ways: on an arc,
// letter-spaced, justified or plainly aligned. The words carry their own blanks, as they are
// joined without a separator. Without a font it returns with rect and realTextSize untouched.
void TTextContent::Layout(QPainter& graphics, const TDisplayText* text, QRectF& rect,
                          QPointF& realTextSize, bool isMeasure, float fontSize, const QString& str,
                          TAlignment textAlignment, TVerticalAlignment textVerticalAlignment) {
  TVisualLabelElement& e = element_;
  bool saved = false;
  try {
    const TLabelElement& s = *e.Source();
    const double size = fontSize == 0 ? e.FontSizeCalculated() : fontSize;
    const std::shared_ptr<const TTextFont> textFont =
        ThreadTextFont(s.FontName(), s.FontStyle(), size, graphics.device());
    if (!textFont) return;
    const QFont* font = &textFont->Font();
    const TTextLayout layout =
        MakeTextLayout(s, textFont->LineSpacing(), e.GetTextRect(), e.LabelDpi().x(),
                       text != nullptr, isMeasure, textAlignment, textVerticalAlignment);
    const QBrush& brush = layout.brush;
    const double plainHeight = layout.plainHeight;
    // What a caller gets back when drawing; measuring replaces it at the end.
    realTextSize = QPointF(1, 1);
    const bool debug = IsDebugLogLevel();
    if (debug)
      LogDebug(e,
               isMeasure ? QStringLiteral("debug::drawtextgdiplus::IsMeasure::01::DPI=")
                         : QStringLiteral("debug::drawtextgdiplus::DPI="),
               rect, !isMeasure);

    const bool onArc = s.TextArcAngle() >= 1;
    const bool spaced = std::abs(s.TextCharSpacing()) > 0.01;
    // Measuring plain lines draws nothing: the painter's state is left as it is.
    const bool paints = !isMeasure || text == nullptr || onArc || spaced || layout.justify;
    if (paints) {
      graphics.save();
      saved = true;
    }
    if (text == nullptr) {
      DrawSingleString(graphics, rect, *font, brush, layout, str);
      graphics.restore();
      return;
    }
    if (paints) {
      graphics.setFont(*font);
      graphics.setPen(QPen(brush, 0));
    }

    // Scales the spacing from 96 dots per inch: 3 becomes 6 at 192. Measuring takes the screen's
    // resolution, which is also that of the surface Measure leases.
    const double spacing =
        s.TextCharSpacing() * (isMeasure ? GetScreenDPI() : PainterDpiX(graphics)) / 96;
    const QColor decorationColor = MakeColor(OpacityToAlpha(s.TextOpacity()), s.FontColor1());
    const auto lineWidth = [&](const QString& line) {
      return spaced ? SpacedWidth(*textFont, line, spacing) : textFont->Width(line);
    };

    double y = rect.top();
    double widest = 1;
    const int paragraphs = text->Count();
    for (int p = 0; p < paragraphs; ++p) {
      const QStringList& words = text->Items(p);
      if (words.isEmpty()) y += plainHeight;
      bool firstLine = true;
      // At least one word is taken per pass, so a word wider than rect gets its own line and runs
      // over the edge instead of stopping the loop.
      for (qsizetype i = 0; i < words.size();) {
        const double lineIndent = firstLine ? layout.indent : 0;
        QString joined = words[i];
        qsizetype next = i + 1;
        while (next < words.size()) {
          const QString candidate = joined + words[next];
          // The joined text is measured as a whole, and the indent counts on the first line only:
          // in a rect of 200 with an indent of 20, that line holds up to 180.
          if (lineWidth(candidate) + lineIndent > rect.width()) break;
          joined = candidate;
          ++next;
        }
        const bool lastLine = next >= words.size();
        // A paragraph's last line keeps its natural width, except when the paragraph has just this
        // one line.
        const bool justifyLine = layout.justify && (!lastLine || firstLine);
        // Blanks at both ends count while breaking but are dropped before the line is placed.
        const QString line = joined.trimmed();
        const QRectF lineRect(rect.left() + lineIndent, y, rect.width() - lineIndent, plainHeight);
        const Qt::Alignment hAlign = HorizontalAlignmentFlag(layout.alignment);

        if (onArc) {
          std::vector<TArcGlyph> glyphs;
          for (const QChar c : line) glyphs.push_back({QString(c), *font});
          // Runs while measuring too, and adds nothing to the widest line; the painter's state was
          // saved for this.
          DrawGlyphsOnArc(
              graphics,
              e.GetMaxTextRect().translated(e.GetBounds().topLeft() - e.StoredBounds().topLeft()),
              glyphs, brush, s.TextArcAngle(), s.TextFaceTextInward());
        } else {
          QRectF box = lineRect;
          double width = 0;
          if (spaced) {
            width = SpacedWidth(*textFont, line, spacing);
            double x = AlignedStart(lineRect, width, hAlign);
            // The decorations get the whole run as their box, so an underline also covers the gaps
            // between letters.
            box = QRectF(x, lineRect.top(), width, plainHeight);
            if (!isMeasure)
              for (const QChar c : line) {
                DrawTextAt(graphics, QPointF(x, lineRect.top() + textFont->Ascent()), *textFont,
                           QString(c));
                x += textFont->WidthWithBlanks(QString(c)) + spacing;
              }
          } else if (justifyLine) {
            // Splits at blanks again, because the words were joined above. Runs of blanks give no
            // empty parts, and the gap replaces them altogether.
            const QStringList parts = line.split(u' ', Qt::SkipEmptyParts);
            double sum = 0;
            for (const QString& part : parts) sum += textFont->Width(part);
            // Four words adding up to 240 on a line of 300 get three gaps of 20; a lone word
            // stands at the left.
            const double gap =
                parts.size() > 1 ? (lineRect.width() - sum) / static_cast<double>(parts.size() - 1)
                                 : 0;
            double x = lineRect.left();
            for (const QString& part : parts) {
              DrawTextAt(graphics, QPointF(x, lineRect.top() + textFont->Ascent()), *textFont,
                         part);
              x += textFont->Width(part) + gap;
            }
            // Counts as a full line: with the indent added back it measures exactly the width of
            // rect, so justified lines do not widen it.
            width = lineRect.width();
          } else if (isMeasure) {
            width = textFont->Width(line);
          } else {
            // The returned box, not the full line, is what the decorations below are drawn for.
            box = DrawTextLine(graphics, lineRect, hAlign, *textFont, line);
          }
          if (isMeasure) widest = std::max(widest, width + lineIndent);
          if (!isMeasure)
            DrawTextDecorations(graphics, justifyLine ? lineRect : box, s.FontStyle(),
                                decorationColor);
        }
        // Two lines of one paragraph with a plain height of 14 and a line height of 18 take 32:
        // the last adds only its plain height.
        y += lastLine ? plainHeight : layout.lineHeight;
        firstLine = false;
        i = next;
      }
      if (p < paragraphs - 1) y += layout.paragraphGap;
    }
    if (saved) graphics.restore();
    // Cleared because measuring can still log below; an error there must not restore a second
    // time.
    saved = false;

    if (isMeasure) {
      realTextSize = QPointF(widest, y - rect.top());
      // Widens rect for a longer text but leaves it alone for a shorter one. Measure depends on
      // this when it compares sizes. The height, in contrast, becomes the text's own.
      if (realTextSize.x() > 0 && realTextSize.x() > rect.width()) rect.setWidth(realTextSize.x());
      if (realTextSize.y() > 0)
        rect.setHeight(realTextSize.y());
      else
        rect.setBottom(-1);
      if (realTextSize.x() <= 0) rect.setRight(-1);
      if (debug)
        LogDebug(e, QStringLiteral("debug::drawtextgdiplus::IsMeasure::02::DPI="), rect, false);
    }
  } catch (...) {
    if (saved) graphics.restore();
    AddToLog(QStringLiteral("DrawTextGDIPlus error. ") + CurrentExceptionMessage(), lmtError);
    LogMemoryMetrics();
  }
}

// The sizes are worked out once and kept until the element's calculated flag is cleared. With
// useTextToShow the text comes from the display text itself, otherwise from OutputText.
void TTextContent::Measure(bool useTextToShow) {
  TVisualLabelElement& e = element_;
  TDisplayText& displayText = e.DisplayText();
  const TLabelElement& s = *e.Source();
  const QString text =
      StripContentTypeMarker(useTextToShow ? displayText.SourceText() : e.OutputText);
  // Comes before the early return, so the words follow the current text even when the stored sizes
  // are reused.
  displayText.SetSourceTextAndWrapCharacters(text, e.GetWrapCharacters(), s.Kind().WrapsText);
  if (e.IsText_WidthAndHeight_Calculated()) return;
  if (text.isEmpty()) {
    e.SetText_Calculated_Width(0);
    e.SetText_Calculated_Height(0);
    e.SetText_Calculated_Real_Width(0);
    e.SetIsText_WidthAndHeight_Calculated(true);
    return;
  }

  const TVisualLabel* label = e.VisualLabel();
  const double accuracy = label ? label->FontAutosizeAccuracy : 0.01;
  const double accuracy2 = label ? label->FontAutosizeAccuracy2 : 0.01;
  const bool styled = s.TextFormat() == etfPlainWithTags;
  // The starting value, which stays in force without autosizing or when the area has no width or
  // height.
  e.SetFontSizeCalculated(s.FontSize());

  const int screenDpi = GetScreenDPI();
  const TDpi dpi = e.LabelDpi();
  // Factors from label to surface units: at 96 on the screen and 192 on the label, a width of 400
  // is measured as 200 and the results are divided by 0.5 again.
  const double sx = screenDpi / dpi.x();
  const double sy = screenDpi / dpi.y();
  const QRectF max = e.GetMaxTextRect();
  const QRectF r =
      RectFromEdges(max.left() * sx, max.top() * sy, max.right() * sx, max.bottom() * sy);
  TMeasureSurfaceLease surface(screenDpi);
  // The rect goes in as the available area and comes back as the area the text needs. The surface
  // is captured by reference and must stay leased for the last call below.
  const auto measure = [&](double size, QRectF& rect, QPointF& real) {
    if (styled)
      TStyledTextContent(e).Layout(surface.Painter(), &displayText, rect, real, true,
                                   static_cast<float>(size), QString(), s.TextAlignment(),
                                   s.TextVerticalAlignment());
    else
      Layout(surface.Painter(), &displayText, rect, real, true, static_cast<float>(size), QString(),
             s.TextAlignment(), s.TextVerticalAlignment());
  };

  if (s.FontAutoSize()) {
    double lo = s.FontAutoSize_MinSize();
    // Type 0 searches up to the set font size and type 1 up to the maximum. Other types give 0,
    // which the next step raises to the minimum, leaving that as the single candidate.
    double hi = s.FontAutoSizeType() == 0   ? s.FontSize()
                : s.FontAutoSizeType() == 1 ? s.FontAutoSize_MaxSize()
                                            : 0;
    if (lo > hi) hi = lo;
    const std::shared_ptr<const TTextFont> font =
        ThreadTextFont(s.FontName(), s.FontStyle(), hi, surface.Painter().device());
    if (!font) {
      e.SetFontSizeCalculated(0);
    } else if (r.width() > 0 && r.height() > 0) {
      try {
        // A first upper bound from a few letters "A", as many as the shortest of the first
        // three lines holds.
        int letters = 3;
        for (int i = 0; i < std::min(3, displayText.Count()); ++i) {
          const int length =
              static_cast<int>(displayText.Items(i).join(QStringLiteral("\r\n")).trimmed().size());
          // Empty paragraphs are passed over, so the sample has one to three letters.
          if (length > 0) letters = std::min(letters, length);
        }
        const QString sample(letters, u'A');
        double width = font->WidthWithBlanks(sample);
        if (std::abs(s.TextCharSpacing()) > 0.01)
          width += s.TextCharSpacing() * dpi.x() / screenDpi * (letters - 1);
        const double height = font->LineSpacing();
        // Scales by the tighter direction: from 40, a sample twice as wide as the area brings the
        // bound to 20 if its height fits. The bound does not drop below the minimum.
        if (width > r.width() || height > r.height())
          hi = std::max(lo, hi * std::min(r.width() / width, r.height() / height));
      } catch (...) {
        // The search starts from the largest size.
        AddToLog(QStringLiteral("Font auto size error. ") + CurrentExceptionMessage(), lmtError);
      }
      double size = hi;
      int rounds = 0;
      for (;;) {
        if (++rounds >= kMaxAutosizeRounds) {
          AddToLog(QStringLiteral("Too many FontAutosizeRoundsCount=%1").arg(kMaxAutosizeRounds),
                   lmtError);
          break;
        }
        // Each round starts from a fresh copy, because measuring overwrites the rect.
        QRectF measured = r;
        QPointF real;
        measure(size, measured, real);
        const bool fits = measured.width() <= r.width() && measured.height() <= r.height();
        // The unused share of the area, negative on overflow. Layout does not narrow the rect, so
        // the width gives 0 for a text that fits, and the height decides how close the size is.
        const double dw = 1 - measured.width() / r.width();
        const double dh = 1 - measured.height() / r.height();
        if ((dw >= 0 && dh >= 0 && dw <= accuracy && dh <= accuracy) ||
            std::abs(1 - hi / lo) <= accuracy2) {
          // Without a fit, only bounds that have met can end the search; lo is then the last size
          // that fitted, or the minimum if none did.
          if (!fits) size = lo;
          break;
        }
        // Halves the interval: from 8 to 20, a failure at 20 leads to 14, and a fit at 14 leads to
        // 17. If the upper bound fits at once, lo meets it and the next round ends.
        if (!fits) {
          hi = size;
          size = lo + (size - lo) / 2;
        } else {
          lo = size;
          size = size + (hi - size) / 2;
        }
      }
      // A found size is stored one percent smaller, so 17 becomes 16.83; a size equal to the set
      // one is kept exactly.
      e.SetFontSizeCalculated(size != s.FontSize() ? static_cast<float>(size * 0.99)
                                                   : s.FontSize());
    }
  }

  QRectF measured = r;
  QPointF real;
  // Measures once more at the size just stored, since the last trial may have used another one.
  measure(e.FontSizeCalculated(), measured, real);
  e.SetText_Calculated_Width(static_cast<float>(measured.width() / sx));
  e.SetText_Calculated_Height(static_cast<float>(measured.height() / sy));
  // The width of the widest line itself, whereas the calculated width above is at least that of
  // the area.
  e.SetText_Calculated_Real_Width(static_cast<float>(real.x() / sx));
  e.SetIsText_WidthAndHeight_Calculated(true);
}

}  // namespace kp
