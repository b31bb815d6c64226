// The inline markup of element texts (<b>, <i>, <u>, <s> and <font color=...>) parsed into lines
// of tokens (the units between which a line may wrap) made of styled parts.
#pragma once

#include "foundation/Conversions.h"
#include "template/ElementTypes.h"

#include <QString>

#include <vector>

namespace kp {

class TLabelElement;

// What a rendering text belongs to (the drawn element): parts without a colour of their own
// take its template element's font colour, and every part adds that element's font style.
class IRenderingTextOwner {
 public:
  virtual ~IRenderingTextOwner() = default;
  // The template element drawn; none while there is no such element.
  virtual const TLabelElement* Source() const = 0;
};

// One run of text with one style and one colour.
class TRenderingTokenPart {
 public:
  explicit TRenderingTokenPart(const IRenderingTextOwner* owner = nullptr) : Owner(owner) {}

  // fStyle with the owner element's font style added.
  TFontStyles Style() const;
  // fColor, or the owner element's first font colour when the run has no colour of its own.
  TColor Color() const;

  TFontStyles fStyle;      // style in force when the run was collected
  TColor fColor = clNone;  // colour in force when the run was collected; clNone: none
  const IRenderingTextOwner* Owner = nullptr;  // not owned; may be none
  QString Text;                                // never empty
};

class TRenderingToken {
 public:
  // The token's text without markup.
  QString PlainText() const;
  bool IsSingleStyle() const { return Parts.size() < 2; }

  std::vector<TRenderingTokenPart> Parts;  // in text order
};

class TRenderingLine {
 public:
  std::vector<TRenderingToken> Tokens;  // in text order; none for an empty line
};

class TRenderingText {
 public:
  explicit TRenderingText(const IRenderingTextOwner* owner = nullptr) : fOwner(owner) {}

  const IRenderingTextOwner* Owner() const { return fOwner; }
  const std::vector<TRenderingLine>& Lines() const { return fLines; }
  int Count() const { return static_cast<int>(fLines.size()); }

  void Clear() { fLines.clear(); }
  // Replaces the content by the parse of the text. A line may wrap after any of
  // wrapCharacters; baseStyle is in force at the start; tags are recognised only when
  // tagsEnabled; with singleTokenLine every line is one token. Never fails: what is no tag is
  // text, and closing tags that match nothing are dropped. Style tags stay in force across
  // lines until closed; colours end with their line.
  void Parse(const QString& sourceText, const QString& wrapCharacters, TFontStyles baseStyle,
             bool tagsEnabled, bool singleTokenLine);

 private:
  struct TTagStackItem {
    QString TagName;  // lower case
    TFontStyles PrevStyle;
  };

  struct TParseState {
    QString wrapCharacters;
    bool tagsEnabled = false;
    bool singleTokenLine = false;
    TFontStyles style;
    std::vector<TTagStackItem> tagStack;
  };

  TRenderingLine ParseLine(const QString& line, TParseState& state) const;

  const IRenderingTextOwner* fOwner = nullptr;  // not owned
  std::vector<TRenderingLine> fLines;
};

}  // namespace kp
