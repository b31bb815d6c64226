/*
 * Draws rich text and HTML into an element by laying the text out on a page of working pixels and
 * stretching that page into the element's inner rectangle. Each drawing gets its page size from
 * the target resolution, prepares the text, then maps the painter and draws; an empty page draws
 * nothing. Rich text has its font sizes rewritten for its page, while HTML is checked for nesting
 * depth and laid out against a small image that sets the resolution. Both change the painter
 * between save and restore, and exceptions end in the log.
 */
#include "render/RichTextDrawing.h"

#include "foundation/Exceptions.h"
#include "foundation/LogSaver.h"
#include "foundation/SystemUtils.h"
#include "platform/rtf/DrawRTFTextHost.h"
#include "platform/rtf/RtfTextServices.h"
#include "render/ContentTable.h"
#include "render/GraphicsHelpers.h"
#include "render/TextDrawing.h"
#include "render/VisualLabel.h"
#include "render/VisualLabelElement.h"
#include "template/LabelElement.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QRegularExpression>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kp {

namespace {

// A side of a working page, at most: 10 metres at 300 dpi.
constexpr double kMaxWorkingPagePixels = 118110;
// The default size of HTML text, at most: the largest size rich text can set.
constexpr int kMaxHtmlFontPoints = 1638;

// Draws a page of the given size stretched into the rectangle, clipped to the page.
void MapPageInto(QPainter& painter, const QRectF& rect, const QSize& page) {
  // The shift comes before the scale so that page point (0, 0) lands on the rectangle's top left
  // corner: a 300 by 150 page in a 100 by 50 rectangle is drawn at a third. The clip is set last
  // and therefore counts in page pixels. The page must not be empty, since its sides are divisors,
  // and the caller restores the painter.
  painter.translate(rect.topLeft());
  painter.scale(rect.width() / page.width(), rect.height() / page.height());
  painter.setClipRect(QRect(QPoint(0, 0), page), Qt::IntersectClip);
}

void AddError(TVisualLabelElement& element, const QString& error,
              const QString& format = QStringLiteral("RTF")) {
  const QString message = format + QStringLiteral(": ") + error;
  if (element.ErrorsInfo.contains(message)) return;
  if (!element.ErrorsInfo.isEmpty()) element.ErrorsInfo += QStringLiteral("\r\n");
  element.ErrorsInfo += message;
}

// Whole pixels of a working page; a page larger than any label's is none.
QSize PageOfSize(double width, double height) {
  // Written so that NaN fails too; only numbers within the limit reach the conversions to int. A
  // side that becomes 0 makes the page empty as well, and the drawings then skip it.
  const auto fits = [](double pixels) { return pixels >= 0 && pixels <= kMaxWorkingPagePixels; };
  if (!fits(width) || !fits(height)) return {};
  return QSize(static_cast<int>(width), static_cast<int>(height));
}

bool IsTagNameChar(QChar c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// Elements without content, and those that the next one of their kind closes.
bool AddsNoLevel(const QString& name) {
  static const QStringList names = {
      QStringLiteral("area"),   QStringLiteral("base"),  QStringLiteral("br"),
      QStringLiteral("col"),    QStringLiteral("embed"), QStringLiteral("hr"),
      QStringLiteral("img"),    QStringLiteral("input"), QStringLiteral("link"),
      QStringLiteral("meta"),   QStringLiteral("param"), QStringLiteral("source"),
      QStringLiteral("track"),  QStringLiteral("wbr"),   QStringLiteral("p"),
      QStringLiteral("li"),     QStringLiteral("dt"),    QStringLiteral("dd"),
      QStringLiteral("tr"),     QStringLiteral("td"),    QStringLiteral("th"),
      QStringLiteral("option"), QStringLiteral("thead"), QStringLiteral("tbody"),
      QStringLiteral("tfoot")};
  return names.contains(name, Qt::CaseInsensitive);
}

}  // namespace

// One pass from tag to tag with a running depth. For a div holding a closed b and then two p, the
// depth goes 1, 2, 1, stays there for the p elements and returns to 0, so the result is 2. Closing
// tags are matched by count, not by name.
int HtmlNestingDepth(const QString& html) {
  const qsizetype n = html.size();
  int depth = 0;
  int deepest = 0;
  qsizetype i = 0;
  while ((i = html.indexOf(u'<', i)) >= 0) {
    // Tags inside a comment do not count; a comment that never ends takes up the rest of the text.
    if (html.mid(i, 4) == QLatin1String("<!--")) {
      const qsizetype end = html.indexOf(QLatin1String("-->"), i + 4);
      if (end < 0) break;
      i = end + 3;
      continue;
    }
    qsizetype j = i + 1;
    const bool closing = j < n && html[j] == u'/';
    if (closing) ++j;
    const qsizetype nameStart = j;
    // A name starts with a letter; "a < b" and "<3" are text.
    if (j < n && html[j].isLetter())
      while (j < n && IsTagNameChar(html[j])) ++j;
    // No name was found, which includes a first letter outside ASCII. The search resumes at j, at
    // least one past the bracket, so the loop moves on.
    if (j == nameStart) {
      i = j;
      continue;
    }
    const QString name = html.mid(nameStart, j - nameStart);
    // The end of the tag, past quoted attribute values.
    QChar quote;
    while (j < n && (html[j] != u'>' || !quote.isNull())) {
      if (!quote.isNull()) {
        if (html[j] == quote) quote = QChar();
      } else if (html[j] == u'"' || html[j] == u'\'') {
        quote = html[j];
      }
      ++j;
    }
    const bool selfClosing = j < n && j > 0 && html[j - 1] == u'/';
    if (!AddsNoLevel(name) && !selfClosing) {
      // Stopping at 0 keeps stray closing tags from hiding the depth of what follows.
      if (closing)
        depth = std::max(depth - 1, 0);
      else
        deepest = std::max(deepest, ++depth);
    }
    i = j;
  }
  return deepest;
}

double RichTextTargetDpi(const TVisualLabelElement& element, const QPainter& painter) {
  const TVisualLabel* label = element.VisualLabel();
  if (label && (label->IsPreview || (label->PrinterDPI == 72 && label->IsDrawImagesAsGDI)))
    return GetScreenDPI();
  return PainterDpiX(painter);
}

QSize HtmlPageSize(const QSizeF& innerSize, double targetDpi) {
  // Written so that NaN gives no page either. At 192 dpi k is 2, so an inner area of 384 by 100
  // gives a page of 192 by 50.
  if (!(targetDpi > 0)) return {};
  const double k = targetDpi / kHtmlDpi;
  return PageOfSize(std::round(innerSize.width() / k), std::round(innerSize.height() / k));
}

QSize RichTextPageSize(const QSizeF& innerSize, double targetDpi) {
  if (!(targetDpi > 0)) return {};
  const double f = kRichTextDpi / targetDpi;
  // The small allowance keeps exact products from rounding up by a rounding error.
  return PageOfSize(std::ceil(innerSize.width() * f - 1e-9),
                    std::ceil(innerSize.height() * f - 1e-9));
}

// At 96 dpi the digits 24 become 24 × 300 ÷ 96 = 75, and 20 becomes 62.5, rounded to 63. The limit
// is applied before scaling and again after it, because a screen below 300 dpi enlarges the
// number.
qint64 ScaleRichTextFontSize(QStringView digits, int screenDpi) {
  constexpr double kLargest = std::numeric_limits<int>::max();
  bool ok = false;
  double size = digits.toDouble(&ok);
  if (!ok || !(size <= kLargest)) size = kLargest;
  const double scaled = size * kRichTextDpi / std::max(1, screenDpi);
  return std::llround(std::min(scaled, kLargest));
}

QString ScaleRichTextFontSizes(const QString& rtf, int screenDpi) {
  // Each font-size word with its number; the text before it stays as it is.
  static const QRegularExpression pattern(QStringLiteral("(\\\\fs)([0-9]+)"));
  QString result;
  qsizetype last = 0;
  QRegularExpressionMatchIterator matches = pattern.globalMatch(rtf);
  while (matches.hasNext()) {
    const QRegularExpressionMatch match = matches.next();
    result += QStringView(rtf).mid(last, match.capturedStart() - last);
    result += match.capturedView(1);
    result += QString::number(ScaleRichTextFontSize(match.capturedView(2), screenDpi));
    last = match.capturedEnd();
  }
  result += QStringView(rtf).mid(last);
  return result;
}

void DrawRichText(TVisualLabelElement& element, QPainter& painter) {
  painter.save();
  try {
    const QRectF inner = element.GetInnerRect();
    const QSize page = RichTextPageSize(inner.size(), RichTextTargetDpi(element, painter));
    if (!page.isEmpty()) {
      const int screenDpi = GetScreenDPI();
      TDrawRTFTextHost host(QRect(QPoint(0, 0), page), true, true);
      // Text that sets no size of its own grows with the sizes that the text sets.
      TRtfCharFormat defaults = host.TxGetCharFormat();
      // The same factor as for the sizes in the text: 200 twips at 96 dpi become 625. The host
      // gets the result before the text is read in.
      defaults.heightTwips = static_cast<int>(std::min<qint64>(
          std::llround(defaults.heightTwips * kRichTextDpi / std::max(1, screenDpi)),
          std::numeric_limits<int>::max()));
      host.OnTxCharFormatChange(defaults);
      TRtfTextServices services(host, {static_cast<double>(screenDpi), kRichTextDpi});
      QString error =
          services.StreamIn(ScaleRichTextFontSizes(element.DisplayText().SourceText(), screenDpi));
      // The painter is mapped only for a text that was read; an error from reading or from drawing
      // ends up among the element's errors.
      if (error.isEmpty()) {
        MapPageInto(painter, inner, page);
        error = services.TxDraw(painter, host.TxGetClientRect());
      }
      if (!error.isEmpty()) AddError(element, error);
    }
  } catch (...) {
    AddToLog(QStringLiteral("DrawRichText error. ") + CurrentExceptionMessage(), lmtError);
  }
  // Reached after an exception too, so the caller gets its transform and clip back.
  painter.restore();
}

void DrawHTMLText(TVisualLabelElement& element, QPainter& painter) {
  painter.save();
  try {
    const TLabelElement& source = *element.Source();
    const QRectF inner = element.GetInnerRect();
    const QSize page = HtmlPageSize(inner.size(), RichTextTargetDpi(element, painter));
    const QString& html = element.DisplayText().SourceText();
    // Qt's reading of HTML slows down with the square of the nesting.
    if (!page.isEmpty() && HtmlNestingDepth(html) > kMaxHtmlNesting) {
      AddError(element,
               QStringLiteral("The elements nest deeper than %1 levels.").arg(kMaxHtmlNesting),
               QStringLiteral("HTML"));
    } else if (!page.isEmpty()) {
      // The image serves only for its resolution: 96 ÷ 0.0254 rounds to 3780 dots per metre, and
      // the layout turns points into pixels by it, whatever the painter's resolution is. It is
      // declared before the document because the layout keeps a pointer to it.
      QImage layoutDevice(1, 1, QImage::Format_ARGB32);
      const int dotsPerMeter = qRound(kHtmlDpi / 0.0254);
      layoutDevice.setDotsPerMeterX(dotsPerMeter);
      layoutDevice.setDotsPerMeterY(dotsPerMeter);
      QTextDocument document;
      document.documentLayout()->setPaintDevice(&layoutDevice);
      document.setUndoRedoEnabled(false);
      document.setDocumentMargin(0);
      QFont font(source.FontName());
      font.setPointSize(std::clamp(ClampedTrunc(source.FontSize()), 1, kMaxHtmlFontPoints));
      font.setHintingPreference(QFont::PreferNoHinting);
      document.setDefaultFont(font);
      // Only the width is bounded, for wrapping; lines below the page's foot are cut by the clip.
      document.setTextWidth(page.width());
      document.setHtml(html);

      MapPageInto(painter, inner, page);
      if (source.BrushType() != ebtClear && source.BrushColor1() != clNone)
        painter.fillRect(QRect(QPoint(0, 0), page), MakeColor(255, source.BrushColor1()));
      QAbstractTextDocumentLayout::PaintContext context;
      context.clip = QRectF(QPointF(0, 0), QSizeF(page));
      // Applies to text for which the HTML sets no colour.
      context.palette.setColor(QPalette::Text, MakeColor(255, source.FontColor1()));
      document.documentLayout()->draw(&painter, context);
    }
  } catch (...) {
    AddToLog(QStringLiteral("DrawHTMLText error. ") + CurrentExceptionMessage(), lmtError);
  }
  painter.restore();
}

void RegisterRichTextDrawers() {
  RegisterTextFormatDrawer(etfRTF, DrawRichText);
  RegisterTextFormatDrawer(etfHTML, DrawHTMLText);
}

}  // namespace kp
