/*
 * Turns parsed markup into lines of tokens and either measures or paints them. Layout makes a font
 * cache and a brush cache for the call, takes indent, line heights and alignment from
 * MakeTextLayout, and hands the work to one lambda, run, which breaks the lines the same way for
 * both purposes. Measuring calls run once and writes its result into rect and realTextSize.
 * Drawing calls it once to paint, after a measuring pass when the text is not aligned to the top.
 * A failure ends in the log, with the painter's state put back.
 */
#include "render/StyledTextContent.h"

#include "foundation/Exceptions.h"
#include "foundation/LogSaver.h"
#include "foundation/SystemUtils.h"
#include "render/GraphicsHelpers.h"
#include "render/TextDrawing.h"
#include "render/VisualLabelElement.h"
#include "template/LabelElement.h"

#include <QHash>

#include <cmath>
#include <map>

namespace kp {

namespace {

// Fonts of one family and size for a device, one per style (underline and strike-out are drawn
// as lines).
class TFontCache {
 public:
  TFontCache(const QString& family, double size, const QPaintDevice* device)
      : family_(family), size_(size), device_(device) {}
  const TTextFont* Get(TFontStyles style) {
    // Clears the two line styles first, so that bold and bold underlined text share one entry.
    style &= ~TFontStyles(fsUnderline | fsStrikeOut);
    const auto found = fonts_.find(style.toInt());
    if (found != fonts_.end()) return found->second.get();
    // The entry stays even when no font comes back, so a style without a font gives null again
    // without a second request.
    auto& entry = fonts_[style.toInt()];
    entry = ThreadTextFont(family_, style, size_, device_);
    return entry.get();
  }

 private:
  QString family_;
  double size_;
  const QPaintDevice* device_;
  // Shares ownership of the fonts: the plain pointers that Get hands out hold as long as this
  // cache lives.
  std::map<int, std::shared_ptr<const TTextFont>> fonts_;
};

// Solid brushes of one opacity, one per colour.
class TBrushCache {
 public:
  explicit TBrushCache(int opacity) : alpha_(OpacityToAlpha(opacity)) {}
  // Use the reference at once: adding another colour may move the entries of the hash. The callers
  // copy the brush straight into a pen.
  const QBrush& Get(TColor color) {
    auto found = brushes_.find(color);
    if (found == brushes_.end()) found = brushes_.insert(color, QBrush(MakeColor(alpha_, color)));
    return *found;
  }
  QColor Color(TColor color) const { return MakeColor(alpha_, color); }

