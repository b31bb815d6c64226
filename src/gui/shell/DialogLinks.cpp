/*
 * Turns dialog texts into clickable content and decides which clicked links reach the desktop.
 * Both converters give anchors a number as href and put the real target at that position in the
 * list, so a click handler must look the number up in the list of the same call. The target then
 * goes through the scheme check before it is opened.
 */
#include "gui/shell/DialogLinks.h"

#include "foundation/LogSaver.h"

#include <QDesktopServices>
#include <QRegularExpression>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace kp {

namespace {

// Case is ignored in the address prefixes alone; "DoQEvent" must be written exactly so, and takes
// the whole word around it. Blanks, angle brackets and double quotes end a match.
const QRegularExpression& AddressPattern() {
  static const QRegularExpression pattern(QStringLiteral(
      R"re((?i:[a-z][a-z0-9+.\-]*://|mailto:|www\.)[^\s<>"]+|[^\s<>"]*DoQEvent[^\s<>"]*)re"));
  return pattern;
}

// Punctuation that ends a sentence rather than an address.
QString WithoutTrailingPunctuation(QString link) {
  while (!link.isEmpty() && QStringLiteral(".,;:!?)]}'\"").contains(link.back())) link.chop(1);
  return link;
}

}  // namespace

void FillDocumentWithLinks(QTextDocument& document, const QString& text, QStringList& links) {
  links.clear();
  document.clear();
  QString plain = text;
  // Pairs go first; otherwise the next step would turn one "\r\n" into two line breaks.
  plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  plain.replace('\r', '\n');

  QTextCursor cursor(&document);
  const QTextCharFormat normal = cursor.charFormat();
  QTextCharFormat anchor = normal;
  anchor.setAnchor(true);
  anchor.setFontUnderline(true);
  anchor.setForeground(QColor(0x00, 0x66, 0xcc));

  qsizetype done = 0;
  auto it = AddressPattern().globalMatch(plain);
  while (it.hasNext()) {
    const QRegularExpressionMatch match = it.next();
    const QString link = WithoutTrailingPunctuation(match.captured());
    if (link.isEmpty()) continue;
    // The format is passed explicitly, as text inserted after a link would otherwise take on the
    // link's look and anchor.
    cursor.insertText(plain.mid(done, match.capturedStart() - done), normal);
    anchor.setAnchorHref(QString::number(links.size()));
    cursor.insertText(link, anchor);
    links.append(link);
    // Counts the shortened link, so the punctuation cut off returns as plain text: a 17-character
    // match at 4 ending in ")." leaves a link of 15, and copying resumes at 19.
    done = match.capturedStart() + link.size();
  }
  cursor.insertText(plain.mid(done), normal);
}

QString LinkMarkupToHtml(const QString& markup, QStringList& links) {
  // Tags with other attributes do not match and are shown as written.
  static const QRegularExpression linkTag(
      QStringLiteral(R"re(<a(?:\s+href\s*=\s*(?:"([^"]*)"|'([^']*)'))?\s*>(.*?)</a\s*>)re"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  auto plainToHtml = [](QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Escaping comes first, or the inserted <br> would itself be escaped.
    return text.toHtmlEscaped().replace('\n', QStringLiteral("<br>"));
  };

  links.clear();
  QString html = QStringLiteral("<span style=\"white-space: pre-wrap;\">");
  qsizetype done = 0;
  auto it = linkTag.globalMatch(markup);
  while (it.hasNext()) {
    const QRegularExpressionMatch match = it.next();
    html += plainToHtml(markup.mid(done, match.capturedStart() - done));
    const QString inner = match.captured(3);
    QString href = match.hasCaptured(1) ? match.captured(1) : match.captured(2);
    if (!match.hasCaptured(1) && !match.hasCaptured(2)) href = inner;
    html += QStringLiteral("<a href=\"") % QString::number(links.size()) % QStringLiteral("\">") %
            plainToHtml(inner) % QStringLiteral("</a>");
    links.append(href);
    done = match.capturedEnd();
  }
  html += plainToHtml(markup.mid(done)) + QStringLiteral("</span>");
  return html;
}

QUrl ShellUrlOfLink(const QString& link) {
  const QString trimmed = link.trimmed();
  const bool bareWww = trimmed.startsWith(QStringLiteral("www."), Qt::CaseInsensitive);
  const QUrl url(bareWww ? QStringLiteral("http://") + trimmed : trimmed, QUrl::StrictMode);
  if (!url.isValid()) return {};
  const QString scheme = url.scheme().toLower();
  // A mailto address has its recipient in the path, not in a host.
  if (scheme == QLatin1String("mailto")) return url.path().isEmpty() ? QUrl() : url;
  if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
      !url.host().isEmpty())
    return url;
  return {};
}

bool OpenLinkInShell(const QString& link) {
  const QUrl url = ShellUrlOfLink(link);
  if (url.isEmpty()) {
    AddToLog(QStringLiteral("dialog::linkRefused::") + link, lmtWarn);
    return false;
  }
  return QDesktopServices::openUrl(url);
}

}  // namespace kp
