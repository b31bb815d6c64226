/*
 * Turns the runs of a text into HTML, with plain tags or with styled spans. Both forms walk the
 * runs in order and cut each piece out of the one shared text, so characters that no run covers
 * are missing from the output. A run without a font stays bare in the simple form and takes the
 * cell's font in the full form.
 */
#include "platform/spreadsheet/RichText.h"

#include <QStringList>

namespace kp {

namespace {

QString HtmlEscape(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    switch (c.unicode()) {
      case '&':
        out += QLatin1String("&amp;");
        break;
      case '<':
        out += QLatin1String("&lt;");
        break;
      case '>':
        out += QLatin1String("&gt;");
        break;
      case '"':
        out += QLatin1String("&quot;");
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Masks off the bits above the 24 colour bits and pads to six digits: 255 becomes #0000FF, where
// the bare number would give only FF.
QString ColorToHtml(quint32 rgb) {
  return '#' + QString::number(rgb & 0xFFFFFF, 16).rightJustified(6, '0').toUpper();
}

}  // namespace

TRichText::TRichText(QString text, std::vector<TRichTextRun> runs)
    : text_(std::move(text)), runs_(std::move(runs)) {}

bool TRichText::HasFormattingRuns() const {
  return std::any_of(runs_.begin(), runs_.end(),
                     [](const TRichTextRun& run) { return run.font.has_value(); });
}

QString TRichText::ToHtmlSimple() const {
  QString out;
  for (const TRichTextRun& run : runs_) {
    const QString part = text_.mid(run.start, run.length);
    QString escaped = part;
    // The ampersand goes first, or it would escape again the ampersands that the other two
    // replacements bring in.
    escaped.replace('&', QLatin1String("&amp;"))
        .replace('<', QLatin1String("&lt;"))
        .replace('>', QLatin1String("&gt;"));
    if (!run.font) {
      out += escaped;
      continue;
    }
    const TCellFont& f = *run.font;
    QString open;
    QString close;
    // Opening tags are appended and closing tags prepended, so they nest: bold and italic open as
    // b, i and close as i, b. The font tag is assigned before the first call and so stays
    // outermost.
    auto wrap = [&](bool on, const char* tag) {
      if (!on) return;
      open += QLatin1String("<") + QLatin1String(tag) + '>';
      close.prepend(QLatin1String("</") + QLatin1String(tag) + '>');
    };
    if (f.color) {
      open += QLatin1String("<font color=\"") + ColorToHtml(*f.color) + QLatin1String("\">");
      close = QStringLiteral("</font>");
    }
    wrap(f.bold, "b");
    wrap(f.italic, "i");
    wrap(f.underline, "u");
    wrap(f.strikeOut, "s");
    out += open + escaped + close;
  }
  return out;
}

QString TRichText::ToHtmlFull(const TCellFont& cellFont) const {
  QString out;
  for (const TRichTextRun& run : runs_) {
    const TCellFont& f = run.font ? *run.font : cellFont;
    QStringList style;
    if (!f.name.isEmpty()) style << QStringLiteral("font-family:'%1'").arg(HtmlEscape(f.name));
    if (f.sizePt > 0) style << QStringLiteral("font-size:%1pt").arg(f.sizePt);
    if (f.color) style << QStringLiteral("color:") + ColorToHtml(*f.color);
    if (f.bold) style << QStringLiteral("font-weight:bold");
    if (f.italic) style << QStringLiteral("font-style:italic");
    // Both lines share one declaration, since a second text-decoration in the same style would
    // override the first.
    if (f.underline || f.strikeOut) {
      QStringList lines;
      if (f.underline) lines << QStringLiteral("underline");
      if (f.strikeOut) lines << QStringLiteral("line-through");
      style << QStringLiteral("text-decoration:") + lines.join(' ');
    }
    if (f.position == TVerticalPosition::vpSuperscript)
      style << QStringLiteral("vertical-align:super");
    if (f.position == TVerticalPosition::vpSubscript) style << QStringLiteral("vertical-align:sub");
    QString part = HtmlEscape(text_.mid(run.start, run.length));
    // The CR LF pair goes before the single characters, so that it gives one break and not two.
    // The breaks come after the escaping, which would turn their tags into text.
    part.replace(QLatin1String("\r\n"), QLatin1String("<br>"))
        .replace('\n', QLatin1String("<br>"))
        .replace('\r', QLatin1String("<br>"));
    if (style.isEmpty()) {
      out += part;
    } else {
      out += QLatin1String("<span style=\"") + style.join(QLatin1String("; ")) +
             QLatin1String(";\">") + part + QLatin1String("</span>");
    }
  }
  return out;
}

}  // namespace kp