 private:
  int alpha_;
  QHash<TColor, QBrush> brushes_;
};

// One character of a letter-spaced run with the look of the run it came from.
struct TSpacedChar {
  QChar c;
  // Borrowed from the call's TFontCache, which must outlive the character.
  const TTextFont* font;
  TFontStyles style;
  TColor color;
  // The character's advance measured alone, without the letter spacing.
  double width;
};

// Keeps leading blanks, unlike trimmed(); a text of nothing but blanks becomes empty.
QString WithoutTrailingBlanks(const QString& text) {
  qsizetype end = text.size();
  while (end > 0 && text[end - 1].isSpace()) --end;
  return text.left(end);
}

}  // namespace

// A fontSize of 0 takes the element's calculated size, and a null text means that str is drawn as
// a single string. Only measuring changes rect. Without a base font it returns before touching the
// painter, rect or realTextSize.
void TStyledTextContent::Layout(QPainter& graphics, const TDisplayText* text, QRectF& rect,
                                QPointF& realTextSize, bool isMeasure, float fontSize,
                                const QString& str, TAlignment textAlignment,
                                TVerticalAlignment textVerticalAlignment) {
  TVisualLabelElement& e = element_;
  // Tells the handler at the end whether a save is still open, as an error may come before it.
  bool saved = false;
  try {
    const TLabelElement& s = *e.Source();
    const double size = fontSize == 0 ? e.FontSizeCalculated() : fontSize;
    TFontCache fonts(s.FontName(), size, graphics.device());
    TBrushCache brushes(s.TextOpacity());
    const TTextFont* base = fonts.Get(s.FontStyle());
    if (base == nullptr) return;
    const TTextLayout layoutValues =
        MakeTextLayout(s, base->LineSpacing(), e.GetTextRect(), e.LabelDpi().x(), text != nullptr,
                       isMeasure, textAlignment, textVerticalAlignment);
    const QBrush& textBrush = layoutValues.brush;
    const double plainHeight = layoutValues.plainHeight;
    textVerticalAlignment = layoutValues.verticalAlignment;
    // A sixth of the width of "A" is kept free on each side: with an "A" 12 wide, a rect of 100
    // leaves 96 for the lines. Measuring adds both margins back to the width.
    const double sideMargin = base->WidthWithBlanks(QStringLiteral("A")) / 6;
    realTextSize = QPointF(1, 1);
    const QRectF layout = RectFromEdges(rect.left() + sideMargin, rect.top(),
                                        rect.right() - sideMargin, rect.bottom());

    graphics.save();
    saved = true;
    if (text == nullptr) {
      DrawSingleString(graphics, layout, base->Font(), textBrush, layoutValues, str);
      graphics.restore();
      return;
    }

    const bool onArc = s.TextArcAngle() >= 1;
    const bool spaced = std::abs(s.TextCharSpacing()) > 0.01;
    const Qt::Alignment hAlign = HorizontalAlignmentFlag(layoutValues.alignment);

    // Lays the text out from the area's top; draws unless measureOnly. The size used.
    const auto run = [&](const QRectF& area, bool measureOnly) -> QSizeF {
      // Spacing is given for 96 dots per inch and scaled to the target: 2 becomes 6.25 at 300.
      const double spacing =
          s.TextCharSpacing() * (measureOnly ? GetScreenDPI() : PainterDpiX(graphics)) / 96;
      const auto partWidth = [&](const TRenderingTokenPart& part) {
        const TTextFont* font = fonts.Get(part.Style());
        if (font == nullptr) return 0.0;
        if (!spaced) return font->WidthWithBlanks(part.Text);
        // Counts a gap after each character, the last included, because another part may follow on
        // the line.
        double width = 0;
        for (const QChar c : part.Text) width += font->WidthWithBlanks(QString(c)) + spacing;
        return width;
      };
      const auto tokenWidth = [&](const TRenderingToken& token) {
        double width = 0;
        for (const TRenderingTokenPart& part : token.Parts) width += partWidth(part);
        return width;
      };
      // Draws a part's text at x on the line and returns its advance.
      const auto drawPart = [&](const TRenderingTokenPart& part, const QString& shown, double x,
                                double top) {
        const TTextFont* font = fonts.Get(part.Style());
        if (font == nullptr) return 0.0;
        // The advance is that of the whole part, even if shown lacks its trailing blanks, so
        // trimming does not move what follows.
        const double advance = font->WidthWithBlanks(part.Text);
        if (measureOnly) return advance;
        graphics.setFont(font->Font());
        graphics.setPen(QPen(brushes.Get(part.Color()), 0));
        DrawTextAt(graphics, QPointF(x, top + font->Ascent()), *font, shown);
        DrawTextDecorations(graphics,
                            QRectF(x, top, font->WidthWithBlanks(shown), font->LineSpacing()),
                            part.Style(), brushes.Color(part.Color()));
        return advance;
      };

      double y = area.top();
      // Lines on an arc and justified lines do not raise this. A text made of just those reports a
      // width of 1, which leaves the width of rect alone unless the area is narrower still.
      double widest = 1;
      const std::vector<TRenderingLine>& lines = text->StyledText().Lines();
      for (std::size_t p = 0; p < lines.size(); ++p) {
        const std::vector<TRenderingToken>& tokens = lines[p].Tokens;
        // An empty paragraph still takes up one line.
        if (tokens.empty()) y += plainHeight;
        bool firstLine = true;
        // Each pass takes tokens i up to next. As next is at least i + 1, the loop moves on even
        // when one token is wider than the area; that token then overflows on a line of its own.
        for (std::size_t i = 0; i < tokens.size();) {
          const double lineIndent = firstLine ? layoutValues.indent : 0;
          double width = tokenWidth(tokens[i]);
          std::size_t next = i + 1;
          while (next < tokens.size()) {
            const double candidate = width + tokenWidth(tokens[next]);
            // With an area of 100, an indent of 10 and tokens of 40, 30 and 30, the second makes
            // 80 and stays, the third would make 110 and starts the next line.
            if (candidate + lineIndent > area.width()) break;
            width = candidate;
            ++next;
          }
          const bool lastLine = next >= tokens.size();
          // The last line of a paragraph is not stretched, unless it is also the first: a
          // paragraph of one line is justified.
          const bool justifyLine = layoutValues.justify && (!lastLine || firstLine);
          const QRectF lineRect(area.left() + lineIndent, y, area.width() - lineIndent,
                                plainHeight);

          if (onArc) {
            if (!measureOnly) {
              // Each part keeps its own font on the arc, but the glyphs share textBrush, so the
              // colours of the parts do not show here.
              std::vector<TArcGlyph> glyphs;
              for (std::size_t t = i; t < next; ++t)
                for (const TRenderingTokenPart& part : tokens[t].Parts)
                  if (const TTextFont* font = fonts.Get(part.Style()))
                    for (const QChar c : part.Text) glyphs.push_back({QString(c), font->Font()});
              // The area is the element's maximal text rect, moved by as much as its bounds have
              // moved from the stored ones; lineRect plays no part.
              DrawGlyphsOnArc(graphics,
                              e.GetMaxTextRect().translated(e.GetBounds().topLeft() -
                                                            e.StoredBounds().topLeft()),
                              glyphs, textBrush, s.TextArcAngle(), s.TextFaceTextInward());
            }
          } else if (spaced) {
            // The characters of all the line's parts go into one list, so that spacing and
            // alignment run on across part and token borders.
            std::vector<TSpacedChar> chars;
            for (std::size_t t = i; t < next; ++t)
              for (const TRenderingTokenPart& part : tokens[t].Parts) {
                const TTextFont* font = fonts.Get(part.Style());
                if (font == nullptr) continue;
                for (const QChar c : part.Text)
                  chars.push_back(
                      {c, font, part.Style(), part.Color(), font->WidthWithBlanks(QString(c))});
              }
            double runWidth = 0;
            for (const TSpacedChar& c : chars) runWidth += c.width;
            if (!chars.empty()) {
              // Gaps lie only between characters: three of 10 with a spacing of 2 give 34, plus
              // what the last glyph reaches beyond its advance.
              runWidth += spacing * static_cast<double>(chars.size() - 1) +
                          TrailingOverhang(chars.back().font->Metrics(), QString(chars.back().c));
            }
            double x = AlignedStart(lineRect, runWidth, hAlign);
            if (measureOnly) {
              widest = std::max(widest, runWidth + lineIndent);
            } else {
              // A stretch is a row of characters of equal style and colour. Its underline is drawn
              // once, across the gaps inside it, and stops at the end of its last character,
              // before the spacing.
              std::size_t stretchStart = 0;
              double stretchX = x;
              for (std::size_t k = 0; k < chars.size(); ++k) {
                const TSpacedChar& c = chars[k];
                graphics.setFont(c.font->Font());
                graphics.setPen(QPen(brushes.Get(c.color), 0));
                DrawTextAt(graphics, QPointF(x, y + c.font->Ascent()), *c.font, QString(c.c));
                const double end = x + c.width;
                x = end + spacing;
                // The test for the last character must come first, since the others read chars[k +
                // 1].
                const bool stretchEnds = k + 1 == chars.size() || chars[k + 1].style != c.style ||
                                         chars[k + 1].color != c.color;
                if (stretchEnds) {
                  DrawTextDecorations(graphics, QRectF(stretchX, y, end - stretchX, plainHeight),
                                      chars[stretchStart].style, brushes.Color(c.color));
                  stretchStart = k + 1;
                  stretchX = x;
                }
              }
            }
          } else if (justifyLine) {
            // The blanks at the line's end are left out of the sum, so the last visible character
            // meets the right edge. Blanks inside the line stay in their tokens and the gap comes
            // on top of them.
            double sum = 0;
            std::vector<double> widths;
            for (std::size_t t = i; t < next; ++t) {
              double w = 0;
              for (std::size_t k = 0; k < tokens[t].Parts.size(); ++k) {
                const TRenderingTokenPart& part = tokens[t].Parts[k];
                const bool trim = t + 1 == next && k + 1 == tokens[t].Parts.size();
                if (const TTextFont* font = fonts.Get(part.Style()))
                  w += font->WidthWithBlanks(trim ? WithoutTrailingBlanks(part.Text) : part.Text);
              }
              widths.push_back(w);
              sum += w;
            }
            const std::size_t count = next - i;
            // A line of 200 with three tokens adding up to 170 gets two gaps of 15. A single token
            // has no gap and stands at the left.
            const double gap =
                count > 1 ? (lineRect.width() - sum) / static_cast<double>(count - 1) : 0;
            double x = lineRect.left();
            for (std::size_t t = i; t < next; ++t) {
              double partX = x;
              for (std::size_t k = 0; k < tokens[t].Parts.size(); ++k) {
                const TRenderingTokenPart& part = tokens[t].Parts[k];
                const bool trim = t + 1 == next && k + 1 == tokens[t].Parts.size();
                partX +=
                    drawPart(part, trim ? WithoutTrailingBlanks(part.Text) : part.Text, partX, y);
              }
              x += widths[t - i] + gap;
            }
          } else {
            // The last non-empty token's last part is drawn without its trailing blanks, and
            // centring and right alignment leave those blanks out.
            std::size_t lastToken = next - 1;
            while (lastToken > i && tokens[lastToken].PlainText().trimmed().isEmpty()) --lastToken;
            // Relies on each token having at least one part. If all the tokens are blank, the
            // search above stops at the line's first.
            const TRenderingTokenPart& lastPart = tokens[lastToken].Parts.back();
            double trailing = 0;
            if (const TTextFont* font = fonts.Get(lastPart.Style()))
              trailing = font->WidthWithBlanks(lastPart.Text) -
                         font->WidthWithBlanks(WithoutTrailingBlanks(lastPart.Text));
            double x = AlignedStart(lineRect, width - trailing, hAlign);
            for (std::size_t t = i; t < next; ++t)
              for (const TRenderingTokenPart& part : tokens[t].Parts) {
                // Compares addresses, not contents, so another part with the same text keeps its
                // blanks.
                const bool trim = &part == &lastPart;
                x += drawPart(part, trim ? WithoutTrailingBlanks(part.Text) : part.Text, x, y);
              }
            if (measureOnly) widest = std::max(widest, width + lineIndent);
          }
          // Line spacing applies between the lines of a paragraph: three lines with a plain height
          // of 10 and a line height of 12 take 34.
          y += lastLine ? plainHeight : layoutValues.lineHeight;
          firstLine = false;
          i = next;
        }
        if (p + 1 < lines.size()) y += layoutValues.paragraphGap;
      }
      return QSizeF(widest, y - area.top());
    };

    if (isMeasure) {
      const QSizeF used = run(layout, true);
      realTextSize = QPointF(used.width(), used.height());
      // The width may grow but does not shrink: a text of 120 with margins of 2 turns a rect of
      // 100 into 124, while a text of 50 leaves it at 100. The height is replaced either way.
      if (used.width() > 0 && used.width() > rect.width() - 2 * sideMargin)
        rect.setWidth(used.width() + 2 * sideMargin);
      if (used.height() > 0)
        rect.setHeight(used.height());
      else
        rect.setBottom(-1);
      if (used.width() <= 0) rect.setRight(-1);
    } else {
      QRectF area = layout;
      // Middle and bottom alignment need the text's height first. With 40 to spare, bottom moves
      // the text down by 40 and middle by 20; a text higher than the area starts at its top.
      if (textVerticalAlignment != taAlignTop) {
        const double free = area.height() - run(area, true).height();
        if (free > 0) area.translate(0, textVerticalAlignment == taAlignBottom ? free : free / 2);
      }
      run(area, false);
    }
    graphics.restore();
    saved = false;
  } catch (...) {
    // Keeps the caller's save and restore calls paired. The error goes no further than the log, so
    // the caller is not told of it.
    if (saved) graphics.restore();
    AddToLog(QStringLiteral("DrawTextGDIPlus_Styled error. ") + CurrentExceptionMessage(),
             lmtError);
    LogMemoryMetrics();
  }
}

}  // namespace kp
