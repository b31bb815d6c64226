// Syntax highlighting of the formula language: comments, quoted values, angle-bracketed parts,
// strings, and the reserved field and function names. Shared by the formula and script panes.
#pragma once

#include <QString>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

#include <array>
#include <vector>

class QTextDocument;

namespace kp {

enum TtkTokenKind {
  tkComment,
  tkDate,
  tkFormula,
  tkIdentifier,
  tkKey,
  tkNull,
  tkSpace,
  tkString,
  tkTest,
  tkUnknown,
};

// The range handed from line to line; only rsCStyleComment changes how a line is scanned.
enum TRangeState { rsUnKnown, rsDate, rsFormula, rsCStyleComment, rsString };

struct TQXToken {
  int Start = 0;
  int Length = 0;
  TtkTokenKind Kind = tkUnknown;
};

// One named text style of the highlighter.
struct TQXAttribute {
  QString StorageName;
  QString DisplayName;
  QTextCharFormat Format;
};

class TSynQXSyn : public QSyntaxHighlighter {
 public:
  static constexpr int kBucketCount = 691;

  explicit TSynQXSyn(QTextDocument* document = nullptr);

  // The tokens of one line as typed (matched without regard to case), starting in the range,
  // which is left as the line's end leaves it. A line ends with its null token.
  std::vector<TQXToken> ScanLine(const QString& line, TRangeState& range) const;

  static bool IsIdentChar(QChar c);
  // The published keyword list: 140 names joined by commas.
  static QString GetKeyWords();
  static QString SampleSource();
  static QString DefaultFilter() { return QStringLiteral("All files (*.*)|*.*"); }

  // Comment, Date, Formula, Identifier, ReservedWord, Space, String, Test, in that order.
  const std::array<TQXAttribute, 8>& Attributes() const { return attributes_; }
  // The attribute a token kind is drawn with; none for tkNull.
  const TQXAttribute* TokenAttribute(TtkTokenKind kind) const;
  void SetEnabled(bool enabled);
  bool Enabled() const { return enabled_; }

 protected:
  void highlightBlock(const QString& text) override;

 private:
  static unsigned KeywordHash(const QString& lower, int start, int& length);
  TtkTokenKind KeywordKind(const QString& lower, int start, int length) const;

  std::array<TQXAttribute, 8> attributes_;
  // Per bucket the recognised words that hash to it (lower case) and their kind.
  std::vector<std::vector<std::pair<QString, TtkTokenKind>>> buckets_;
  bool enabled_ = true;
};

}  // namespace kp
