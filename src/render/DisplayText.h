// An element's text as drawing uses it: split into lines (paragraphs) of words, and the same
// text parsed into styled runs for texts with inline markup.
#pragma once

#include "template/ElementTypes.h"
#include "template/RenderingText.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace kp {

class TVisualLabelElement;

// A word keeps the wrap characters that follow it, so joining the words of a line gives the
// line back. Without an owner the text is split plainly and inline tags stay text.
class TDisplayText {
 public:
  // The most characters of a text that are drawn: more than a label can show, and few enough
  // to lay out in a moment. Rich text and HTML count their markup (pictures included).
  static constexpr qsizetype kMaxDrawnLength = 100000;
  static constexpr qsizetype kMaxDrawnMarkupLength = 4000000;

  explicit TDisplayText(TVisualLabelElement* owner);
  TDisplayText(const TDisplayText&) = delete;
  TDisplayText& operator=(const TDisplayText&) = delete;

  TVisualLabelElement* Owner() const { return fOwner; }
  const QString& SourceText() const { return fSourceText; }
  const QString& WrapCharacters() const { return fWrapCharacters; }
  // The owner's text format when the text was last split.
  TElementTextFormat ElementTextFormat() const { return fElementTextFormat; }
  const TRenderingText& StyledText() const { return fStyledText; }

  int Count() const { return static_cast<int>(fLines.size()); }
  const QStringList& Items(int index) const { return fLines[static_cast<std::size_t>(index)]; }
  const std::vector<QStringList>& Lines() const { return fLines; }

  // Empties the lines and the styled text; the source text stays.
  void Clear();
  // Acts only when the text, the wrap characters or the owner's text format changed: stores
  // them (the text cut to what is drawn), clears, and splits when `split` (otherwise the
  // lines stay empty and nothing draws).
  void SetSourceTextAndWrapCharacters(const QString& sourceText, const QString& wrapCharacters,
                                      bool split);
  // Clears, then fills the lines and the styled text from the text. Lines break at CR LF, LF
  // or CR (a break at the very end starts no line); a word starts at every character that is
  // not a wrap character and follows one. An owner anchored at top and bottom that fits its
  // size to the text keeps each line as one word.
  void SplitTextToLinesAndWords(const QString& sourceText, const QString& wrapCharacters);

 private:
  TElementTextFormat OwnerTextFormat() const;
  bool OwnerKeepsLinesWhole() const;

  TVisualLabelElement* fOwner = nullptr;  // not owned; may be none
  QString fSourceText;
  QString fWrapCharacters;
  TElementTextFormat fElementTextFormat = etfPlain;
  std::vector<QStringList> fLines;
  TRenderingText fStyledText;
};

}  // namespace kp
