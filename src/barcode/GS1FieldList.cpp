/*
 * Splits GS1 element strings into fields and writes them back in a bracket notation. Bracketed and
 * raw input are first brought to one form, lines of raw AIs and data in which a line break ends a
 * variable-length field, and a single loop then cuts the lines into fields. That loop finds each
 * AI in a fixed table and takes its length from the first two digits. The rewriting functions keep
 * their input when parsing fails.
 */
#include "barcode/GS1FieldList.h"

#include <QRegularExpression>
#include <QStringList>

namespace kp {

namespace {

const QString kWrongString = QStringLiteral("Wrong GS1 string.");
const QString kNoAI = QStringLiteral("Wrong GS1 string. No AI.");
const QString kLineBreak = QStringLiteral("\r\n");

// Both ends are included. Numbers lose leading zeros, which is why 00, 01 and 02 are added as
// text.
void AddRange(std::vector<QString>& table, int first, int last) {
  for (int ai = first; ai <= last; ++ai) table.push_back(QString::number(ai));
}

// No entry begins with another, so at most one AI matches a text. Adding 23 beside 235 would break
// this and make the table order decide.
std::vector<QString> BuildAITable() {
  std::vector<QString> table;
  for (const char* ai : {"00", "01", "02"}) table.push_back(QLatin1String(ai));
  AddRange(table, 10, 13);
  AddRange(table, 15, 17);
  AddRange(table, 20, 22);
  table.push_back(QStringLiteral("235"));
  AddRange(table, 240, 243);
  AddRange(table, 250, 251);
  AddRange(table, 253, 255);
  table.push_back(QStringLiteral("30"));
  // Measures: a three-digit group followed by the decimal point position 0 to 5.
  for (const auto& [first, last] : {std::pair{310, 316}, {320, 337}, {340, 357}, {360, 369}}) {
    for (int group = first; group <= last; ++group) AddRange(table, group * 10, group * 10 + 5);
  }
  table.push_back(QStringLiteral("37"));
  AddRange(table, 3900, 3943);
  AddRange(table, 400, 403);
  AddRange(table, 410, 417);
  AddRange(table, 420, 427);
  AddRange(table, 7001, 7010);
  AddRange(table, 7020, 7023);
  AddRange(table, 7030, 7040);
  AddRange(table, 710, 714);
  AddRange(table, 7230, 7240);
  AddRange(table, 8001, 8013);
  AddRange(table, 8017, 8020);
  table.push_back(QStringLiteral("8026"));
  AddRange(table, 8110, 8112);
  table.push_back(QStringLiteral("8200"));
  AddRange(table, 90, 99);
  return table;
}

// Leading and trailing characters up to code 32 go, group separators among them.
QString TrimControls(const QString& text) {
  qsizetype first = 0;
  qsizetype last = text.size();
  while (first < last && text[first].unicode() <= 32) ++first;
  while (last > first && text[last - 1].unicode() <= 32) --last;
  return text.mid(first, last - first);
}

// Rewrites "(01)…(10)…" or "[01]…[10]…" as raw AIs, a line break ending each variable-length
// field where the next bracketed AI began. False with the error when a bracket holds no AI.
bool BracketsToLines(QString& text, QString& error) {
  static const QRegularExpression round(QStringLiteral("(\\()([0-9]+?)(\\))"));
  static const QRegularExpression square(QStringLiteral("(\\[)([0-9]+?)(\\])"));
  // The first character fixes the bracket kind for the whole text; brackets of the other kind stay
  // as data.
  const QRegularExpression& pattern = text.startsWith(u'(') ? round : square;

  QString result;
  qsizetype copied = 0;
  bool previousVariable = false;
  bool first = true;
  auto matches = pattern.globalMatch(text);
  while (matches.hasNext()) {
    const QRegularExpressionMatch match = matches.next();
    const QString digits = match.captured(2);
    const std::optional<TGS1Field> field = FindGS1AI(digits);
    if (!field) {
      error = kNoAI;
      return false;
    }
    result += QStringView(text).mid(copied, match.capturedStart() - copied);
    // Fixed-length fields need no break, as the parser cuts them by length:
    // (01)12345678901234(21)123(91)45 becomes 011234567890123421123, a line break and 9145.
    if (!first && previousVariable) result += kLineBreak;
    result += digits;
    copied = match.capturedEnd();
    previousVariable = field->length < 0;
    first = false;
  }
  result += QStringView(text).mid(copied);
  text = result;
  return true;
}

}  // namespace

const std::vector<QString>& GS1AITable() {
  static const std::vector<QString> table = BuildAITable();
  return table;
}

// The pointer refers into items and must not be used after the list is changed or cleared.
const TGS1Field* TGS1FieldList::GetGS1FieldByAI(const QString& ai) const {
  for (const TGS1Field& field : items) {
    if (field.AI == ai) return &field;
  }
  return nullptr;
}

// The result counts the AI's own digits: 01 gives 16 for 2 + 14, 3100 gives 10 for 4 + 6, and 410
// gives 16 for 3 + 13. AI 10 is variable, so the range of 8 starts at 11.
int GetGS1ElementLength(const QString& aiPrefix) {
  const QString p = aiPrefix.left(2);
  if (p == QLatin1String("00")) return 20;
  if (p == QLatin1String("01") || p == QLatin1String("02") || p == QLatin1String("03")) return 16;
  if (p == QLatin1String("04")) return 18;
  if (p.size() == 2 && p[0] == u'1' && p[1] >= u'1' && p[1] <= u'9') return 8;
  if (p == QLatin1String("20")) return 4;
  if (p.size() == 2 && p[0] == u'3' && p[1] >= u'1' && p[1] <= u'6') return 10;
  if (p == QLatin1String("41")) return 16;
  return -1;
}

std::optional<TGS1Field> FindGS1AI(const QString& text) {
  for (const QString& ai : GS1AITable()) {
    if (text.startsWith(ai)) {
      TGS1Field field;
      field.AI = ai;
      field.AI_length = static_cast<int>(ai.size());
      field.length = GetGS1ElementLength(ai);
      return field;
    }
  }
  return std::nullopt;
}

// Text that is empty after trimming gives an empty list and no error.
void ParseGS1String(const QString& text, TGS1FieldList& list, QString& error) {
  error.clear();
  list.Clear();
  QString work = TrimControls(text);
  if (work.isEmpty()) return;

  if (work.startsWith(u'(') || work.startsWith(u'[')) {
    if (!BracketsToLines(work, error)) return;
  } else {
    work.replace(QChar(kGS1GroupSeparator), kLineBreak);
  }

  // "\r\n" must be the first alternative, or each pair would split twice and leave an empty line,
  // which is an error below.
  static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
  for (const QString& line : work.split(lineBreak)) {
    if (line.isEmpty()) {
      error = kWrongString;
      return;
    }
    QStringView rest(line);
    while (!rest.isEmpty()) {
      std::optional<TGS1Field> field = FindGS1AI(rest.toString());
      if (!field) {
        error = kNoAI;
        return;
      }
      // A variable-length field takes the rest of its line, even digits that look like an AI:
      // 10ABC2112 is one field with data ABC2112.
      if (field->length < 0) {
        field->data = rest.mid(field->AI_length).toString();
        rest = {};
      } else {
        // Data lengths are not checked: a short field takes what the line has.
        field->data = rest.mid(field->AI_length, field->length - field->AI_length).toString();
        rest = field->length < rest.size() ? rest.mid(field->length) : QStringView();
      }
      list.items.push_back(std::move(*field));
    }
  }
}

// Parses into a list of its own, so a partial result never reaches the text. No separator is
// written, so only the prefix shows where a variable-length field ends.
void RebuildGS1String(QString& text, const QString& prefix, const QString& suffix, QString& error) {
  TGS1FieldList list;
  ParseGS1String(text, list, error);
  if (!error.isEmpty()) return;
  QString result;
  for (const TGS1Field& field : list.items) result += prefix + field.AI + suffix + field.data;
  text = result;
}

// Round brackets are swapped by pattern, without looking up the AI; only the as-is form goes
// through the parser.
QString ConvertGS1ToSquareBrackets(const QString& text, int aiNotation) {
  if (text.isEmpty()) return text;
  if (aiNotation == kAINotationRoundBrackets) {
    static const QRegularExpression round(QStringLiteral("(\\()([^()]+?)(\\))"));
    QString result = text;
    return result.replace(round, QStringLiteral("[\\2]"));
  }
  if (aiNotation == kAINotationAsIs) {
    QString result = text;
    QString error;
    RebuildGS1String(result, QStringLiteral("["), QStringLiteral("]"), error);
    return result;
  }
  return text;
}

QString RemoveSymbologyIdentifier(const QString& text) {
  static const QStringList identifiers = {QStringLiteral("]C1"), QStringLiteral("]e0"),
                                          QStringLiteral("]e1"), QStringLiteral("]e2"),
                                          QStringLiteral("]d2"), QStringLiteral("]Q3")};
  if (text.size() >= 3 && identifiers.contains(text.left(3))) return text.mid(3);
  return text;
}

QString ScannedBarcodeText(const QString& scanned, bool gs1Input) {
  const QString text = scanned.trimmed();
  // The first trim puts the identifier at the start, where it is looked for; the second removes
  // blanks that followed it.
  return gs1Input ? RemoveSymbologyIdentifier(text).trimmed() : text;
}

}  // namespace kp
