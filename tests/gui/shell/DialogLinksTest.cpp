/*
 * Checks the path from an address in a dialog text to something the desktop may open. Plain text
 * is written into a document with its addresses marked as anchors, link markup is turned into HTML
 * whose hrefs are indices into a list, and a separate filter decides which address yields a URL at
 * all.
 */
#include "gui/shell/DialogLinks.h"

#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace kp {
namespace {

TEST(DialogLinksTest, OnlyWebAndMailAddressesMayOpen) {
  struct Case {
    const char* link;
    const char* opened;  // empty: refused
  };
  const Case cases[] = {{"https://example.com/a?b=1", "https://example.com/a?b=1"},
                        {"HTTP://example.com", "http://example.com"},
                        {"www.example.com/help", "http://www.example.com/help"},
                        {"mailto:support@example.com", "mailto:support@example.com"},
                        {"file:///etc/passwd", ""},
                        {"javascript:alert(1)", ""},
                        {"ftp://example.com/x", ""},
                        {"smb://server/share", ""},
                        {"DoQEvent:retry", ""},
                        {"http://", ""},
                        {"mailto:", ""},
                        {"/usr/bin/xterm", ""}};
  for (const auto& c : cases)
    EXPECT_EQ(ShellUrlOfLink(c.link).toString(), QString(c.opened)) << c.link;
}

TEST(DialogLinksTest, AddressesInPlainTextBecomeAnchors) {
  struct Case {
    const char* text;
    QStringList links;
  };
  const Case cases[] = {
      {"See https://example.com/help.", {"https://example.com/help"}},
      {"(www.example.com) and mailto:a@b.c,", {"www.example.com", "mailto:a@b.c"}},
      {"Retry: DoQEvent:retry\r\nnext line", {"DoQEvent:retry"}},
      {"no links: example.com, a:b", {}},
  };
  for (const auto& c : cases) {
    QTextDocument document;
    QStringList links;
    FillDocumentWithLinks(document, c.text, links);
    EXPECT_EQ(links, c.links) << c.text;
    QStringList anchors;
    // Character formats are lost in plain text, so the anchors are read from the fragments, which
    // are runs of one format.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
      for (auto it = block.begin(); !it.atEnd(); ++it)
        if (it.fragment().charFormat().isAnchor()) anchors.append(it.fragment().text());
    EXPECT_EQ(anchors, c.links) << c.text;
    // A document separates its blocks with a single \n in plain text, so \r\n must come back as
    // one line break.
    QString expected = QString(c.text).replace("\r\n", "\n");
    EXPECT_EQ(document.toPlainText(), expected);
  }
}

TEST(DialogLinksTest, LinkMarkupKeepsOtherTextAsWritten) {
  QStringList links;
  // The second anchor has no href, so its own text becomes link 1.
  const QString html =
      LinkMarkupToHtml("a <A HREF='x:1'>one</A> <a>www.b.org</a> <img src=y>\nz", links);
  EXPECT_EQ(links, (QStringList{"x:1", "www.b.org"}));
  EXPECT_TRUE(html.contains("<a href=\"0\">one</a>")) << html.toStdString();
  EXPECT_TRUE(html.contains("<a href=\"1\">www.b.org</a>"));
  EXPECT_TRUE(html.contains("&lt;img src=y&gt;<br>z"));
}

}  // namespace
}  // namespace kp
