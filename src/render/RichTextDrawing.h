// Element texts in rich text (RTF) and HTML: each is laid out at a working scale of its own
// and stretched into the element's inner rectangle.
#pragma once

#include <QSize>
#include <QSizeF>
#include <QString>

class QPainter;

namespace kp {

class TVisualLabelElement;

// Rich text is laid out at this resolution (fonts against the screen's reference).
inline constexpr double kRichTextDpi = 300;
// HTML pages are laid out in pixels of this resolution.
inline constexpr double kHtmlDpi = 96;
// An HTML text whose elements nest deeper is refused.
inline constexpr int kMaxHtmlNesting = 512;

// The resolution the working scale starts from: the screen's for a preview, and for a 72 dpi
// output that draws images through GDI; else the painter's horizontal one.
double RichTextTargetDpi(const TVisualLabelElement& element, const QPainter& painter);
// The HTML page: the inner size ÷ (target dpi ÷ 96), rounded. None for a page larger than
// any label's.
QSize HtmlPageSize(const QSizeF& innerSize, double targetDpi);
// The rich text page: the inner size × 300 ÷ target dpi, rounded up. None for a page larger
// than any label's.
QSize RichTextPageSize(const QSizeF& innerSize, double targetDpi);
// A font size of the RTF (the digits after a font-size word, half points) for the working
// scale, as the layout measures fonts against the screen: × 300 ÷ the screen resolution,
// rounded to whole half points. A number past int's range counts as int's largest.
qint64 ScaleRichTextFontSize(QStringView digits, int screenDpi);
// Every font size of the RTF scaled so.
QString ScaleRichTextFontSizes(const QString& rtf, int screenDpi);
// How deep the elements of an HTML text nest, at most: void elements and those that the next
// one of their kind closes (p, li, td and the like) are not counted.
int HtmlNestingDepth(const QString& html);

// Both draw the element's display text. A rich text that cannot be read adds its reason to
// the element's errors, which the element then shows as its error mark; nothing else of
// either drawing reaches the caller.
void DrawRichText(TVisualLabelElement& element, QPainter& painter);
void DrawHTMLText(TVisualLabelElement& element, QPainter& painter);

// Makes both the drawing of their text formats; called when the core objects are made.
void RegisterRichTextDrawers();

}  // namespace kp
