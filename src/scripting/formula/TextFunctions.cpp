/*
 * Text functions for formulas, each working on the text of the call's piped value and of its
 * arguments. A function first turns these into text or counts with the Try helpers and returns
 * without setting a result when one cannot be converted; some set the text type beforehand, so
 * that it stands even then. Positions and indexes are 1-based in formulas and shifted to Qt's
 * 0-based ones here. Replacement and splitting share one case-insensitive pattern builder, whose
 * patterns are checked for validity before use.
 */
#include "scripting/formula/TextFunctions.h"

#include "foundation/Crypto.h"
#include "foundation/TextUtils.h"
#include "scripting/formula/FormulaFunctions.h"
#include "scripting/formula/FormulaValue.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace kp {

namespace {

// A count or position: the argument's float conversion truncated toward zero.
bool TryCount(const QVariant& value, qint64& count) {
  double number = 0;
  if (!TryVariantToFloat(value, number) || std::isnan(number)) return false;
  // The clamp keeps the cast to a 64-bit integer defined, also for infinities, and the sum of two
  // such counts still fits 64 bits. NaN is refused above because clamping does not remove it.
  constexpr double kLimit = 4.6e18;
  count = static_cast<qint64>(std::trunc(std::clamp(number, -kLimit, kLimit)));
  return true;
}

// False both for an absent argument and for one without a text, so callers that treat it as
// optional cannot tell the two apart.
bool TryArgText(const TFunctionCall& call, int index, QString& text) {
  return call.HasArg(index) && TryValueText(call.Arg(index), text);
}

// Covers U+0000 to U+0020 only; a no-break space (U+00A0) is not trimmed.
bool IsAsciiBlankOrControl(QChar c) { return c.unicode() <= 32; }

// With the Unicode option \w, \d and \b follow Unicode properties, so they work on Cyrillic
// letters as well. An ill-formed pattern does not raise here; the callers test isValid.
QRegularExpression CaseFreePattern(const QString& pattern) {
  return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption |
                                         QRegularExpression::UseUnicodePropertiesOption);
}

// The replacement text for one match: \n, $n and ${n} stand for group n, $& for the match,
// "\\" for a backslash and "$$" for a dollar sign.
QString ExpandReplacement(const QString& replacement, const QRegularExpressionMatch& match) {
  QString result;
  const qsizetype n = replacement.size();
  // Reads at most two digits and moves i past them, so "$123" means group 12 followed by a plain
  // "3". Returns false, with i unmoved, when there is no digit.
  const auto readNumber = [&](qsizetype& i, int& group) {
    const qsizetype start = i;
    group = 0;
    while (i < n && replacement.at(i).isDigit() && i - start < 2) {
      group = group * 10 + replacement.at(i).digitValue();
      ++i;
    }
    return i > start;
  };
  for (qsizetype i = 0; i < n;) {
    const QChar c = replacement.at(i);
    // A marker at the very end of the text has nothing to introduce and is copied as it stands.
    if ((c == u'\\' || c == u'$') && i + 1 < n) {
      const QChar next = replacement.at(i + 1);
      qsizetype j = i + 1;
      int group = 0;
      // Tested before the group forms, so "$$1" gives "$1" as plain text.
      if (next == c) {
        result += c;
        i += 2;
        continue;
      }
      if (c == u'$' && next == u'&') {
        result += match.captured(0);
        i += 2;
        continue;
      }
      // The braces hold a number or a group name. Without a closing brace the code falls through,
      // finds no digit and copies the dollar sign literally.
      if (c == u'$' && next == u'{') {
        const qsizetype close = replacement.indexOf(u'}', i + 2);
        if (close > 0) {
          const QString name = replacement.mid(i + 2, close - i - 2);
          bool isNumber = false;
          const int number = name.toInt(&isNumber);
          // A group that does not exist or did not take part in the match gives an empty text.
          result += isNumber ? match.captured(number) : match.captured(name);
          i = close + 1;
          continue;
        }
      }
      if (readNumber(j, group)) {
        result += match.captured(group);
        i = j;
        continue;
      }
    }
    // A marker before some other character stays in the text, and that character is handled on the
    // next turn: "\$1" gives a backslash and then group 1.
    result += c;
    ++i;
  }
  return result;
}

}  // namespace

