/*
 * Cuts an element's text to a drawable length, splits it into lines of words and parses the same
 * text into styled runs. Setting the text does nothing while its inputs stay the same; calling the
 * split directly rebuilds both results regardless. The owner's text format and anchors, read at
 * the time of the call, decide the length limit, the handling of tags and whether lines are
 * divided into words.
 */
#include "render/DisplayText.h"

#include "render/VisualLabelElement.h"
#include "template/LabelElement.h"

namespace kp {

namespace {

// CR LF becomes LF, every LF then CR LF; lines end at CR, LF or CR LF, and a break at the very
// end starts no further line.
std::vector<QString> SplitIntoLines(QString text) {
  // Going through LF first keeps an existing CR LF from turning into CR CR LF, which would add an
  // empty line. A text of a, LF, LF, b, LF gives the three lines "a", "" and "b".
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  std::vector<QString> lines;
  qsizetype start = 0;
  qsizetype i = 0;
  while (i < text.size()) {
    const QChar c = text[i];
    if (c == u'\r' || c == u'\n') {
      lines.push_back(text.mid(start, i - start));
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  if (start < text.size()) lines.push_back(text.mid(start));
  return lines;
}

QStringList SplitIntoWords(const QString& line, const QString& wrapCharacters) {
  QStringList words;
  qsizetype start = 0;
  // A word ends after a run of wrap characters: with a space as the wrap character, "ab  cd" gives
  // "ab  " and "cd", and leading spaces form a word of their own.
  for (qsizetype i = 1; i < line.size(); ++i) {
    if (wrapCharacters.contains(line[i - 1]) && !wrapCharacters.contains(line[i])) {
      words << line.mid(start, i - start);
      start = i;
    }
  }
  if (start < line.size()) words << line.mid(start);
  return words;
}

}  // namespace

TDisplayText::TDisplayText(TVisualLabelElement* owner) : fOwner(owner), fStyledText(owner) {}

void TDisplayText::Clear() {
  fLines.clear();
  fStyledText.Clear();
}

TElementTextFormat TDisplayText::OwnerTextFormat() const {
  const TLabelElement* source = fOwner ? fOwner->Source() : nullptr;
  return source ? source->TextFormat() : etfPlain;
}

bool TDisplayText::OwnerKeepsLinesWhole() const {
  const TLabelElement* source = fOwner ? fOwner->Source() : nullptr;
  return source && source->AnchorTopType() != oatNone && source->AnchorBottomType() != oatNone &&
         source->FitToTextSize();
}

void TDisplayText::SetSourceTextAndWrapCharacters(const QString& text,
                                                  const QString& wrapCharacters, bool split) {
  const TElementTextFormat format = OwnerTextFormat();
  const qsizetype drawn =
      format == etfRTF || format == etfHTML ? kMaxDrawnMarkupLength : kMaxDrawnLength;
  QString sourceText = text.size() > drawn ? text.left(drawn) : text;
  // The cut may fall inside a surrogate pair; the lone first half is dropped.
  if (sourceText.size() < text.size() && sourceText.back().isHighSurrogate()) sourceText.chop(1);
  // Compared after the cut, so a change beyond the limit has no effect; a different value of split
  // alone does not rebuild the lines either.
  if (sourceText == fSourceText && wrapCharacters == fWrapCharacters &&
      format == fElementTextFormat)
    return;
  fSourceText = sourceText;
  fWrapCharacters = wrapCharacters;
  fElementTextFormat = format;
  Clear();
  if (split) SplitTextToLinesAndWords(sourceText, wrapCharacters);
}

void TDisplayText::SplitTextToLinesAndWords(const QString& sourceText,
                                            const QString& wrapCharacters) {
  Clear();
  if (sourceText.isEmpty()) return;
  const bool wholeLines = OwnerKeepsLinesWhole();
  for (const QString& line : SplitIntoLines(sourceText)) {
    // An empty line stays as an entry without words, so Count still includes it.
    if (line.isEmpty())
      fLines.emplace_back();
    else if (wholeLines)
      fLines.push_back(QStringList{line});
    else
      fLines.push_back(SplitIntoWords(line, wrapCharacters));
  }
  fStyledText.Parse(sourceText, wrapCharacters, {}, OwnerTextFormat() == etfPlainWithTags,
                    wholeLines);
}

}  // namespace kp
