/*
 * Runs short texts through the inline markup parser and the display text and compares the results
 * as nested lists of lines, tokens and parts. The compare helpers return the first difference as a
 * message, and an empty message means agreement; the suites turn that into pass and fail lines in
 * one shared report. Two suites work through case tables that the caller may supply, the third
 * checks a single fixed text step by step. A failed case is counted and the run goes on.
 */
#include "render/RenderingTextSelfTest.h"

#include "render/DisplayText.h"
#include "template/RenderingText.h"

namespace kp {

namespace {

using TWordLists = std::vector<QStringList>;

// The fixed expectations below rely on these two characters: a token keeps the blank that ends it,
// so "abc def" becomes "abc " and "def".
const QString kWrap = QStringLiteral(" -");

QString Quoted(QString text) {
  text.replace(u'\'', QStringLiteral("''"));
  return u'\'' + text + u'\'';
}

// Letters come in the fixed order B, I, U, S, so bold italic reads BI; no style reads as a dash,
// so that its field in a message is not blank.
QString StyleToLetters(TFontStyles style) {
  QString letters;
  if (style.testFlag(fsBold)) letters += u'B';
  if (style.testFlag(fsItalic)) letters += u'I';
  if (style.testFlag(fsUnderline)) letters += u'U';
  if (style.testFlag(fsStrikeOut)) letters += u'S';
  return letters.isEmpty() ? QStringLiteral("-") : letters;
}

// Drops the styles and keeps the plain text of each token. A line without tokens stays as an empty
// list, so line positions still match those of the display text.
TWordLists TokenTexts(const TRenderingText& text) {
  TWordLists lines;
  for (const TRenderingLine& line : text.Lines()) {
    QStringList words;
    for (const TRenderingToken& token : line.Tokens) words << token.PlainText();
    lines.push_back(words);
  }
  return lines;
}

// The first difference between the display text's split ("legacy") and the parser's ("new");
// empty when they agree.
QString CompareWordLists(const TWordLists& legacy, const TWordLists& parsed) {
  // Equal counts are established first, here for the lines and below for the words, because the
  // loops index both lists with the bounds of one.
  if (legacy.size() != parsed.size())
    return QStringLiteral("line count mismatch: legacy=%1 new=%2")
        .arg(legacy.size())
        .arg(parsed.size());
  for (std::size_t i = 0; i < legacy.size(); ++i) {
    if (legacy[i].size() != parsed[i].size())
      return QStringLiteral(
                 "line %1 word count mismatch: legacy=%2 new=%3 | legacy: [%4] | new: [%5]")
          .arg(i)
          .arg(legacy[i].size())
          .arg(parsed[i].size())
          .arg(legacy[i].join(u'|'), parsed[i].join(u'|'));
    // Both texts go in through one arg call, which replaces its placeholders in a single pass: a
    // text that itself holds %4 is not filled in by mistake.
    for (qsizetype j = 0; j < legacy[i].size(); ++j)
      if (legacy[i][j] != parsed[i][j])
        return QStringLiteral("line %1 word %2 text mismatch: legacy=%3 new=%4")
            .arg(i)
            .arg(j)
            .arg(Quoted(legacy[i][j]), Quoted(parsed[i][j]));
  }
  return QString();
}

QString CompareStructure(const TExpectedStructure& expected, const TRenderingText& actual) {
  const std::vector<TRenderingLine>& lines = actual.Lines();
  if (expected.size() != lines.size())
    return QStringLiteral("line count: expected=%1 actual=%2")
        .arg(expected.size())
        .arg(lines.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const std::vector<TRenderingToken>& tokens = lines[i].Tokens;
    if (expected[i].size() != tokens.size())
      return QStringLiteral("line %1 token count: expected=%2 actual=%3")
          .arg(i)
          .arg(expected[i].size())
          .arg(tokens.size());
    for (std::size_t j = 0; j < tokens.size(); ++j) {
      const std::vector<TExpectedPart>& parts = expected[i][j];
      if (parts.size() != tokens[j].Parts.size())
        return QStringLiteral("line %1 token %2 part count: expected=%3 actual=%4")
            .arg(i)
            .arg(j)
            .arg(parts.size())
            .arg(tokens[j].Parts.size());
      for (std::size_t k = 0; k < parts.size(); ++k) {
        const TRenderingTokenPart& part = tokens[j].Parts[k];
        if (parts[k].Text != part.Text || parts[k].Style != part.Style())
          return QStringLiteral("line %1 token %2 part %3: expected=%4/%5 actual=%6/%7")
              .arg(i)
              .arg(j)
              .arg(k)
              .arg(Quoted(parts[k].Text), StyleToLetters(parts[k].Style), Quoted(part.Text),
                   StyleToLetters(part.Style()));
      }
    }
  }
  return QString();
}

// The display text's own split serves as the expected value, so a case proves that both sides
// agree and needs no expected list of its own.
bool RunWrapParitySuite(QStringList& report, const std::vector<TWrapParityCase>& cases) {
  report << QStringLiteral(
      "--- Suite 1: wrap parity vs TDisplayText.SplitTextToLinesAndWords (tags disabled) ---");
  int passed = 0;
  int failed = 0;
  for (const TWrapParityCase& c : cases) {
    TDisplayText display(nullptr);
    display.SplitTextToLinesAndWords(c.SourceText, c.WrapChars);
    TRenderingText parsed;
    // The first false leaves tags unread, as plain text; the second asks for the split into words
    // rather than one token per line.
    parsed.Parse(c.SourceText, c.WrapChars, {}, false, false);
    const QString difference = CompareWordLists(display.Lines(), TokenTexts(parsed));
    if (difference.isEmpty()) {
      report << QStringLiteral("[PASS] wrap parity: ") + c.Name;
      ++passed;
    } else {
      report << QStringLiteral("[FAIL] wrap parity: ") + c.Name
             << QStringLiteral("    input: ") + Quoted(c.SourceText)
             << QStringLiteral("    wrap:  ") + Quoted(c.WrapChars)
             << QStringLiteral("    ") + difference;
      ++failed;
    }
  }
  // One more check, with a fixed expectation: with the last argument true, blanks and hyphens no
  // longer split a line, while the line break still does, giving two lines of one token each. It
  // counts in this suite's totals, so 27 table cases make 28 results.
  TRenderingText single;
  single.Parse(QStringLiteral("ab-cd ef\r\nghi jk-l"), kWrap, {}, false, true);
  const TWordLists lines = TokenTexts(single);
  if (lines == TWordLists{{QStringLiteral("ab-cd ef")}, {QStringLiteral("ghi jk-l")}}) {
    report << QStringLiteral("[PASS] ASingleTokenLine=True produces one token per paragraph");
    ++passed;
  } else {
    report << QStringLiteral("[FAIL] ASingleTokenLine=True produces one token per paragraph")
           << QStringLiteral("    Lines.Count=%1").arg(single.Count());
    ++failed;
  }
  report << QStringLiteral("Suite 1: %1 passed, %2 failed").arg(passed).arg(failed) << QString();
  return failed == 0;
}

// Here tags are read, and each case states its expected structure. The base style is what the
// parser starts from: bold text on an italic base must come out as bold and italic together.
bool RunStyleSuite(QStringList& report, const std::vector<TStyleCase>& cases) {
  report << QStringLiteral("--- Suite 2: tag/style structure (tags enabled) ---");
  int passed = 0;
  int failed = 0;
  for (const TStyleCase& c : cases) {
    TRenderingText parsed;
    parsed.Parse(c.SourceText, kWrap, c.BaseStyle, true, false);
    const QString difference = CompareStructure(c.Expected, parsed);
    if (difference.isEmpty()) {
      report << QStringLiteral("[PASS] style: ") + c.Name;
      ++passed;
    } else {
      report << QStringLiteral("[FAIL] style: ") + c.Name
             << QStringLiteral("    input: ") + Quoted(c.SourceText)
             << QStringLiteral("    ") + difference;
      ++failed;
    }
  }
  report << QStringLiteral("Suite 2: %1 passed, %2 failed").arg(passed).arg(failed) << QString();
  return failed == 0;
}

// Needed because the failure details are built before the check runs, even for a check that
// passes; a split that gave fewer words must not be indexed past its end.
QString NthOrNone(const QStringList& words, qsizetype index) {
  return index < words.size() ? Quoted(words[index]) : QStringLiteral("<n/a>");
}

bool RunStyledTextWiringSuite(QStringList& report) {
  report << QStringLiteral(
      "--- Suite 3: TDisplayText.StyledText wiring (Owner=nil -> tags disabled) ---");
  int passed = 0;
  int failed = 0;
  const auto check = [&](bool ok, const QString& title, const QString& detail) {
    if (ok) {
      report << QStringLiteral("[PASS] ") + title;
      ++passed;
    } else {
      report << QStringLiteral("[FAIL] ") + title;
      if (!detail.isEmpty()) report << detail;
      ++failed;
    }
  };
  // One display text serves all the checks, so their order matters: the split fills it, the first
  // two checks read it, and Clear comes last.
  TDisplayText display(nullptr);
  display.SplitTextToLinesAndWords(QStringLiteral("abc def"), kWrap);
  const QStringList words = display.Count() > 0 ? display.Items(0) : QStringList();
  check(display.Count() == 1 && words == QStringList{QStringLiteral("abc "), QStringLiteral("def")},
        QStringLiteral("legacy TStringList split still populated correctly"),
        QStringLiteral("    Count=%1 [0]=%2 [1]=%3")
            .arg(words.size())
            .arg(NthOrNone(words, 0), NthOrNone(words, 1)));
  // No second parse happens here: the styled tokens must already be there from the split above,
  // with the same texts.
  const TWordLists tokens = TokenTexts(display.StyledText());
  const QStringList first = tokens.empty() ? QStringList() : tokens.front();
  check(tokens.size() == 1 && first == QStringList{QStringLiteral("abc "), QStringLiteral("def")},
        QStringLiteral("StyledText populated in same call, matches legacy tokens"),
        QStringLiteral("    Tokens.Count=%1 [0]=%2 [1]=%3")
            .arg(first.size())
            .arg(NthOrNone(first, 0), NthOrNone(first, 1)));
  display.Clear();
  check(display.Count() == 0 && display.StyledText().Count() == 0,
        QStringLiteral("Clear() clears both legacy and styled structures"), QString());
  report << QStringLiteral("Suite 3: %1 passed, %2 failed").arg(passed).arg(failed) << QString();
  return failed == 0;
}

TExpectedPart Part(const char* text, TFontStyles style = {}) {
  return {QString::fromUtf8(text), style};
}

}  // namespace

// Each case gives only a name, a text and the wrap characters, blank and hyphen unless stated;
// three cases bring their own, one of them an empty set. The texts concentrate on edges: empty
// input, leading and repeated wrap characters, each kind of line break, and tags that must stay
// text.
std::vector<TWrapParityCase> DefaultWrapParityCases() {
  const auto c = [](const char* name, const char* text, const char* wrap = " -") {
    return TWrapParityCase{QString::fromUtf8(name), QString::fromUtf8(text),
                           QString::fromUtf8(wrap)};
  };
  return {
      c("empty text", ""),
      c("single word", "abc"),
      c("two words", "abc def"),
      c("several words", "one two three four"),
      c("leading blank", " abc"),
      c("trailing blank", "abc "),
      c("repeated blanks", "abc   def"),
      c("hyphen inside a word", "ab-cd"),
      c("hyphen and blank", "ab- cd"),
      c("two lines with CR LF", "abc def\r\nghi"),
      c("LF alone", "abc\ndef"),
      c("CR alone", "abc\rdef"),
      c("trailing line break", "abc\r\n"),
      c("leading line break", "\r\nabc"),
      c("blank line between", "abc\r\n\r\ndef"),
      c("two blank lines", "a\r\n\r\n\r\nb"),
      c("line of blanks only", "   "),
      c("blanks-only line between", "abc\r\n   \r\ndef"),
      c("wrap character at line end", "abc-\r\ndef"),
      c("wrap character at line start", "-abc def"),
      c("comma as wrap character", "a,b,c", ","),
      c("comma and blank as wrap characters", "a, b,c", ", "),
      c("no wrap characters", "abc def", ""),
      c("only wrap characters", " - - "),
      c("angle brackets", "a < b > c"),
      c("tag-like text while tags are off", "a<b>c d</b>e"),
      c("font tag while tags are off", "<font color=red>x</font> y"),
  };
}

// The braces nest as lines, tokens, parts. In the malformed case the closing tag runs into 123, so
// it stays text and leaves bold on: the tokens are "Abc ", then plain "de" with a bold rest up to
// the blank, then bold "gf". An unmatched closing tag is dropped from the text, yet "a" and "b"
// around it remain two parts although both are bold.
std::vector<TStyleCase> DefaultStyleCases() {
  const TFontStyles b = fsBold;
  const TFontStyles i = fsItalic;
  return {
      {QStringLiteral("simple bold"), QStringLiteral("<b>abc</b>"), {}, {{{Part("abc", b)}}}},
      {QStringLiteral("bold on italic base"),
       QStringLiteral("<b>abc</b>"),
       i,
       {{{Part("abc", b | i)}}}},
      {QStringLiteral("style change inside a word"),
       QStringLiteral("de<b>f</b>gh"),
       {},
       {{{Part("de"), Part("f", b), Part("gh")}}}},
      {QStringLiteral("nested bold and italic"),
       QStringLiteral("<b><i>x</i></b>"),
       {},
       {{{Part("x", b | i)}}}},
      {QStringLiteral("malformed closing tag stays text"),
       QStringLiteral("Abc de<b>f</b123 <b>gf</b>"),
       {},
       {{{Part("Abc ")}, {Part("de"), Part("f</b123 ", b)}, {Part("gf", b)}}}},
      {QStringLiteral("style carried across lines"),
       QStringLiteral("abc\r\n<b>12\r\n34</b>\r\n56"),
       {},
       {{{Part("abc")}}, {{Part("12", b)}}, {{Part("34", b)}}, {{Part("56")}}}},
      {QStringLiteral("closing tag that does not match"),
       QStringLiteral("<b>a</i>b</b>"),
       {},
       {{{Part("a", b), Part("b", b)}}}},
      {QStringLiteral("unknown tag stays text"),
       QStringLiteral("<xyz>abc</xyz>"),
       {},
       {{{Part("<xyz>abc</xyz>")}}}},
  };
}

bool RunRenderingTextTestSuite(QStringList& report) {
  return RunRenderingTextTestSuite(report, DefaultWrapParityCases(), DefaultStyleCases());
}

bool RunRenderingTextTestSuite(QStringList& report, const std::vector<TWrapParityCase>& wrapCases,
                               const std::vector<TStyleCase>& styleCases) {
  report.clear();
  report << QStringLiteral("=== TRenderingText / TDisplayText test suite ===") << QString();
  // Each suite runs and keeps its result before the three are combined; joining the calls
  // themselves with && would skip the later suites after a failure and leave them out of the
  // report.
  const bool wrapPassed = RunWrapParitySuite(report, wrapCases);
  const bool stylePassed = RunStyleSuite(report, styleCases);
  const bool wiringPassed = RunStyledTextWiringSuite(report);
  const bool allPassed = wrapPassed && stylePassed && wiringPassed;
  report << QStringLiteral("=== OVERALL: %1 ===")
                .arg(allPassed ? QStringLiteral("ALL PASSED") : QStringLiteral("FAILURES PRESENT"));
  return allPassed;
}

}  // namespace kp
