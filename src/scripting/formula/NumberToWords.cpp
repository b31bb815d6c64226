/*
 * Spells the whole part of a number in English or Russian words; the language code picks the
 * branch, and another code gives an empty text. Both branches cut the double down to a 64-bit
 * integer through WholePart, put the word for minus before a negative value and spell the
 * magnitude. The English speller recurses over billions, millions and thousands, while the Russian
 * one walks the groups of three digits from the top and fits gender and ending to each group.
 */
#include "scripting/formula/NumberToWords.h"

#include "foundation/Exceptions.h"

#include <QStringList>

#include <cmath>
#include <limits>

namespace kp {

namespace {

const char* const kUnitsEN[] = {"",     "one", "two",   "three", "four",
                                "five", "six", "seven", "eight", "nine"};
const char* const kTeensEN[] = {"ten",     "eleven",  "twelve",    "thirteen", "fourteen",
                                "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
const char* const kTensEN[] = {"",      "",      "twenty",  "thirty", "forty",
                               "fifty", "sixty", "seventy", "eighty", "ninety"};

// Spaces go first, because the group names end in a comma and a space: "one thousand, " becomes
// "one thousand".
QString TrimComma(QString text) {
  text = text.trimmed();
  if (text.endsWith(u',')) text.chop(1);
  return text;
}

// Words of a non-negative whole number; empty for 0.
QString WordsEN(qint64 n) {
  // For 1234567 the groups give "one million, two hundred and thirty four thousand, ", the rest
  // 567 adds "five hundred", then "and" and "sixty seven".
  QString text;
  const struct {
    qint64 size;
    const char* name;
  } groups[] = {{1000000000, " billion, "}, {1000000, " million, "}, {1000, " thousand, "}};
  for (const auto& group : groups) {
    if (n >= group.size) {
      // The count of billions can itself pass 999, which the recursion handles: 10^12 reads "one
      // thousand billion".
      text += WordsEN(n / group.size) + QLatin1String(group.name);
      n %= group.size;
    }
  }
  if (n >= 100) {
    text += WordsEN(n / 100) + QLatin1String(" hundred");
    n %= 100;
  }
  // The group's comma gives way to "and" before a rest below 100: 1005 reads "one thousand and
  // five".
  if (n > 0 && !text.isEmpty()) text = TrimComma(text) + QLatin1String(" and ");
  if (n >= 20) {
    text += QLatin1String(kTensEN[n / 10]) + u' ';
    n %= 10;
  }
  // After the tens step n is below 10, so only 10 to 19 get here; zeroing n keeps a unit word from
  // following the teen.
  if (n >= 10) {
    text += QLatin1String(kTeensEN[n - 10]);
    n = 0;
  }
  if (n >= 1) text += QLatin1String(kUnitsEN[n]);
  return TrimComma(text);
}

const char* const kUnitsMasculineRU[] = {"",     "один",  "два",  "три",    "четыре",
                                         "пять", "шесть", "семь", "восемь", "девять"};
// The word for thousand is feminine in Russian, so its group needs its own forms of one and two.
const char* const kUnitsFeminineRU[] = {"",     "одна",  "две",  "три",    "четыре",
                                        "пять", "шесть", "семь", "восемь", "девять"};
const char* const kTeensRU[] = {"десять",       "одиннадцать", "двенадцать",  "тринадцать",
                                "четырнадцать", "пятнадцать",  "шестнадцать", "семнадцать",
                                "восемнадцать", "девятнадцать"};
const char* const kTensRU[] = {"",          "десять",     "двадцать",  "тридцать",    "сорок",
                               "пятьдесят", "шестьдесят", "семьдесят", "восемьдесят", "девяносто"};
const char* const kHundredsRU[] = {"",        "сто",      "двести",  "триста",    "четыреста",
                                   "пятьсот", "шестьсот", "семьсот", "восемьсот", "девятьсот"};
// Stems by power of 1000; the ending tables are indexed by the form for one (0), for two to four
// (1) and for the rest (2).
const char* const kGroupsRU[] = {"", "тысяч", "миллион", "миллиард", "триллион"};
const char* const kEndingsMasculineRU[] = {"", "а", "ов"};
const char* const kEndingsFeminineRU[] = {"а", "и", ""};

QString WordsRU(qint64 n) {
  if (n <= 0) return QStringLiteral("ноль");
  // The index of the highest group: 1234567 has a log10 of about 6.09, a third of which truncates
  // to 2, the millions. The logarithm needs n above 0, which the line before ensures.
  const int top = static_cast<int>(std::log10(static_cast<double>(n)) / 3);
  if (top > 4) throw EConvertError(QStringLiteral("Слишком большое число для прописи"));
  QStringList words;
  const auto add = [&words](const char* word) {
    if (*word) words.append(QString::fromUtf8(word));
  };
  for (int p = top; p >= 0; --p) {
    const qint64 size = static_cast<qint64>(std::pow(1000.0, p));
    const int g = static_cast<int>(n / size);
    n -= g * size;
    // An empty group gets no group name either: 1000005 reads "один миллион пять".
    if (g <= 0) continue;
    const int h = g / 100;
    const int t = g / 10 % 10;
    const int u = g % 10;
    add(kHundredsRU[h]);
    if (t == 1) {
      add(kTeensRU[u]);
    } else {
      add(kTensRU[t]);
      add(p == 1 ? kUnitsFeminineRU[u] : kUnitsMasculineRU[u]);
    }
    if (p >= 1) {
      // The teens are tested first, since 11 to 14 take the third form despite their last digit:
      // 21 thousand gives form 0 and "тысяча", 11 thousand gives form 2 and "тысяч".
      const int form = t == 1 ? 2 : u == 1 ? 0 : (u >= 2 && u <= 4) ? 1 : 2;
      const char* ending = p == 1 ? kEndingsFeminineRU[form] : kEndingsMasculineRU[form];
      words.append(QString::fromUtf8(kGroupsRU[p]) + QString::fromUtf8(ending));
    }
  }
  return words.join(u' ').trimmed();
}

// The whole part as a 64-bit integer; NaN and values beyond the range saturate.
qint64 WholePart(double x) {
  if (std::isnan(x)) return 0;
  // Casting a double outside the 64-bit range is undefined, so the limits are tested before the
  // cast.
  if (x >= 9.2e18) return std::numeric_limits<qint64>::max();
  // One above the minimum, so that the callers can negate the value without overflow.
  if (x <= -9.2e18) return std::numeric_limits<qint64>::min() + 1;
  return static_cast<qint64>(std::trunc(x));
}

}  // namespace

QString NumberToWords(const QString& language, double x) {
  if (language == QLatin1String("ru")) return NumberToWordsRU(x);
  if (language == QLatin1String("en")) return NumberToWordsEN(x);
  return QString();
}

// A negative amount is written as "minus" and the words of its magnitude, so -5 reads
// "minus five" rather than joining the sign to the units with "and".
QString NumberToWordsEN(double x) {
  // The fraction is dropped before the sign is read, so -0.4 gives "zero" without a minus.
  const qint64 n = WholePart(x);
  const QString words = WordsEN(n < 0 ? -n : n);
  if (words.isEmpty()) return QStringLiteral("zero");
  return n < 0 ? QStringLiteral("minus ") + words : words;
}

QString NumberToWordsRU(double x) {
  const qint64 n = WholePart(x);
  if (n < 0) return QStringLiteral("минус ") + WordsRU(-n);
  return WordsRU(n);
}

}  // namespace kp
