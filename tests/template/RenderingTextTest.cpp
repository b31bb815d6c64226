/*
 * Tests how a text with simple style tags is cut into lines, tokens and styled parts. Most cases
 * go through Parse, which runs a new rendering over the text and lets the Describe functions
 * flatten the result into one string to compare. A token ends after wrap characters, while a
 * change of style within a word starts a new part of the same token. The last test gives the
 * rendering an owner element and checks how its colour and style combine with those of the tags.
 */
#include "TemplateTestSupport.h"

#include "template/RenderingText.h"

#include <QStringList>

#include <string>

namespace kp {
namespace {

// The characters after which a token may end. A run of them stays with the token before it: "a--b"
// gives "a--" and "b".
const QString kWrap = QStringLiteral(" -");

// A part as "text", with "/b", "/i", "/u", "/s" for its style and "#bbggrr" for its own colour.
std::string Describe(const TRenderingTokenPart& part) {
  QString text = part.Text;
  const TFontStyles style = part.Style();
  if (style.testFlag(fsBold)) text += QStringLiteral("/b");
  if (style.testFlag(fsItalic)) text += QStringLiteral("/i");
  if (style.testFlag(fsUnderline)) text += QStringLiteral("/u");
  if (style.testFlag(fsStrikeOut)) text += QStringLiteral("/s");
  // A part without a colour of its own reports its owner's. Parse sets no owner, so clNone here
  // means that no font tag applies. The number is filled up to six digits: 255 shows as "#0000ff".
  if (part.Color() != clNone)
    text += QStringLiteral("#%1").arg(part.Color(), 6, 16, QLatin1Char('0'));
  return text.toStdString();
}

// Lines separated by " || ", tokens by " | ", parts of a token by " + ".
std::string Describe(const TRenderingText& rendering) {
  QStringList lines;
  for (const TRenderingLine& line : rendering.Lines()) {
    QStringList tokens;
    for (const TRenderingToken& token : line.Tokens) {
      QStringList parts;
      for (const TRenderingTokenPart& part : token.Parts)
        parts << QString::fromStdString(Describe(part));
      tokens << parts.join(QStringLiteral(" + "));
    }
    // Tokens keep their trailing space, so "Abc " before this separator shows as two spaces and
    // then the bar.
    lines << tokens.join(QStringLiteral(" | "));
  }
  return lines.join(QStringLiteral(" || ")).toStdString();
}

std::string Parse(const QString& text, bool tags = true, TFontStyles base = {},
                  bool singleToken = false) {
  TRenderingText rendering;
  rendering.Parse(text, kWrap, base, tags, singleToken);
  return Describe(rendering);
}

TEST(RenderingTextTest, TagsGiveStyledParts) {
  struct Case {
    const char* text;
    const char* parsed;
  };
  // An end tag that closes nothing leaves the style alone but still splits the part, as in "a/b +
  // b/b". Something that merely resembles a tag, such as "</b123 ", is text: the bold goes on, and
  // the space in it ends the token.
  const Case cases[] = {
      {"<b>abc</b>", "abc/b"},
      {"de<b>f</b>gh", "de + f/b + gh"},
      {"<b><i>x</i></b>", "x/b/i"},
      {"Abc de<b>f</b123 <b>gf</b>", "Abc  | de + f</b123 /b | gf/b"},
      {"<b>a</i>b</b>", "a/b + b/b"},
      {"<xyz>abc</xyz>", "<xyz>abc</xyz>"},
      {"<B>x</b>y", "x/b + y"},
      {"<u>u</u><s>s</s>", "u/u + s/s"},
      {"</b>x</font>y", "x + y"},
      {"<b1>x", "<b1>x"},
      {"< b>x", "<  | b>x"},
      {"ab-cd ef", "ab- | cd  | ef"},
      {"a--b", "a-- | b"},
      {" abc", "  | abc"},
      {" - ", " - "},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(QString::fromLatin1(c.text)), c.parsed) << c.text;
  // The base style is added to the tag's and does not replace it.
  EXPECT_EQ(Parse(QStringLiteral("<b>abc</b>"), true, fsItalic), "abc/b/i");
}

TEST(RenderingTextTest, FontTagsColourTheirLine) {
  struct Case {
    const char* text;
    const char* parsed;
  };
  // Colours come out blue first, so red is 0000ff and "#0A0B0C" is 0c0b0a. A tag that is not
  // understood in full, for example with a second attribute, three digits or an unknown name,
  // stays as text and wraps at its spaces. In the last row the inner end tag brings back the outer
  // red for b.
  const Case cases[] = {
      {"<font color=red>x</font>y", "x#0000ff + y"},
      {"<font color=\"#00ff00\">a\r\nb", "a#00ff00 || b"},
      {"<fontcolor='Gray'>x", "x#808080"},
      {"<font color = blue >x", "x#ff0000"},
      {"<font color=\"a>b\">x", "<font  | color=\"a>b\">x"},
      {"<font color='#0A0B0C' >x", "x#0c0b0a"},
      {"<FONT color=red>x", "<FONT  | color=red>x"},
      {"<font color=red size=2>x", "<font  | color=red  | size=2>x"},
      {"<font color=red>x</font >y", "x</font #0000ff | >y#0000ff"},
      {"<font color=#abc>x", "<font  | color=#abc>x"},
      {"<font color=\"red>x", "<font  | color=\"red>x"},
      {"<font color=grey>x", "<font  | color=grey>x"},
      {"<font color=red><font color=blue>a</font>b</font>c", "a#ff0000 + b#0000ff + c"},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(QString::fromLatin1(c.text)), c.parsed) << c.text;
}

TEST(RenderingTextTest, StylesLastAcrossLinesAndLinesSplitAtEveryBreak) {
  // The bold opened before 12 still holds for 34 on the next line. A font colour ends with its
  // line instead, as the unclosed green tag of the test above shows.
  EXPECT_EQ(Parse(QStringLiteral("abc\r\n<b>12\r\n34</b>\r\n56")), "abc || 12/b || 34/b || 56");
  TRenderingText rendering;
  struct Case {
    const char* text;
    int lines;
  };
  // A break ends a line and does not open another, so "abc\r\n" is one line. "\r\n" is one break
  // but "\n\r" is two: "a\r\r\nb\n\rc" gives a, empty, b, empty and c, which makes 5.
  const Case cases[] = {{"", 0},         {"abc\r\n", 1},        {"\r\n", 1}, {"abc\rdef", 2},
                        {"abc\ndef", 2}, {"abc\r\n\r\ndef", 3}, {"\n\n", 2}, {"a\r\r\nb\n\rc", 5}};
  for (const Case& c : cases) {
    // The same rendering takes one text after the other, so Parse has to replace the old lines and
    // not add to them.
    rendering.Parse(QString::fromLatin1(c.text), kWrap, {}, true, false);
    EXPECT_EQ(rendering.Count(), c.lines) << c.text;
  }
  rendering.Parse(QStringLiteral("abc\r\n\r\ndef"), kWrap, {}, true, false);
  // An empty line is kept without tokens, so code that takes a line's first token must check for
  // this.
  EXPECT_TRUE(rendering.Lines()[1].Tokens.empty());
}

TEST(RenderingTextTest, TagsOffAndSingleTokenLines) {
  EXPECT_EQ(Parse(QStringLiteral("a<b>c d</b>e"), false), "a<b>c  | d</b>e");
  // With single tokens the spaces no longer split a line, but a change of style still starts a new
  // part.
  EXPECT_EQ(Parse(QStringLiteral("ab cd <b>ef</b>\r\ngh ij"), true, {}, true),
            "ab cd  + ef/b || gh ij");
  TRenderingText rendering;
  rendering.Parse(QStringLiteral("ab<b>c</b>d e"), kWrap, {}, true, false);
  const TRenderingToken& word = rendering.Lines()[0].Tokens[0];
  // The word consists of "ab", a bold "c" and "d ", so its plain text joins three parts and keeps
  // the space, and its style is not uniform.
  EXPECT_EQ(word.PlainText(), "abcd ");
  EXPECT_FALSE(word.IsSingleStyle());
  EXPECT_TRUE(rendering.Lines()[0].Tokens[1].IsSingleStyle());
}

// Hands a rendering the element that its parts take their colour and style from. It keeps a plain
// pointer, so the element has to outlive it.
class TElementOwner : public IRenderingTextOwner {
 public:
  explicit TElementOwner(const TLabelElement* element) : fElement(element) {}
  const TLabelElement* Source() const override { return fElement; }

