/*
 * Turns a cell value into the text a sheet shows for it, following a spreadsheet number format
 * code. The constructor cuts the code into sections at its semicolons; ParseSection makes a token
 * list of each, and FinishSection then settles the tokens whose meaning depends on their
 * neighbours, such as "m" or a comma. Format sends text to the text section and numbers to the
 * section picked by sign or condition, which is written as a date, a scientific number, a fraction
 * or a plain decimal. Numbers are written in two steps: DecimalDigits rounds to strings of digits,
 * then EmitNumber places them in the placeholders. Separators come from FormatSettings when a
 * value is formatted, not when the code is parsed.
 */
#include "platform/spreadsheet/NumberFormat.h"

#include "foundation/FormatSettings.h"

#include <QDate>

#include <cmath>
#include <cstdio>

namespace kp {

namespace {

using TTokenKind = TNumberFormat::TTokenKind;
using TToken = TNumberFormat::TToken;

// Unquoted ':' in a code is the regional time separator; this marks such literal tokens.
constexpr int kTimeSeparatorMark = 1;
// Unquoted ',' whose meaning (grouping, scaling or text) is settled once the section is read.
constexpr int kCommaMark = 2;

// English whatever the region. FormatDate indexes this with month() - 1 and cuts the name to three
// letters or one for the shorter codes.
const char* const kMonthNames[] = {"January",   "February", "March",    "April",
                                   "May",       "June",     "July",     "August",
                                   "September", "October",  "November", "December"};
// Monday comes first because QDate::dayOfWeek() returns 1 for Monday; FormatDate subtracts 1.
const char* const kDayNames[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                 "Friday", "Saturday", "Sunday"};

// With no digit to show, '0' writes a zero, '?' a space and '#' nothing; EmitNumber applies this.
bool IsPlaceholder(QChar c) { return c == '0' || c == '#' || c == '?'; }

// One token of these kinds makes FinishSection treat the whole section as a date. ParseSection
// itself yields Month for a run of "m"; FinishSection turns some of those into Minute later.
bool IsDateKind(TTokenKind kind) {
  switch (kind) {
    case TTokenKind::Year:
    case TTokenKind::Month:
    case TTokenKind::Day:
    case TTokenKind::Hour:
    case TTokenKind::Minute:
    case TTokenKind::Second:
    case TTokenKind::SubSecond:
    case TTokenKind::ElapsedHours:
    case TTokenKind::ElapsedMinutes:
    case TTokenKind::ElapsedSeconds:
    case TTokenKind::AmPm:
      return true;
    default:
      return false;
  }
}

// The width is a minimum: a longer number is not cut, so Pad(2024, 2) gives "2024". Callers that
// want two digits of a year reduce it first.
QString Pad(qint64 value, int width) { return QString::number(value).rightJustified(width, '0'); }

// round(value * 10^decimals) as decimal digits, split into the integer digits (no leading
// zeros, empty for 0) and exactly `decimals` fraction digits. The value is first taken to 15
// significant digits, as spreadsheets do, so 2.675 shows as 2.68 with two decimals.
void DecimalDigits(double value, int decimals, QString& intDigits, QString& fracDigits) {
  // The outputs are set before the early return, so zero, a negative or a non-finite value leaves
  // no integer digits and a fraction of zeros.
  intDigits.clear();
  fracDigits = QString(decimals, '0');
  // Written as !(value > 0) so that NaN, which fails every comparison, also returns here.
  if (!(value > 0) || !std::isfinite(value)) return;
  char buffer[64];
  // One digit before the point and 14 after make the 15 significant digits. The loop below keeps
  // digits only, so the decimal character the C locale uses does not matter.
  std::snprintf(buffer, sizeof buffer, "%.14e", value);
  QString digits;
  int i = 0;
  for (; buffer[i] != 0 && buffer[i] != 'e'; ++i) {
    if (buffer[i] >= '0' && buffer[i] <= '9') digits.append(QChar(buffer[i]));
  }
  const int exponent = buffer[i] == 'e' ? std::atoi(buffer + i + 1) : 0;
  // For 2.675 with two decimals the exponent is 0 and kept is 3: "267" stays, and the next digit,
  // 5, rounds it up to "268".
  const int kept = exponent + 1 + decimals;  // digits of round(value * 10^decimals)
  QString scaled;
  if (kept >= digits.size()) {
    // All 15 digits are wanted and more: 1e20 with no decimals keeps 21, so six zeros are added.
    scaled = digits + QString(kept - digits.size(), '0');
  } else if (kept < 0) {
    // The value is below a tenth of the last shown place and rounds to nothing: 0.001 with one
    // decimal gives kept = -1. At kept = 0 the branch below can still round up, so 0.06 with one
    // decimal becomes 0.1.
    scaled = QString();
  } else {
    scaled = digits.left(kept);
    if (digits.at(kept) >= '5') {
      // Carries the rounding leftwards through the nines.
      int k = kept - 1;
      for (; k >= 0; --k) {
        if (scaled.at(k) == '9') {
          scaled[k] = '0';
        } else {
          scaled[k] = QChar(scaled.at(k).unicode() + 1);
          break;
        }
      }
      // The carry ran past the first digit: 9.99 with one decimal keeps "99", which turns to "00"
      // and then "100", read as 10.0.
      if (k < 0) scaled.prepend('1');
    }
  }
  while (scaled.size() < decimals) scaled.prepend('0');
  // The text has at least `decimals` characters here, so both cuts are exact: 0.05 with two
  // decimals is "05", giving no integer digits and the fraction "05".
  intDigits = scaled.left(scaled.size() - decimals);
  fracDigits = scaled.right(decimals);
  int lead = 0;
  while (lead < intDigits.size() && intDigits.at(lead) == '0') ++lead;
  intDigits = intDigits.mid(lead);
}

// Text without a decimal separator is returned as it is, so the zeros of "100" stay.
QString TrimFraction(QString text) {
  const QChar decimal = FormatSettings().decimalSeparator;
  if (!text.contains(decimal)) return text;
  while (text.endsWith('0')) text.chop(1);
  if (text.endsWith(decimal)) text.chop(1);
  return text;
}

// Integer and fraction digits written into the placeholders of tokens[begin, end).
QString EmitNumber(const std::vector<TToken>& tokens, size_t begin, size_t end,
                   const QString& intDigits, const QString& fracDigits, bool grouping) {
  const TFormatSettings& fs = FormatSettings();
  // A first pass counts the placeholders, because the place value of an integer placeholder
  // depends on how many follow it.
  int intCount = 0;
  std::vector<QChar> fracPlaceholders;
  bool afterPoint = false;
  for (size_t t = begin; t < end; ++t) {
    if (tokens[t].kind == TTokenKind::DecimalPoint) afterPoint = true;
    if (tokens[t].kind != TTokenKind::Digit) continue;
    if (afterPoint) {
      fracPlaceholders.push_back(tokens[t].text.at(0));
    } else {
      ++intCount;
    }
  }
  // Last fraction place that must be written: one with a non-zero digit or a '0' placeholder. With
  // "0.0##", 1.5 stops at index 0 and shows "1.5", while 1.25 stops at index 1 and shows "1.25".
  int lastFrac = -1;
  for (int j = 0; j < static_cast<int>(fracPlaceholders.size()); ++j) {
    const QChar digit = j < fracDigits.size() ? fracDigits.at(j) : QChar('0');
    if (digit != '0' || fracPlaceholders[j] == '0') lastFrac = j;
  }

  QString out;
  auto emitIntDigit = [&](QChar c, int position) {
    out.append(c);
    // Position counts from the units, which are 0, so a separator follows the digits at positions
    // 3, 6 and so on, but not the units.
    if (grouping && position > 0 && position % 3 == 0) out.append(fs.thousandSeparator);
  };
  const int digitCount = static_cast<int>(intDigits.size());
  int intIndex = 0;
  int fracIndex = 0;
  afterPoint = false;
  for (size_t t = begin; t < end; ++t) {
    const TToken& token = tokens[t];
    switch (token.kind) {
      case TTokenKind::Digit:
        if (!afterPoint) {
          // The place this placeholder stands for, counted from the units.
          const int position = intCount - 1 - intIndex;
          if (intIndex == 0) {
            // Digits beyond the number of placeholders all go out ahead of the first one, so that
            // no digit is lost. With "#,##0" and 1234567 there are four placeholders: "1,23" is
            // written here and the placeholders add "4,567".
            for (int k = 0; k < digitCount - intCount; ++k)
              emitIntDigit(intDigits.at(k), digitCount - 1 - k);
          }
          if (position < digitCount) {
            emitIntDigit(intDigits.at(digitCount - 1 - position), position);
          } else if (token.text == "0") {
            // Padding zeros pass through the same grouping as real digits: "0,000" shows 5 as
            // "0,005".
            emitIntDigit('0', position);
          } else if (token.text == "?") {
            out.append(' ');
          }
          ++intIndex;
        } else {
          // Past lastFrac only '?' leaves a mark, a space that keeps decimal points aligned in a
          // column.
          if (fracIndex <= lastFrac) {
            out.append(fracIndex < fracDigits.size() ? fracDigits.at(fracIndex) : QChar('0'));
          } else if (token.text == "?") {
            out.append(' ');
          }
          ++fracIndex;
        }
        break;
      case TTokenKind::DecimalPoint:
        // A code such as ".00" has no placeholder for the integer digits, so they are written just
        // before the point: 12.5 shows as "12.50".
        if (intCount == 0) out.append(intDigits);
        out.append(fs.decimalSeparator);
        afterPoint = true;
        break;
      case TTokenKind::Percent:
        out.append('%');
        break;
      case TTokenKind::Literal:
        out.append(token.count == kTimeSeparatorMark ? QString(fs.timeSeparator) : token.text);
        break;
      default:
        break;
    }
  }
  if (intCount == 0 && !afterPoint && !fracPlaceholders.empty()) out.prepend(intDigits);
  return out;
}

}  // namespace

TNumberFormat::TNumberFormat() : code_(QStringLiteral("General")) {}

// Splits at semicolons that stand outside quotes, escapes and brackets. An empty or blank code is
// handled as General and gets no sections.
TNumberFormat::TNumberFormat(const QString& code) : code_(code) {
  if (code.trimmed().isEmpty() || code.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
    return;
  isGeneral_ = false;
  QString part;
  bool quoted = false;
  for (qsizetype i = 0; i < code.size(); ++i) {
    const QChar c = code.at(i);
    if (quoted) {
      // Quotes, backslashes and brackets are copied into the part unchanged, because ParseSection
      // reads them again to build its tokens.
      part.append(c);
      if (c == '"') quoted = false;
      continue;
    }
    if (c == '"') {
      quoted = true;
    } else if (c == '\\' || c == '_' || c == '*') {
      part.append(c);
      // The character after '\', '_' or '*' belongs to it, so an escaped semicolon or quote
      // neither splits the code nor opens a quoted text.
      if (i + 1 < code.size()) part.append(code.at(++i));
      continue;
    } else if (c == '[') {
      const qsizetype close = code.indexOf(']', i);
      if (close > i) {
        part.append(code.mid(i, close - i + 1));
        // The loop's own increment then steps past the bracket. An opening bracket that is never
        // closed is added like any other character.
        i = close;
        continue;
      }
    } else if (c == ';') {
      sections_.push_back(ParseSection(part));
      part.clear();
      continue;
    }
    part.append(c);
  }
  // The last section has no semicolon after it. This push also means sections_ has at least one
  // element for front(). A code that ends in ';' gets an empty last section, which shows nothing:
  // "0;" hides negative numbers.
  sections_.push_back(ParseSection(part));
  // Only the first section decides whether the whole format counts as a date.
  isDate_ = sections_.front().isDate;
}

// Reads one section from left to right. The order of the tests matters: "General" and "E+" must be
// tried before the single letter 'e', which means a year, and "AM/PM" before its letters are taken
// one by one. Meanings that need the whole section are left to FinishSection.
TNumberFormat::TSection TNumberFormat::ParseSection(const QString& text) {
  TSection section;
  auto literal = [&](const QString& s, int mark = 0) {
    section.tokens.push_back({TTokenKind::Literal, s, mark});
  };
  // Length of the run of one letter from i, ignoring case. Callers advance i by one less than the
  // run, since the loop adds the last step.
  auto run = [&](qsizetype i, QChar lower) {
    qsizetype n = 0;
    while (i + n < text.size() && text.at(i + n).toLower() == lower) ++n;
    return static_cast<int>(n);
  };
  // Set by a seconds code, so that a later ".0" is read as a fraction of a second and not as a
  // decimal point.
  bool seenSecond = false;
  bool seenPoint = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    const QChar lower = c.toLower();
    if (c == '"') {
      const qsizetype close = text.indexOf('"', i + 1);
      // A quote that is never closed takes the rest of the section as text.
      const qsizetype end = close < 0 ? text.size() : close;
      literal(text.mid(i + 1, end - i - 1));
      i = end;
    } else if (c == '\\') {
      if (i + 1 < text.size()) literal(QString(text.at(++i)));
    } else if (c == '_') {
      // The underscore asks for a gap as wide as the next character. That character is skipped and
      // one space stands for it, so "0_)" shows 5 as "5 ".
      ++i;
      literal(QStringLiteral(" "));
    } else if (c == '*') {
      ++i;  // a fill character repeats to the column width; the text shows none
    } else if (c == '[') {
      const qsizetype close = text.indexOf(']', i);
      // Without a closing bracket the rest of the section is dropped; the tokens read so far still
      // go through FinishSection.
      if (close < 0) break;
      const QString inner = text.mid(i + 1, close - i - 1);
      i = close;
      const QString innerLower = inner.toLower();
      if (!innerLower.isEmpty() && innerLower.count('h') == innerLower.size()) {
        // Only a bracket made entirely of one letter is an elapsed time. The number of letters is
        // the minimum width, so "[hh]" shows 5 hours as "05".
        section.tokens.push_back({TTokenKind::ElapsedHours, {}, static_cast<int>(inner.size())});
      } else if (!innerLower.isEmpty() && innerLower.count('m') == innerLower.size()) {
        section.tokens.push_back({TTokenKind::ElapsedMinutes, {}, static_cast<int>(inner.size())});
      } else if (!innerLower.isEmpty() && innerLower.count('s') == innerLower.size()) {
        section.tokens.push_back({TTokenKind::ElapsedSeconds, {}, static_cast<int>(inner.size())});
        seenSecond = true;
      } else if (inner.startsWith('$')) {
        const qsizetype dash = inner.indexOf('-');
        // The currency text lies between '$' and the dash: "[$EUR-407]" gives "EUR", and "[$-409]"
        // an empty text. With no dash, all that follows '$' is taken.
        literal(inner.mid(1, dash < 0 ? -1 : dash - 1));
      } else if (!inner.isEmpty() && QStringLiteral("<>=").contains(inner.at(0))) {
        qsizetype k = 0;
        while (k < inner.size() && QStringLiteral("<>=").contains(inner.at(k))) ++k;
        bool ok = false;
        // "[>=100]" is split into ">=" and 100. If the rest is not a number the section stays
        // without a condition.
        const double value = inner.mid(k).trimmed().toDouble(&ok);
        if (ok) {
          section.hasCondition = true;
          section.conditionOp = inner.left(k);
          section.conditionValue = value;
        }
      }
      // Colours, locales and other bracketed switches change nothing in the text.
    } else if (c == '@') {
      section.tokens.push_back({TTokenKind::TextValue, {}, 0});
    } else if (text.mid(i, 7).compare(QLatin1String("General"), Qt::CaseInsensitive) == 0) {
      section.tokens.push_back({TTokenKind::General, {}, 0});
      i += 6;
    } else if (IsPlaceholder(c)) {
      section.tokens.push_back({TTokenKind::Digit, QString(c), 0});
    } else if (c == '.') {
      if (seenSecond && i + 1 < text.size() && text.at(i + 1) == '0') {
        // The number of zeros is the number of sub-second digits, so "ss.00" asks for hundredths.
        const int n = run(i + 1, '0');
        section.tokens.push_back({TTokenKind::SubSecond, {}, n});
        i += n;
      } else if (!seenPoint) {
        section.tokens.push_back({TTokenKind::DecimalPoint, {}, 0});
        seenPoint = true;
      } else {
        literal(QStringLiteral("."));
      }
    } else if (c == ',') {
      // The comma cannot be judged yet, since its meaning depends on the placeholders to its
      // right.
      literal(QStringLiteral(","), kCommaMark);
    } else if (c == '%') {
      section.tokens.push_back({TTokenKind::Percent, {}, 0});
    } else if (lower == 'e' && i + 1 < text.size() &&
               (text.at(i + 1) == '+' || text.at(i + 1) == '-')) {
      // The sign is kept: with '+' a positive exponent is written with its sign, with '-' only a
      // negative one is.
      section.tokens.push_back({TTokenKind::Exponent, QString(text.at(i + 1)), 0});
      ++i;
    } else if (c == '/') {
      section.tokens.push_back({TTokenKind::FractionSlash, {}, 0});
    } else if (c == ':') {
      literal(QStringLiteral(":"), kTimeSeparatorMark);
    } else if (text.mid(i, 5).compare(QLatin1String("AM/PM"), Qt::CaseInsensitive) == 0) {
      // The text is kept as written, because FormatDate tells the long form from the short by its
      // length and copies its case.
      section.tokens.push_back({TTokenKind::AmPm, text.mid(i, 5), 0});
      i += 4;
    } else if (text.mid(i, 3).compare(QLatin1String("A/P"), Qt::CaseInsensitive) == 0) {
      section.tokens.push_back({TTokenKind::AmPm, text.mid(i, 3), 0});
      i += 2;
    } else if (lower == 'y' || lower == 'e') {
      const int n = run(i, lower);
      // The count is the number of digits shown: "y" and "yy" give 2, three or more give 4, and
      // 'e' gives 4 at any length.
      section.tokens.push_back({TTokenKind::Year, {}, lower == 'e' || n > 2 ? 4 : 2});
      i += n - 1;
    } else if (lower == 'm') {
      const int n = run(i, 'm');
      // Counts 1 and 2 are a number, 3 the short name, 4 the full name and 5 the first letter. One
      // or two may still become minutes in FinishSection.
      section.tokens.push_back({TTokenKind::Month, {}, std::min(n, 5)});
      i += n - 1;
    } else if (lower == 'd') {
      const int n = run(i, 'd');
      section.tokens.push_back({TTokenKind::Day, {}, std::min(n, 4)});
      i += n - 1;
    } else if (lower == 'h') {
      const int n = run(i, 'h');
      section.tokens.push_back({TTokenKind::Hour, {}, std::min(n, 2)});
      i += n - 1;
    } else if (lower == 's') {
      const int n = run(i, 's');
      section.tokens.push_back({TTokenKind::Second, {}, std::min(n, 2)});
      seenSecond = true;
      i += n - 1;
    } else {
      literal(QString(c));
    }
  }
  FinishSection(section);
  return section;
}

// Needs the complete token list, as it looks at tokens on both sides. Date sections are finished
// in the first half and return early; the rest is for number sections.
void TNumberFormat::FinishSection(TSection& section) {
  std::vector<TToken>& tokens = section.tokens;
  // A separate pass, because a date code at the end of the section changes how an earlier slash,
  // point or comma is read.
  for (const TToken& token : tokens) {
    if (IsDateKind(token.kind)) section.isDate = true;
    if (token.kind == TTokenKind::AmPm) section.twelveHour = true;
    if (token.kind == TTokenKind::TextValue) section.isText = true;
  }
  if (section.isDate) {
    // "m" next to hours or seconds is minutes; elsewhere it is the month.
    auto neighbour = [&](int from, int step) -> TTokenKind {
      // Skips text between codes, such as the colon in "h:mm". Literal as the result means there
      // is no code on that side.
      for (int k = from + step; k >= 0 && k < static_cast<int>(tokens.size()); k += step) {
        if (tokens[k].kind != TTokenKind::Literal) return tokens[k].kind;
      }
      return TTokenKind::Literal;
    };
    for (int k = 0; k < static_cast<int>(tokens.size()); ++k) {
      TToken& token = tokens[k];
      if (token.kind == TTokenKind::Month && token.count <= 2) {
        // In "m/d/yyyy h:mm" the first "m" has nothing before it and a slash after it, so it stays
        // a month; "mm" follows the hour and becomes minutes. In "mm:ss" the seconds after it
        // decide.
        const TTokenKind before = neighbour(k, -1);
        const TTokenKind after = neighbour(k, 1);
        if (before == TTokenKind::Hour || before == TTokenKind::ElapsedHours ||
            after == TTokenKind::Second || after == TTokenKind::ElapsedSeconds ||
            after == TTokenKind::SubSecond)
          token.kind = TTokenKind::Minute;
      } else if (token.kind == TTokenKind::FractionSlash) {
        // In a date these signs are plain text. The slash and the point become literals, and the
        // comma below loses its mark.
        token = {TTokenKind::Literal, QStringLiteral("/"), 0};
      } else if (token.kind == TTokenKind::DecimalPoint) {
        token = {TTokenKind::Literal, QStringLiteral("."), 0};
      } else if (token.kind == TTokenKind::Literal && token.count == kCommaMark) {
        token.count = 0;
      } else if (token.kind == TTokenKind::Hour) {
        section.hasHourCode = true;
      }
    }
    return;
  }
  // Number section: a comma between integer placeholders groups thousands; commas after the
  // last placeholder divide by 1000 each; any other comma is text.
  bool beforePoint = true;
  for (size_t k = 0; k < tokens.size(); ++k) {
    TToken& token = tokens[k];
    if (token.kind == TTokenKind::DecimalPoint) beforePoint = false;
    if (token.kind == TTokenKind::Percent) ++section.percentCount;
    if (token.kind == TTokenKind::Exponent) section.hasExponent = true;
    if (token.kind == TTokenKind::FractionSlash) section.hasFraction = true;
    if (token.kind != TTokenKind::Literal || token.count != kCommaMark) continue;
    // A comma directly after another one counts too, because handled commas keep a non-zero mark.
    // That is how both commas of "0,," are seen as following a digit.
    const bool digitBefore =
        k > 0 && (tokens[k - 1].kind == TTokenKind::Digit ||
                  (tokens[k - 1].kind == TTokenKind::Literal && tokens[k - 1].count != 0));
    bool digitAfter = false;
    // Looks past further commas only; a decimal point or other text ends the search. In "#,##0" a
    // digit is found, so the comma groups; in "0,.0" none is, so it scales.
    for (size_t n = k + 1; n < tokens.size(); ++n) {
      if (tokens[n].kind == TTokenKind::Digit) {
        digitAfter = true;
        break;
      }
      if (tokens[n].kind != TTokenKind::Literal || tokens[n].count != kCommaMark) break;
    }
    if (digitBefore && digitAfter && beforePoint) {
      section.grouping = true;
      // Marked and not erased at once, so that indexes stay valid and the next comma can still see
      // this one.
      token.count = -1;  // removed below
    } else if (digitBefore && !digitAfter) {
      ++section.scaleThousands;
      token.count = -1;
    } else {
      token.count = 0;
    }
  }
  std::erase_if(tokens,
                [](const TToken& t) { return t.kind == TTokenKind::Literal && t.count == -1; });
  // FormatFraction relies on this check: when the flag survives, a slash exists with a placeholder
  // before it and a token to read as denominator after it.
  if (section.hasFraction) {
    // A slash without placeholders on both sides is text.
    const auto slash = std::find_if(tokens.begin(), tokens.end(), [](const TToken& t) {
      return t.kind == TTokenKind::FractionSlash;
    });
    const bool before = slash != tokens.begin() && (slash - 1)->kind == TTokenKind::Digit;
    const bool after = slash + 1 != tokens.end() &&
                       ((slash + 1)->kind == TTokenKind::Digit ||
                        ((slash + 1)->kind == TTokenKind::Literal && !(slash + 1)->text.isEmpty() &&
                         (slash + 1)->text.at(0).isDigit()));
    if (!before || !after) {
      section.hasFraction = false;
      for (TToken& t : tokens)
        if (t.kind == TTokenKind::FractionSlash) t = {TTokenKind::Literal, QStringLiteral("/"), 0};
    }
  }
}

// Codes for the numeric ids that workbooks use without storing a code for them.
QString TNumberFormat::BuiltInCode(int id) {
  switch (id) {
    case 0:
      return QStringLiteral("General");
    case 1:
      return QStringLiteral("0");
    case 2:
      return QStringLiteral("0.00");
    case 3:
      return QStringLiteral("#,##0");
    case 4:
      return QStringLiteral("#,##0.00");
    case 5:
      return QStringLiteral("$#,##0_);($#,##0)");
    case 6:
      return QStringLiteral("$#,##0_);[Red]($#,##0)");
    case 7:
      return QStringLiteral("$#,##0.00_);($#,##0.00)");
    case 8:
      return QStringLiteral("$#,##0.00_);[Red]($#,##0.00)");
    case 9:
      return QStringLiteral("0%");
    case 10:
      return QStringLiteral("0.00%");
    case 11:
      return QStringLiteral("0.00E+00");
    case 12:
      return QStringLiteral("# ?/?");
    case 13:
      return QStringLiteral("# ?\?/?\?");
    // 14 is "the short date of the user's region"; the form Excel shows in its default region.
    case 14:
      return QStringLiteral("m/d/yyyy");
    case 15:
      return QStringLiteral("d-mmm-yy");
    case 16:
      return QStringLiteral("d-mmm");
    case 17:
      return QStringLiteral("mmm-yy");
    case 18:
      return QStringLiteral("h:mm AM/PM");
    case 19:
      return QStringLiteral("h:mm:ss AM/PM");
    case 20:
      return QStringLiteral("h:mm");
    case 21:
      return QStringLiteral("h:mm:ss");
    case 22:
      return QStringLiteral("m/d/yyyy h:mm");
    case 37:
      return QStringLiteral("#,##0 ;(#,##0)");
    case 38:
      return QStringLiteral("#,##0 ;[Red](#,##0)");
    case 39:
      return QStringLiteral("#,##0.00;(#,##0.00)");
    case 40:
      return QStringLiteral("#,##0.00;[Red](#,##0.00)");
    case 41:
      // The four sections are positive, negative, zero and text. Zero shows as " - ": a space for
      // "_(", nothing for the fill, the quoted dash and a space for "_)".
      return QStringLiteral("_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)");
    case 42:
      return QStringLiteral("_(\"$\"* #,##0_);_(\"$\"* \\(#,##0\\);_(\"$\"* \"-\"_);_(@_)");
    case 43:
      return QStringLiteral("_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"??_);_(@_)");
    case 44:
      return QStringLiteral("_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"??_);_(@_)");
    case 45:
      return QStringLiteral("mm:ss");
    case 46:
      return QStringLiteral("[h]:mm:ss");
    case 47:
      return QStringLiteral("mm:ss.0");
    case 48:
      return QStringLiteral("##0.0E+0");
    case 49:
      return QStringLiteral("@");
    default:
      break;
  }
  // East Asian date ids; shown in the short date form.
  if ((id >= 27 && id <= 36) || (id >= 50 && id <= 58)) return QStringLiteral("m/d/yyyy");
  // An id without a code gives an empty string, which the constructor handles as General.
  return {};
}

// Only numbers and text follow the code. Booleans and errors have their fixed texts, and an empty
// cell shows nothing even under "0".
QString TNumberFormat::Format(const TCellValue& value) const {
  switch (value.type) {
    case TCellType::ctEmpty:
      return {};
    case TCellType::ctNumber:
      return FormatNumber(value.number);
    case TCellType::ctBoolean:
      return value.number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case TCellType::ctText:
      return FormatText(value.text);
    case TCellType::ctError:
      return value.text;
  }
  return {};
}

QString TNumberFormat::FormatText(const QString& text) const {
  if (isGeneral_) return text;
  const TSection* textSection = nullptr;
  if (sections_.size() >= 4) {
    // A fourth section is the text section even without '@'; then only its literals show. With
    // ";;;" all four sections are empty and any text is hidden.
    textSection = &sections_[3];
  } else {
    // With fewer than four sections, the last one that holds '@' is used. If none does, the text
    // is shown unchanged.
    for (const TSection& s : sections_)
      if (s.isText) textSection = &s;
  }
  if (!textSection) return text;
  QString out;
  for (const TToken& token : textSection->tokens) {
    if (token.kind == TTokenKind::TextValue) {
      out.append(text);
    } else if (token.kind == TTokenKind::Literal) {
      out.append(token.count == kTimeSeparatorMark ? QString(FormatSettings().timeSeparator)
                                                   : token.text);
    }
  }
  return out;
}

// An operator not listed here, "=" included, is tested as equality.
bool TNumberFormat::ConditionHolds(const TSection& section, double value) {
  const QString& op = section.conditionOp;
  const double limit = section.conditionValue;
  if (op == "<") return value < limit;
  if (op == "<=") return value <= limit;
  if (op == ">") return value > limit;
  if (op == ">=") return value >= limit;
  if (op == "<>") return value != limit;
  return value == limit;
}

// Picks the section for the value and decides whether a minus sign is added.
QString TNumberFormat::FormatNumber(double value) const {
  if (isGeneral_) return General(value);
  if (!std::isfinite(value)) return QStringLiteral("#NUM!");
  std::vector<const TSection*> numeric;
  // Text sections are left out, so "0;@" has a single number section and shows -5 as "-5", not
  // through '@'. A section with date codes counts even if it also holds '@'.
  for (size_t k = 0; k < sections_.size() && k < 3; ++k) {
    if (!sections_[k].isText || sections_[k].isDate) numeric.push_back(&sections_[k]);
  }
  if (numeric.empty()) return General(value);
  const bool conditional = std::any_of(numeric.begin(), numeric.end(),
                                       [](const TSection* s) { return s->hasCondition; });
  if (conditional) {
    for (size_t k = 0; k < numeric.size(); ++k) {
      const TSection* s = numeric[k];
      // The first match wins, and a section without a condition matches any value. With
      // "[<1]0.00;0", 0.5 shows as "0.50" and 5 as "5".
      if (!s->hasCondition || ConditionHolds(*s, value)) {
        // A second section that stands for negative numbers writes its own sign.
        const bool ownSign =
            k == 1 && s->hasCondition && s->conditionOp.startsWith('<') && s->conditionValue <= 0;
        // With "[>=0]0;[<0](0)" the value -5 goes in as 5 without a minus and shows as "(5)";
        // otherwise it would be "-(5)".
        return FormatWithSection(*s, ownSign ? std::fabs(value) : value, !ownSign);
      }
    }
    return General(value);
  }
  // A separate negative section brings its own sign or brackets, so it gets the magnitude: "0;(0)"
  // shows -5 as "(5)".
  if (value < 0 && numeric.size() >= 2) return FormatWithSection(*numeric[1], -value, false);
  if (value == 0 && numeric.size() >= 3) return FormatWithSection(*numeric[2], 0, false);
  return FormatWithSection(*numeric[0], value, true);
}

QString TNumberFormat::FormatWithSection(const TSection& section, double value,
                                         bool showMinus) const {
  if (section.isDate) {
    // Past 9999-12-31 (or not a number) there is no date to show.
    if (!(value >= 0 && value < 2958466.0)) return General(value);
    return FormatDate(section, value);
  }
  const bool negative = value < 0;
  double magnitude = std::fabs(value);
  // Applied before rounding, so the decimals refer to the shown number: 0.256 with "0%" becomes
  // 25.6 and shows "26%". EmitNumber writes the sign itself.
  for (int k = 0; k < section.percentCount; ++k) magnitude *= 100;
  // With "0.0,," 1234567 is divided twice, to 1.234567, and shows "1.2".
  for (int k = 0; k < section.scaleThousands; ++k) magnitude /= 1000;
  QString text;
  if (section.hasExponent) {
    text = FormatScientific(section, magnitude);
  } else if (section.hasFraction) {
    text = FormatFraction(section, magnitude);
  } else {
    text = FormatDecimal(section, magnitude);
  }
  // The minus goes before the whole text, leading literals included: "$0" shows -5 as "-$5".
  if (negative && showMinus) text.prepend('-');
  return text;
}

QString TNumberFormat::FormatDecimal(const TSection& section, double value) {
  int fracCount = 0;
  bool afterPoint = false;
  bool hasGeneral = false;
  for (const TToken& token : section.tokens) {
    if (token.kind == TTokenKind::DecimalPoint) afterPoint = true;
    if (token.kind == TTokenKind::Digit && afterPoint) ++fracCount;
    if (token.kind == TTokenKind::General) hasGeneral = true;
  }
  // "General" inside a longer code writes the number its own way with the literals around it;
  // digit placeholders in that section are not used.
  if (hasGeneral) {
    QString out;
    for (const TToken& token : section.tokens) {
      if (token.kind == TTokenKind::General) out.append(General(value));
      if (token.kind == TTokenKind::Literal) out.append(token.text);
    }
    return out;
  }
  QString intDigits;
  QString fracDigits;
  // Rounds at the last fraction placeholder of any kind; EmitNumber then drops zeros that fall on
  // '#'.
  DecimalDigits(value, fracCount, intDigits, fracDigits);
  return EmitNumber(section.tokens, 0, section.tokens.size(), intDigits, fracDigits,
                    section.grouping);
}

QString TNumberFormat::FormatScientific(const TSection& section, double value) {
  const auto& tokens = section.tokens;
  size_t expAt = 0;
  while (expAt < tokens.size() && tokens[expAt].kind != TTokenKind::Exponent) ++expAt;
  int intCount = 0;
  int fracCount = 0;
  bool afterPoint = false;
  // Set when the first integer placeholder is '#' and others follow, as in "##0.0E+0". The
  // exponent is then a multiple of the number of integer placeholders, here 3.
  bool engineering = false;
  for (size_t k = 0; k < expAt; ++k) {
    if (tokens[k].kind == TTokenKind::DecimalPoint) afterPoint = true;
    if (tokens[k].kind != TTokenKind::Digit) continue;
    if (afterPoint) {
      ++fracCount;
    } else {
      if (intCount == 0 && tokens[k].text == "#") engineering = true;
      ++intCount;
    }
  }
  intCount = std::max(intCount, 1);
  engineering = engineering && intCount > 1;
  int exponent = 0;
  QString intDigits;
  QString fracDigits;
  if (value > 0) {
    exponent = static_cast<int>(std::floor(std::log10(value)));
    auto align = [&](int e) {
      // Rounds down for negative exponents too: 0.00012 has exponent -4, which aligns to -6, so it
      // shows as "120.0E-6".
      if (engineering)
        return static_cast<int>(std::floor(e / static_cast<double>(intCount))) * intCount;
      // Leaves as many integer digits as there are placeholders: "00.0E+0" takes 12345 from
      // exponent 4 to 3 and shows "12.3E+3".
      return e - (intCount - 1);
    };
    exponent = align(exponent);
    DecimalDigits(value / std::pow(10.0, exponent), fracCount, intDigits, fracDigits);
    // Rounding may add a digit: 9.999 with "0.00E+00" gives "10" and "00". The exponent is raised
    // and the mantissa worked out again, giving "1.00E+01".
    if (intDigits.size() > intCount) {
      exponent = engineering ? exponent + intCount : exponent + 1;
      DecimalDigits(value / std::pow(10.0, exponent), fracCount, intDigits, fracDigits);
    }
  }
  QString out = EmitNumber(tokens, 0, expAt, intDigits, fracDigits, false);
  if (expAt < tokens.size()) {
    out.append('E');
    if (exponent < 0) {
      out.append('-');
    } else if (tokens[expAt].text == "+") {
      out.append('+');
    }
    int expDigits = 0;
    size_t k = expAt + 1;
    // Only '0' placeholders set the minimum width of the exponent; a longer exponent is written in
    // full.
    for (; k < tokens.size() && tokens[k].kind == TTokenKind::Digit; ++k)
      if (tokens[k].text == "0") ++expDigits;
    out.append(Pad(std::abs(exponent), expDigits));
    for (; k < tokens.size(); ++k)
      if (tokens[k].kind == TTokenKind::Literal) out.append(tokens[k].text);
  }
  return out;
}

QString TNumberFormat::FormatFraction(const TSection& section, double value) {
  const auto& tokens = section.tokens;
  // The search has no end test. It may run only for a section whose hasFraction is set, as
  // FinishSection guarantees a slash there.
  size_t slash = 0;
  while (tokens[slash].kind != TTokenKind::FractionSlash) ++slash;
  // Placeholders that touch the slash are the numerator; those further left, as the '#' in "#
  // ?/?", are the whole part.
  size_t numBegin = slash;
  while (numBegin > 0 && tokens[numBegin - 1].kind == TTokenKind::Digit) --numBegin;
  bool hasWhole = false;
  for (size_t k = 0; k < numBegin; ++k)
    if (tokens[k].kind == TTokenKind::Digit) hasWhole = true;
  size_t denEnd = slash + 1;
  int denDigits = 0;
  int fixedDen = 0;
  if (tokens[denEnd].kind == TTokenKind::Literal) {
    fixedDen = tokens[denEnd].text.toInt();
    ++denEnd;
  } else {
    while (denEnd < tokens.size() && tokens[denEnd].kind == TTokenKind::Digit) {
      ++denDigits;
      ++denEnd;
    }
  }
  // Without a whole part the fraction may exceed one: "?/?" shows 1.5 as "3/2".
  double whole = hasWhole ? std::floor(value) : 0;
  const double frac = value - whole;
  qint64 num = 0;
  qint64 den = 1;
  if (fixedDen > 0) {
    den = fixedDen;
    num = std::llround(frac * den);
  } else {
    // The largest denominator that fits the placeholders, 99 for two. The limit of four digits
    // keeps the search below to 9999 steps.
    const int maxDen = static_cast<int>(std::pow(10, std::min(denDigits, 4))) - 1;
    // Larger than any possible error, as the nearest numerator is at most a half away, so the
    // first denominator is accepted.
    double best = 2;
    for (int d = 1; d <= std::max(maxDen, 1); ++d) {
      const qint64 n = std::llround(frac * d);
      const double error = std::fabs(frac - static_cast<double>(n) / d);
      // A later denominator must be better by a margin, so the smallest of equal fractions stays:
      // 0.5 gives 1/2 and not 2/4.
      if (error < best - 1e-12) {
        best = error;
        num = n;
        den = d;
      }
    }
  }
  // The fraction rounded up to one: 1.99 with "# ?/?" is nearest to 1/1 and shows as "2".
  if (hasWhole && num == den) {
    whole += 1;
    num = 0;
  }
  QString out;
  QString wholeDigits;
  QString none;
  DecimalDigits(whole, 0, wholeDigits, none);
  // DecimalDigits gives no digits for zero, so a value such as 0.02 with "# ?/?" would otherwise
  // have an empty whole part.
  if (hasWhole && wholeDigits.isEmpty() && num == 0) wholeDigits = QStringLiteral("0");
  out = EmitNumber(tokens, 0, numBegin, wholeDigits, none, section.grouping);
  // With no fraction left, only the whole part is shown, without the spaces meant to set it apart.
  if (hasWhole && num == 0) return out.trimmed().isEmpty() ? QStringLiteral("0") : out.trimmed();
  out.append(EmitNumber(tokens, numBegin, slash, QString::number(num), none, false));
  out.append('/');
  const QString denText = QString::number(den);
  // Pads on the right, so the slashes of a column stay in line.
  out.append(denDigits > 0 ? denText.leftJustified(denDigits, ' ') : denText);
  for (size_t k = denEnd; k < tokens.size(); ++k)
    if (tokens[k].kind == TTokenKind::Literal) out.append(tokens[k].text);
  return out;
}

// Rounds the value once, to the smallest unit shown, and takes every field from that count, so
// that a carry reaches the minutes, the hours and the day alike.
QString TNumberFormat::FormatDate(const TSection& section, double value) {
  int subDigits = 0;
  for (const TToken& token : section.tokens)
    if (token.kind == TTokenKind::SubSecond) subDigits = std::max(subDigits, token.count);
  // Parts of a second go down to milliseconds at most, however many zeros the code has.
  const qint64 unitsPerSecond = static_cast<qint64>(std::pow(10, std::min(subDigits, 3)));
  const qint64 unitsPerDay = 86400 * unitsPerSecond;
  // With "hh:mm" the unit is a second: 0.999999 of a day is 86399.9 seconds, rounds to 86400 and
  // shows as 00:00 of the next day.
  const qint64 units = std::llround(value * static_cast<double>(unitsPerDay));
  const qint64 days = units / unitsPerDay;
  const qint64 dayUnits = units % unitsPerDay;
  // Counted from day 0 and not from midnight, for the elapsed codes: 1.5 with "[h]" shows 36.
  const qint64 totalSeconds = units / unitsPerSecond;
  // Day 0 is 1899-12-30, so 45292 is 2024-01-01.
  const QDate date = QDate(1899, 12, 30).addDays(days);
  // Needed after the caller's range check, because rounding can carry the last moment of 9999 into
  // the next year.
  if (!date.isValid() || date.year() > 9999) return General(value);
  const int hour = static_cast<int>(dayUnits / unitsPerSecond / 3600);
  const int minute = static_cast<int>(dayUnits / unitsPerSecond / 60 % 60);
  const int second = static_cast<int>(dayUnits / unitsPerSecond % 60);
  const qint64 sub = dayUnits % unitsPerSecond;
  const TFormatSettings& fs = FormatSettings();

  QString out;
  for (const TToken& token : section.tokens) {
    switch (token.kind) {
      case TTokenKind::Year:
        out.append(token.count == 2 ? Pad(date.year() % 100, 2) : Pad(date.year(), 4));
        break;
      case TTokenKind::Month:
        if (token.count <= 2) {
          out.append(Pad(date.month(), token.count));
        } else {
          const QString name = QLatin1String(kMonthNames[date.month() - 1]);
          out.append(token.count == 3 ? name.left(3) : token.count == 4 ? name : name.left(1));
        }
        break;
      case TTokenKind::Day:
        if (token.count <= 2) {
          out.append(Pad(date.day(), token.count));
        } else {
          const QString name = QLatin1String(kDayNames[date.dayOfWeek() - 1]);
          out.append(token.count == 3 ? name.left(3) : name);
        }
        break;
      case TTokenKind::Hour: {
        int h = hour;
        if (section.twelveHour) {
          // Midnight and noon both leave 0 and are shown as 12.
          h = hour % 12;
          if (h == 0) h = 12;
        }
        out.append(Pad(h, token.count));
        break;
      }
      case TTokenKind::Minute:
        out.append(Pad(minute, token.count));
        break;
      case TTokenKind::Second:
        out.append(Pad(second, token.count));
        break;
      case TTokenKind::SubSecond:
        out.append(fs.decimalSeparator);
        // Padded first, so that 7 hundredths read "07", then cut to this token's own width. A
        // narrower token beside a wider one drops digits without rounding.
        out.append(Pad(sub, std::min(subDigits, 3)).left(token.count));
        break;
      case TTokenKind::ElapsedHours:
        out.append(Pad(totalSeconds / 3600, token.count));
        break;
      case TTokenKind::ElapsedMinutes:
        out.append(Pad(totalSeconds / 60, token.count));
        break;
      case TTokenKind::ElapsedSeconds:
        out.append(Pad(totalSeconds, token.count));
        break;
      case TTokenKind::AmPm: {
        const bool pm = hour >= 12;
        const QString& form = token.text;
        if (form.size() == 3) {
          // In the three-character form the letters stand at 0 and 2 around the slash and are
          // copied with their case.
          out.append(form.at(pm ? 2 : 0));
        } else {
          const bool lowerCase = form.at(0).isLower();
          const QString word = pm ? QStringLiteral("PM") : QStringLiteral("AM");
          out.append(lowerCase ? word.toLower() : word);
        }
        break;
      }
      case TTokenKind::Literal:
        out.append(token.count == kTimeSeparatorMark ? QString(fs.timeSeparator) : token.text);
        break;
      case TTokenKind::Digit:
        // Zeros in a date section that do not follow the seconds stay as zeros; '#' and '?' show
        // nothing.
        out.append(token.text == "0" ? QStringLiteral("0") : QString());
        break;
      default:
        break;
    }
  }
  return out;
}

// Shows as many digits as fit in 11 characters, the minus sign included, and changes to exponent
// form when plain digits do not fit or the number is very small.
QString TNumberFormat::General(double value) {
  if (value == 0) return QStringLiteral("0");
  if (!std::isfinite(value)) return QStringLiteral("#NUM!");
  const QChar decimal = FormatSettings().decimalSeparator;
  const bool negative = value < 0;
  const double magnitude = std::fabs(value);
  const int width = negative ? 10 : 11;
  const int exponent = static_cast<int>(std::floor(std::log10(magnitude)));
  QString text;
  if (exponent < width && exponent > -5) {
    const int intLength = std::max(exponent, 0) + 1;
    // What is left after the integer digits and the separator: 1/3 gets nine decimals and shows
    // "0.333333333".
    const int decimals = std::max(width - intLength - 1, 0);
    QString intDigits;
    QString fracDigits;
    DecimalDigits(magnitude, decimals, intDigits, fracDigits);
    // Rounding can add a digit that no longer fits: 99999999999.9 rounds to twelve digits, so it
    // goes on to the exponent form and shows as "1E+11".
    if (intDigits.size() <= width) {
      text = (intDigits.isEmpty() ? QStringLiteral("0") : intDigits);
      if (decimals > 0) text += decimal + fracDigits;
      text = TrimFraction(text);
      if (text != "0") return negative ? '-' + text : text;
    }
  }
  // Exponent form: mantissa digits as the width allows beside "E+XX".
  int e = exponent;
  const int expLength = std::abs(e) >= 100 ? 5 : 4;
  // The 2 stands for the leading digit and the separator. 123456789012 has 11 - 4 - 2 = 5 decimals
  // and shows "1.23457E+11"; its negative has one fewer.
  const int decimals = std::max(width - expLength - 2, 0);
  QString intDigits;
  QString fracDigits;
  DecimalDigits(magnitude / std::pow(10.0, e), decimals, intDigits, fracDigits);
  // The mantissa rounded up to 10, so it is worked out again with the next exponent.
  if (intDigits.size() > 1) {
    ++e;
    DecimalDigits(magnitude / std::pow(10.0, e), decimals, intDigits, fracDigits);
  }
  text = TrimFraction(intDigits + decimal + fracDigits);
  text += (e < 0 ? QStringLiteral("E-") : QStringLiteral("E+")) + Pad(std::abs(e), 2);
  return negative ? '-' + text : text;
}

}  // namespace kp
