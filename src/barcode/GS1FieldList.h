// GS1 element strings: the known application identifiers, parsing into fields, rewriting in a
// bracket notation and the square-bracket form that libzint's GS1 input mode takes.
#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace kp {

// AI notations of an element string as elements store them.
enum TAINotation {
  kAINotationRoundBrackets = 0,
  kAINotationSquareBrackets = 1,
  kAINotationAsIs = 2
};

// The group separator that ends a variable-length field in the raw form.
inline constexpr char16_t kGS1GroupSeparator = 29;

// One field of an element string.
struct TGS1Field {
  QString AI;         // digits only
  int AI_length = 0;  // characters of AI
  int length = -1;    // predefined length of AI plus data, -1 for variable length
  QString data;

  void Assign(const TGS1Field& source) { *this = source; }
};

// The fields of an element string in their order.
class TGS1FieldList {
 public:
  std::vector<TGS1Field> items;

  void Clear() { items.clear(); }
  // The first field whose AI is exactly the text; null when none is.
  const TGS1Field* GetGS1FieldByAI(const QString& ai) const;
};

// The first known AI, in table order, that the text begins with (data left empty).
std::optional<TGS1Field> FindGS1AI(const QString& text);
// Predefined length of AI plus data by the AI's first two digits; -1 for variable length.
int GetGS1ElementLength(const QString& aiPrefix);
// The known AIs in ascending text order.
const std::vector<QString>& GS1AITable();

// Clears the list and fills it with the fields of the text, in any of the three notations.
// Error is "Wrong GS1 string." or "Wrong GS1 string. No AI." on failure, when the list holds
// the fields parsed before the fault.
void ParseGS1String(const QString& text, TGS1FieldList& list, QString& error);

// Rewrites the text as prefix, AI, suffix and data for each field; on a parse error the text
// stays as it was and the error is returned.
void RebuildGS1String(QString& text, const QString& prefix, const QString& suffix, QString& error);

// The square-bracket form of GS1 data written in the given notation (unchanged when it cannot
// be converted).
QString ConvertGS1ToSquareBrackets(const QString& text, int aiNotation);

// Drops a scanner's symbology identifier ("]C1", "]e0", "]e1", "]e2", "]d2", "]Q3").
QString RemoveSymbologyIdentifier(const QString& text);

// A scanned barcode as it is matched against print data: without the blanks and line breaks
// around it and, for GS1 input, without the scanner's leading symbology identifier. Group
// separators (U+001D) between GS1 fields are kept.
QString ScannedBarcodeText(const QString& scanned, bool gs1Input);

}  // namespace kp