 private:
  const TLabelElement* fElement;
};

TEST_F(TemplateTest, RenderingPartsTakeTheElementsColourAndStyle) {
  TLabelTemplate label;
  TLabelElement* element = AddElement(*label.Designs().First());
  element->SetFontColor1(0x00000080);
  element->SetFontStyle(fsItalic);
  // The parts point back to this owner, so it is declared before the rendering and goes after it.
  const TElementOwner owner(element);
  TRenderingText rendering(&owner);
  rendering.Parse(QStringLiteral("a<b><font color=red>b</font></b>"), kWrap, {}, true, false);
  ASSERT_EQ(rendering.Count(), 1);
  const TRenderingToken& token = rendering.Lines()[0].Tokens[0];
  ASSERT_EQ(token.Parts.size(), 2u);
  EXPECT_EQ(token.Parts[0].Owner, &owner);
  EXPECT_EQ(token.Parts[0].Color(), 0x00000080u);
  EXPECT_EQ(token.Parts[0].Style(), TFontStyles(fsItalic));
  EXPECT_EQ(token.Parts[1].Color(), 0x000000FFu);
  EXPECT_EQ(token.Parts[1].Style(), TFontStyles(fsBold | fsItalic));
  // The field holds just the bold of the tag; the element's italic is added by Style().
  EXPECT_EQ(token.Parts[1].fStyle, TFontStyles(fsBold));
}

}  // namespace
}  // namespace kp
