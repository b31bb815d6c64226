// Links in dialog texts: web addresses recognised in plain text, the <a> markup of link
// labels, and which clicked links may be handed to the desktop.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

class QTextDocument;

namespace kp {

// Replaces the document's content by `text` with every web address (scheme://..., mailto:...,
// www....) and every word holding "DoQEvent" made an anchor. The href of the n-th anchor is
// the number n; `links` receives the link texts in order.
void FillDocumentWithLinks(QTextDocument& document, const QString& text, QStringList& links);

// Rich text for a label from text whose only markup is <a href="...">...</a> or <a>...</a>;
// all other text is shown as written. Hrefs are numbered as above; a link without href is its
// inner text.
QString LinkMarkupToHtml(const QString& markup, QStringList& links);

// The address a clicked link opens, or an empty QUrl when it must not be opened: only http,
// https and mailto addresses are opened ("www." alone counts as http).
QUrl ShellUrlOfLink(const QString& link);
// Opens an allowed link with the desktop; refused links are logged. False when not opened.
bool OpenLinkInShell(const QString& link);

}  // namespace kp