void EvalString(TFunctionCall& call) {
  QString text;
  if (TryValueText(call.Value(), text)) call.SetResult(text, ptString);
}

// A count of 0 or less is answered here with an empty text, because QString::left returns the
// whole text for a negative count. A count beyond the end gives the whole text.
void EvalLeft(TFunctionCall& call) {
  QString text;
  qint64 count = 0;
  if (!TryValueText(call.Value(), text) || !call.HasArg(0) || !TryCount(call.Arg(0), count)) return;
  call.SetResult(count <= 0 ? QString() : text.left(count), ptString);
}

void EvalRight(TFunctionCall& call) {
  QString text;
  qint64 count = 0;
  if (!TryValueText(call.Value(), text) || !call.HasArg(0) || !TryCount(call.Arg(0), count)) return;
  // A count longer than the text means the whole text.
  count = std::min<qint64>(count, text.size());
  call.SetResult(count <= 0 ? QString() : text.right(count), ptString);
}

// With fewer than two arguments the text comes back whole. Otherwise start 2 and count 3 cut "bcd"
// from "abcdef".
void EvalCopy(TFunctionCall& call) {
  call.SetType(ptString);
  QString text;
  if (!TryValueText(call.Value(), text)) return;
  if (call.ArgCount() < 2) {
    call.SetResult(text, ptString);
    return;
  }
  qint64 start = 0;
  qint64 count = 0;
  if (!TryCount(call.Arg(0), start) || !TryCount(call.Arg(1), count)) return;
  // A start below 1 moves to 1 without shortening the count: start -1 and count 3 still give three
  // characters.
  start = std::max<qint64>(start, 1);
  if (start > text.size() || count <= 0)
    call.SetResult(QString(), ptString);
  else
    call.SetResult(text.mid(start - 1, count), ptString);
}

// Counts UTF-16 units, so a character outside the basic plane, such as an emoji, counts as 2.
void EvalLength(TFunctionCall& call) {
  QString text;
  if (TryValueText(call.Value(), text)) call.SetResult(static_cast<double>(text.size()), ptFloat);
}

// Argument 0 is the text to find and argument 1 its replacement; "R" in either case as argument 2
// makes the first a regular expression. Both ways ignore case.
void EvalReplace(TFunctionCall& call) {
  call.SetType(ptString);
  QString text;
  if (!TryValueText(call.Value(), text)) return;
  QString mode;
  const bool regular = TryArgText(call, 2, mode) && mode.toUpper() == QLatin1String("R");
  QString oldText;
  QString newText;
  if (call.ArgCount() < 2) {
    call.SetResult(text, ptString);
    return;
  }
  if (!TryArgText(call, 0, oldText) || !TryArgText(call, 1, newText)) return;
  if (regular) {
    const QRegularExpression pattern = CaseFreePattern(oldText);
    if (!pattern.isValid()) return;
    QString result;
    // last is the end of the previous match, so each turn copies the gap and then the expanded
    // replacement: "a1b22" with (\d+) and "[$1]" gives "a[1]b[22]". Replaced text is not searched
    // again.
    qsizetype last = 0;
    auto matches = pattern.globalMatch(text);
    while (matches.hasNext()) {
      const QRegularExpressionMatch match = matches.next();
      result += QStringView(text).mid(last, match.capturedStart() - last);
      result += ExpandReplacement(newText, match);
      last = match.capturedEnd();
    }
    result += QStringView(text).mid(last);
    call.SetResult(result, ptString);
    return;
  }
  // QString::replace finds an empty text between all characters, so an empty search text leaves
  // the value unchanged.
  if (!oldText.isEmpty()) text.replace(oldText, newText, Qt::CaseInsensitive);
  call.SetResult(text, ptString);
}

