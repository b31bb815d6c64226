// Fonts of cell texts and rich-text cells (runs of differently formatted text) with their HTML.
#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace kp {

enum class TVerticalPosition : quint8 { vpBaseline, vpSuperscript, vpSubscript };

// A font as a cell or a text run uses it; colour as 0xRRGGBB, none when automatic.
struct TCellFont {
  QString name;
  double sizePt = 0;  // 0 when not given
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  TVerticalPosition position = TVerticalPosition::vpBaseline;
  std::optional<quint32> color;

  bool operator==(const TCellFont&) const = default;
};

// One run: `length` UTF-16 units from `start`; without a font of its own the run is in the
// cell's font.
struct TRichTextRun {
  int start = 0;
  int length = 0;
  std::optional<TCellFont> font;
};

class TRichText {
 public:
  TRichText() = default;
  TRichText(QString text, std::vector<TRichTextRun> runs);

  const QString& Text() const { return text_; }
  const std::vector<TRichTextRun>& Runs() const { return runs_; }
  // True when at least one run carries formatting of its own.
  bool HasFormattingRuns() const;

  // Simple form, without CSS: <b>, <i>, <u>, <s> and <font color="#RRGGBB"> around the runs
  // with a font of their own (the colour where the run sets one), text escaped (&amp; &lt;
  // &gt;), line breaks kept; the tags the label's inline markup reads.
  QString ToHtmlSimple() const;
  // Full form: every run as a <span style="..."> with font family, size, colour, weight,
  // style, decoration and vertical position; line breaks as <br>.
  QString ToHtmlFull(const TCellFont& cellFont) const;

 private:
  QString text_;
  std::vector<TRichTextRun> runs_;
};

}  // namespace kp
