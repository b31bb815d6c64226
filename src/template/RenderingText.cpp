/*
 * Turns marked-up text into lines, wrap tokens and styled parts in one pass from left to right.
 * Parse splits the text and hands each line to ParseLine with one shared state, which carries the
 * style and its open tags onward, while colour starts afresh on each line. The tag matchers return
 * nothing for a malformed tag, whose characters then stay in the text. Style and colour of the
 * owner's element are looked up when a part is asked for them, not stored during the parse.
 */
#include "template/RenderingText.h"

#include "template/LabelElement.h"

#include <optional>

namespace kp {

namespace {

struct TNamedColor {
  const char* name;
  TColor color;  // 0x00BBGGRR
};

const TNamedColor kColorNames[] = {
    {"red", 0x000000FF},   {"blue", 0x00FF0000},   {"green", 0x00008000},  {"black", 0x00000000},
    {"white", 0x00FFFFFF}, {"yellow", 0x0000FFFF}, {"orange", 0x00007FFF}, {"gray", 0x00808080},
};

const QString kCloseFont = QStringLiteral("</font>");

bool IsAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

int HexDigit(QChar c) {
  if (c >= u'0' && c <= u'9') return c.unicode() - u'0';
  if (c >= u'a' && c <= u'f') return c.unicode() - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c.unicode() - u'A' + 10;
  return -1;
}

// "#" and exactly six hexadecimal digits (red, green, blue), or one of the colour names.
std::optional<TColor> ParseTagColor(const QString& value) {
  if (value.size() == 7 && value[0] == u'#') {
    TColor rgb = 0;
    for (int i = 1; i < 7; ++i) {
      const int digit = HexDigit(value[i]);
      if (digit < 0) return std::nullopt;
      rgb = rgb * 16 + static_cast<TColor>(digit);
    }
    // The digits gathered as red, green, blue; TColor wants red lowest, so the outer bytes swap:
    // "#FF7F00" becomes 0x00007FFF, the same value as orange.
    return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
  }
  for (const TNamedColor& named : kColorNames)
    if (value.compare(QLatin1String(named.name), Qt::CaseInsensitive) == 0) return named.color;
  return std::nullopt;
}

// Tabs count here, unlike in SkipBlanks, which passes over spaces only.
bool IsTrimmed(QChar c) { return c == u' ' || c.unicode() < 0x20; }

QString TrimBlanksAndControls(const QString& text) {
  qsizetype from = 0;
  qsizetype to = text.size();
  while (from < to && IsTrimmed(text[from])) ++from;
  while (to > from && IsTrimmed(text[to - 1])) --to;
  return text.mid(from, to - from);
}

// The length covers the whole tag, so the parser can jump past it; the colour has a meaning only
// for an opening tag.
struct TFontTag {
  qsizetype length = 0;
  bool closing = false;
  TColor color = clNone;
};

qsizetype SkipBlanks(const QString& line, qsizetype i) {
  while (i < line.size() && line[i] == u' ') ++i;
  return i;
}

// "</font>", or "<font", blanks, "color", blanks, "=", blanks and a colour value (quoted or
// not), blanks, ">". Lower-case words only; nothing else may stand in the tag.
std::optional<TFontTag> MatchFontTag(const QString& line, qsizetype at) {
  if (QStringView(line).mid(at, kCloseFont.size()) == kCloseFont)
    return TFontTag{kCloseFont.size(), true, clNone};
  if (QStringView(line).mid(at, 5) != QLatin1String("<font")) return std::nullopt;
  qsizetype i = SkipBlanks(line, at + 5);
  if (QStringView(line).mid(i, 5) != QLatin1String("color")) return std::nullopt;
  i = SkipBlanks(line, i + 5);
  if (i >= line.size() || line[i] != u'=') return std::nullopt;
  i = SkipBlanks(line, i + 1);
  if (i >= line.size()) return std::nullopt;
  QString value;
  if (line[i] == u'"' || line[i] == u'\'') {
    // The closing quote must be of the same kind as the opening one. The value is not trimmed, so
    // a blank inside the quotes makes the colour unknown and the tag fail.
    const qsizetype close = line.indexOf(line[i], i + 1);
    if (close < 0) return std::nullopt;
    value = line.mid(i + 1, close - i - 1);
    i = SkipBlanks(line, close + 1);
  } else {
    // Everything up to the bracket is the value, so a further attribute lands in it and the colour
    // lookup rejects the tag.
    const qsizetype close = line.indexOf(u'>', i);
    if (close < 0) return std::nullopt;
    value = TrimBlanksAndControls(line.mid(i, close - i));
    i = close;
  }
  if (i >= line.size() || line[i] != u'>') return std::nullopt;
  const std::optional<TColor> color = ParseTagColor(value);
  if (!color) return std::nullopt;
  return TFontTag{i - at + 1, false, *color};
}

struct TStyleTag {
  qsizetype length = 0;
  bool closing = false;
  QString name;  // lower case
  TFontStyle style = fsBold;
};

// "<", an optional "/", ASCII letters naming b, i, u or s (any letter case), then ">".
std::optional<TStyleTag> MatchStyleTag(const QString& line, qsizetype at) {
  if (at >= line.size() || line[at] != u'<') return std::nullopt;
  qsizetype i = at + 1;
  const bool closing = i < line.size() && line[i] == u'/';
  if (closing) ++i;
  const qsizetype nameStart = i;
  while (i < line.size() && IsAsciiLetter(line[i])) ++i;
  if (i == nameStart || i >= line.size() || line[i] != u'>') return std::nullopt;
  // Lowered so that a closing tag matches its opener on the stack whatever the case of either.
  const QString name = line.mid(nameStart, i - nameStart).toLower();
  TFontStyle style;
  if (name == QLatin1String("b"))
    style = fsBold;
  else if (name == QLatin1String("i"))
    style = fsItalic;
  else if (name == QLatin1String("u"))
    style = fsUnderline;
  else if (name == QLatin1String("s"))
    style = fsStrikeOut;
  else
    return std::nullopt;
  // i stands on the closing bracket, hence the 1: a closing b tag at 10 ends at 13 and has length
  // 4.
  return TStyleTag{i - at + 1, closing, name, style};
}

// Lines at CR LF, LF or a lone CR; a break at the very end starts no further line.
std::vector<QString> SplitLines(const QString& text) {
  std::vector<QString> lines;
  QString current;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u'\r' || c == u'\n') {
      // Without this skip the LF of a CR LF pair would add an empty line.
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      lines.push_back(current);
      current.clear();
    } else {
      current.append(c);
    }
  }
  if (!current.isEmpty()) lines.push_back(current);
  return lines;
}

}  // namespace