void EvalTrim(TFunctionCall& call) {
  QString text;
  if (!TryValueText(call.Value(), text)) return;
  QString mode;
  if (call.HasArg(0) && !TryValueText(call.Arg(0), mode)) return;
  mode = mode.toUpper();
  // "L" trims the start only and "R" the end only; another mode, or none, trims both ends.
  const bool leading = mode != QLatin1String("R");
  const bool trailing = mode != QLatin1String("L");
  qsizetype begin = 0;
  qsizetype end = text.size();
  if (leading)
    while (begin < end && IsAsciiBlankOrControl(text.at(begin))) ++begin;
  if (trailing)
    while (end > begin && IsAsciiBlankOrControl(text.at(end - 1))) --end;
  call.SetResult(text.mid(begin, end - begin), ptString);
}

// "U" and "L" follow the application's default locale; "S" and "P" go to CapitalizeWords with
// modes 1 and 2. Another mode returns the text unchanged, but a missing mode gives no result.
void EvalConvertCase(TFunctionCall& call) {
  call.SetType(ptString);
  QString text;
  QString mode;
  if (!TryValueText(call.Value(), text) || !TryArgText(call, 0, mode)) return;
  mode = mode.toUpper();
  const QLocale locale;
  if (mode == QLatin1String("U"))
    text = locale.toUpper(text);
  else if (mode == QLatin1String("L"))
    text = locale.toLower(text);
  else if (mode == QLatin1String("S"))
    text = CapitalizeWords(text, 1);
  else if (mode == QLatin1String("P"))
    text = CapitalizeWords(text, 2);
  call.SetResult(text, ptString);
}

// The separator is a regular expression, so a literal dot or bar has to be escaped. Empty pieces
// count: in "a;;b" split at ";" piece 2 is empty and piece 3 is "b". A missing or out-of-range
// index gives an empty text.
void EvalSplit(TFunctionCall& call) {
  QString text;
  QString separator;
  if (!TryValueText(call.Value(), text) || !TryArgText(call, 0, separator)) return;
  const QRegularExpression pattern = CaseFreePattern(separator);
  if (!pattern.isValid()) return;
  const QStringList pieces = text.split(pattern);
  qint32 index = 0;
  if (call.HasArg(1) && TryIntegerOfValue(call.Arg(1), index) && index >= 1 &&
      index <= pieces.size())
    call.SetResult(pieces.at(index - 1), ptString);
  else
    call.SetResult(QString(), ptString);
}

void EvalMD5(TFunctionCall& call) {
  QString text;
  if (TryValueText(call.Value(), text)) call.SetResult(MD5Hex(text), ptString);
}

// Longer paddings fail with an error: a length taken from a wrong number would otherwise
// build a text of gigabytes.
constexpr qint64 kMaxPaddingLength = 100000;

void EvalPadding(TFunctionCall& call) {
  if (call.ArgCount() < 3) return;
  QString text;
  QString fill;
  QString side;
  qint64 length = 0;
  if (!TryValueText(call.Value(), text) ||
      !TryWholeNumberOfValue(call.Arg(0), call.ArgType(0), length) ||
      !TryValueText(call.Arg(1), fill) || !TryValueText(call.Arg(2), side))
    return;
  // Tested before the length is narrowed to int below, so the narrowing cannot overflow.
  if (length > kMaxPaddingLength) {
    call.SetResult(QStringLiteral("Padding length %1 is above the limit of %2 characters")
                       .arg(length)
                       .arg(kMaxPaddingLength),
                   ptError);
    return;
  }
  // PadText sides: 0 pads on the right, 1 on the left, 2 on both.
  int padSide = 1;
  // The letter tells where the text stays, not where the fill goes: "L" keeps it at the left and
  // pads on the right. A side other than "L" or "C" pads on the left.
  if (side.compare(QLatin1String("L"), Qt::CaseInsensitive) == 0)
    padSide = 0;
  else if (side.compare(QLatin1String("C"), Qt::CaseInsensitive) == 0)
    padSide = 2;
  const int width = static_cast<int>(std::max<qint64>(length, 0));
  call.SetResult(PadText(text, width, fill, padSide), ptString);
}

}  // namespace kp