// The element's style can only add to the run's: no markup switches off a bold that comes from the
// element.
TFontStyles TRenderingTokenPart::Style() const {
  const TLabelElement* source = Owner ? Owner->Source() : nullptr;
  return source ? fStyle | source->FontStyle() : fStyle;
}

// Without an owner or element, a run with no colour of its own yields clNone.
TColor TRenderingTokenPart::Color() const {
  const TLabelElement* source = Owner ? Owner->Source() : nullptr;
  return source && fColor == clNone ? source->FontColor1() : fColor;
}

QString TRenderingToken::PlainText() const {
  if (Parts.size() == 1) return Parts.front().Text;
  QString text;
  for (const TRenderingTokenPart& part : Parts) text += part.Text;
  return text;
}

// Empty text gives no lines, whereas a lone line break gives one line without tokens.
void TRenderingText::Parse(const QString& sourceText, const QString& wrapCharacters,
                           TFontStyles baseStyle, bool tagsEnabled, bool singleTokenLine) {
  Clear();
  if (sourceText.isEmpty()) return;
  TParseState state;
  state.wrapCharacters = wrapCharacters;
  state.tagsEnabled = tagsEnabled;
  state.singleTokenLine = singleTokenLine;
  state.style = baseStyle;
  for (const QString& line : SplitLines(sourceText)) fLines.push_back(ParseLine(line, state));
}

TRenderingLine TRenderingText::ParseLine(const QString& line, TParseState& state) const {
  TRenderingLine result;
  QString collector;
  TRenderingToken token;
  TColor color = clNone;
  std::vector<TColor> colorStack;  // the colour before each open font tag of this line
  // The last character kept as text. Tags leave it alone, so a wrap character before a tag still
  // allows a break after it.
  std::optional<QChar> previous;

  // Must run before style or colour changes, because the part takes the values in force at this
  // moment.
  const auto flushPart = [&] {
    if (collector.isEmpty()) return;
    TRenderingTokenPart part(fOwner);
    part.Text = collector;
    part.fStyle = state.style;
    part.fColor = color;
    token.Parts.push_back(std::move(part));
    collector.clear();
  };
  const auto finishToken = [&] {
    flushPart();
    if (!token.Parts.empty()) result.Tokens.push_back(std::move(token));
    // The token was moved from, so it is replaced before reuse.
    token = TRenderingToken();
  };

  qsizetype i = 0;
  while (i < line.size()) {
    const QChar c = line[i];
    if (state.tagsEnabled && c == u'<') {
      if (const std::optional<TFontTag> tag = MatchFontTag(line, i)) {
        flushPart();
        if (!tag->closing) {
          colorStack.push_back(color);
          color = tag->color;
        } else if (!colorStack.empty()) {
          // Nested colours unwind one level at a time: with blue inside red, the first closing tag
          // brings back red and the second clNone.
          color = colorStack.back();
          colorStack.pop_back();
        }
        i += tag->length;
        continue;
      }
      if (const std::optional<TStyleTag> tag = MatchStyleTag(line, i)) {
        flushPart();
        if (!tag->closing) {
          // The whole previous style is saved rather than one bit, so closing b under a bold
          // baseStyle leaves bold on.
          state.tagStack.push_back({tag->name, state.style});
          state.style |= tag->style;
        } else if (!state.tagStack.empty() && state.tagStack.back().TagName == tag->name) {
          // Only the innermost open tag can be closed: with b and then i open, a closing b is
          // dropped and both styles stay.
          state.style = state.tagStack.back().PrevStyle;
          state.tagStack.pop_back();
        }
        i += tag->length;
        continue;
      }
    }
    // Wrap characters stay at the end of the word they follow.
    if (!state.singleTokenLine && previous && state.wrapCharacters.contains(*previous) &&
        !state.wrapCharacters.contains(c))
      finishToken();
    // A new token starts only where wrap characters give way to another character: with comma and
    // blank as wrap characters, "a, b" splits into "a, " and "b".
    collector.append(c);
    previous = c;
    ++i;
  }
  finishToken();
  return result;
}

}  // namespace kp
