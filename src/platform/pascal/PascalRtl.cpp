/*
 * Fills a TPascalLibrary with the native functions, types and constants that scripts use for
 * texts, conversions, variants, mathematics and dates. A function is registered as a Pascal
 * declaration in text form plus a lambda, which reads its arguments from the call by zero-based
 * index and returns a value; bad input in the checked conversions and date routines raises
 * EConvertError. The helpers at the top hold the logic that several lambdas share or that needs
 * care with ranges. A rejected declaration does not stop the registration: its message is
 * collected and the rest is still added.
 */
#include "platform/pascal/PascalRtl.h"

#include "foundation/Conversions.h"
#include "foundation/Exceptions.h"
#include "foundation/FormatSettings.h"
#include "platform/pascal/PascalFormat.h"
#include "platform/pascal/PascalLibrary.h"
#include "platform/pascal/PascalLimits.h"

#include <QDate>
#include <QDateTime>

#include <cmath>
#include <limits>
#include <numbers>

namespace kp {

namespace {

using V = TPascalValue;
using C = TPascalCall;

// Drops every leading code unit up to and including the space, so tabs and line breaks go as well,
// while a no-break space (U+00A0) stays.
QString TrimLeftText(const QString& s) {
  qsizetype i = 0;
  while (i < s.size() && s[i].unicode() <= ' ') ++i;
  return s.mid(i);
}

// Uses the same cut-off as TrimLeftText from the other end. n is the length to keep, so a text of
// blanks alone ends at 0 and gives an empty text.
QString TrimRightText(const QString& s) {
  qsizetype n = s.size();
  while (n > 0 && s[n - 1].unicode() <= ' ') --n;
  return s.left(n);
}

// Copies by a start position that counts from 1. A start below 1 is raised to 1 without shortening
// the count, so 'abc' from -1 with count 2 gives 'ab'.
QString CopyText(const QString& s, qint64 index, qint64 count) {
  if (index < 1) index = 1;
  // Past this test at least one character remains from index on, so the subtraction below cannot
  // go under 1.
  if (index > s.size() || count <= 0) return QString();
  // Caps the count to what is left: from position 4 of a 5-character text that is 5 - 4 + 1 = 2.
  // The count is never added to the index, so a huge count cannot overflow.
  return s.mid(index - 1, std::min<qint64>(count, s.size() - index + 1));
}

// Computes the final length and has it checked before any memory is taken for the result. A zero
// or negative count gives an empty text.
QString Repeat(const QString& s, qint64 count) {
  if (count <= 0 || s.isEmpty()) return QString();
  qint64 length = 0;
  // A product too large for 64 bits is replaced by the largest qint64, so that the length check
  // sees a huge length and not a wrapped, perhaps small or negative one.
  if (__builtin_mul_overflow(count, qint64(s.size()), &length))
    length = std::numeric_limits<qint64>::max();
  CheckPascalTextLength(length);
  return s.repeated(count);
}

// StringReplace, with the length of the result checked before it is built.
QString ReplaceText(QString s, const QString& oldPattern, const QString& newPattern, bool all,
                    Qt::CaseSensitivity cs) {
  // An empty pattern leaves the text as it is; QString::replace would insert the new text around
  // every character.
  if (oldPattern.isEmpty()) return s;
  if (!all) {
    // Without the replace-all flag only the first match changes, so the new length is known
    // exactly: the old size minus the pattern plus the replacement.
    const qsizetype at = s.indexOf(oldPattern, 0, cs);
    if (at >= 0) {
      CheckPascalTextLength(s.size() - oldPattern.size() + newPattern.size());
      s.replace(at, oldPattern.size(), newPattern);
    }
    return s;
  }
  // Only a longer replacement can make the text grow. With 10 characters and 3 matches of length 1
  // replaced by length 4, the checked length is 10 + 3 * 3 = 19. QString::count includes
  // overlapping matches, so the figure is an upper bound: 'aaa' holds 'aa' twice, but one is
  // replaced.
  if (newPattern.size() > oldPattern.size())
    CheckPascalTextLength(s.size() +
                          s.count(oldPattern, cs) * (newPattern.size() - oldPattern.size()));
  return s.replace(oldPattern, newPattern, cs);
}

// Index of the last backslash, slash or colon, or -1 if there is none. Callers add 1 to it, so a
// bare file name splits at 0: an empty path and the whole text as name.
qsizetype LastDelimiterOf(const QString& path) {
  for (qsizetype i = path.size() - 1; i >= 0; --i)
    if (path[i] == QLatin1Char('\\') || path[i] == QLatin1Char('/') || path[i] == QLatin1Char(':'))
      return i;
  return -1;
}

// A dot counts only behind the last delimiter. In 'a.b\c' the dot is at 1 and the delimiter at 3,
// so there is no extension. With neither present, -1 > -1 is false and the result is again -1.
qsizetype ExtensionDot(const QString& path) {
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  return dot > LastDelimiterOf(path) ? dot : -1;
}

double ToDate(C& c, int index) { return c.FloatArg(index); }

// Turns the false result of the encoder into an exception, for callers that have no way to report
// failure by their own result.
void CheckedDate(int y, int m, int d, double& value) {
  if (!PascalTryEncodeDate(y, m, d, value))
    throw EConvertError(QStringLiteral("Invalid argument to date encode"));
}

void CheckedTime(int h, int n, int s, int ms, double& value) {
  if (!PascalTryEncodeTime(h, n, s, ms, value))
    throw EConvertError(QStringLiteral("Invalid argument to time encode"));
}

// In a date-time below zero the fraction still counts forward within its day, so the time is
// subtracted: day -2 at 06:00 is -2.25, not -1.75. IncMonths and TimeOf undo this with fabs.
double Combine(double date, double time) { return date < 0 ? date - time : date + time; }

// A date-time as a whole number of milliseconds.
qint64 ToMs(double dateTime) { return PascalDateTimeToMs(dateTime); }

// Moves a date-time by whole months and keeps its time of day. A day that the target month lacks
// becomes its last day, so 31 January plus one month gives 28 or 29 February.
double IncMonths(double dateTime, qint64 months) {
  int y = 0, m = 0, d = 0;
  PascalDecodeDate(dateTime, y, m, d);
  // Further than the calendar reaches cannot be encoded (and must not overflow on the way).
  if (months < -12 * 10000 || months > 12 * 10000)
    throw EConvertError(QStringLiteral("Invalid argument to date encode"));
  // Months are counted in one number with January as 0, so the year carries over by division.
  // December 2023 plus 2 is 2023 * 12 + 11 + 2 = 24289, which splits into year 2024 and remainder
  // 1, that is February.
  const qint64 total = static_cast<qint64>(y) * 12 + (m - 1) + months;
  const int ny = static_cast<int>(total / 12);
  const int nm = static_cast<int>(total % 12) + 1;
  const int dim = QDate(ny, nm, 1).daysInMonth();
  double date = 0;
  CheckedDate(ny, nm, std::min(d, dim), date);
  // Takes the size of the fraction, since it is negative in a date-time below zero; Combine puts
  // it back on the right side of the new date.
  const double time = std::fabs(dateTime - std::trunc(dateTime));
  return Combine(date, time);
}

// A negative value that fits 32 bits is written in 32-bit two's complement if at most 8 digits are
// asked for: -1 with 4 digits gives FFFFFFFF, with 16 digits sixteen F.
QString IntToHexText(qint64 v, qint64 digits) {
  const quint64 u = v < 0 && v >= std::numeric_limits<qint32>::min() && digits <= 8
                        ? static_cast<quint64>(static_cast<quint32>(v))
                        : static_cast<quint64>(v);
  QString text = QString::number(u, 16).toUpper();
  // The digit count is a minimum and never cuts: 255 gives 00FF for 4 digits and FF for 1. A count
  // above 64 adds no zeros at all.
  if (digits > text.size() && digits <= 64)
    text = QString(digits - text.size(), QLatin1Char('0')) + text;
  return text;
}

}  // namespace

// Adds everything to lib and returns one message for each refused function or type, led by its
// declaration or name. An empty list means that none of them was refused.
QStringList RegisterPascalRtl(TPascalLibrary& lib) {
  QStringList errors;
  // Routines that build texts check their length where it can grow a lot; every text result
  // is checked here too, so none longer than a script may build gets through.
  auto add = [&](const char* declaration, TPascalNativeFunction function) {
    // The wrapper takes the function over by move and holds it by value, so nothing in it refers
    // to this call once the registration has returned.
    auto checked = [function = std::move(function)](C& c) {
      V result = function(c);
      if (result.Kind() == TPascalValueKind::String)
        CheckPascalTextLength(result.RawString().size());
      return result;
    };
    const QString error = lib.AddFunction(QLatin1String(declaration), std::move(checked), true);
    if (!error.isEmpty()) errors << QLatin1String(declaration) + QStringLiteral(": ") + error;
  };
  auto type = [&](const char* name, const char* declaration) {
    const QString error = lib.AddType(QLatin1String(name), QLatin1String(declaration));
    if (!error.isEmpty()) errors << QLatin1String(name) + QStringLiteral(": ") + error;
  };

  // ---- Texts ------------------------------------------------------------------------------
  add("function UpperCase(const S: string): string;",
      [](C& c) { return V(c.StringArg(0).toUpper()); });
  add("function LowerCase(const S: string): string;",
      [](C& c) { return V(c.StringArg(0).toLower()); });
  // The Ansi variants do the same as the plain ones, since QString already maps case for all of
  // Unicode.
  add("function AnsiUpperCase(const S: string): string;",
      [](C& c) { return V(c.StringArg(0).toUpper()); });
  add("function AnsiLowerCase(const S: string): string;",
      [](C& c) { return V(c.StringArg(0).toLower()); });
  // Changes a to z only. An accented letter comes back as it was, unlike in UpperCase.
  add("function UpCase(C: Char): Char;", [](C& c) {
    const QChar ch = c.Arg(0).AsChar();
    return V::FromChar(ch >= QLatin1Char('a') && ch <= QLatin1Char('z') ? ch.toUpper() : ch);
  });
  add("function Trim(const S: string): string;",
      [](C& c) { return V(TrimRightText(TrimLeftText(c.StringArg(0)))); });
  add("function TrimLeft(const S: string): string;",
      [](C& c) { return V(TrimLeftText(c.StringArg(0))); });
  add("function TrimRight(const S: string): string;",
      [](C& c) { return V(TrimRightText(c.StringArg(0))); });
  add("function Pos(const SubStr, S: string): Integer;", [](C& c) {
    const QString sub = c.StringArg(0);
    // indexOf counts from 0 and gives -1 for no match, so adding 1 yields a Pascal position or 0.
    // The empty text is handled apart because indexOf would find it at the start and make the
    // result 1.
    return V(sub.isEmpty() ? 0 : c.StringArg(1).indexOf(sub) + 1);
  });
  add("function PosEx(const SubStr, S: string; Offset: Integer = 1): Integer;", [](C& c) {
    const QString sub = c.StringArg(0);
    const QString s = c.StringArg(1);
    const qint64 offset = c.IntArg(2);
    // The offset must lie within the text; a negative start would make indexOf count from the end.
    // The result counts from the start of the text, not from the offset: 'a' in 'banana' from 3
    // gives 4.
    if (sub.isEmpty() || offset < 1 || offset > s.size()) return V(0);
    return V(s.indexOf(sub, offset - 1) + 1);
  });
  add("function StringOfChar(Ch: Char; Count: Integer): string;",
      [](C& c) { return V(Repeat(QString(c.Arg(0).AsChar()), c.IntArg(1))); });
  add("function DupeString(const AText: string; ACount: Integer): string;",
      [](C& c) { return V(Repeat(c.StringArg(0), c.IntArg(1))); });
  add("function ReverseString(const AText: string): string;", [](C& c) {
    QString s = c.StringArg(0);
    std::reverse(s.begin(), s.end());
    return V(s);
  });
  // A negative count is raised to 0 because QString::left returns the entire text for one.
  add("function LeftStr(const AText: string; ACount: Integer): string;",
      [](C& c) { return V(c.StringArg(0).left(std::max<qint64>(c.IntArg(1), 0))); });
  // The count is raised to 0 for the same reason as in LeftStr.
  add("function RightStr(const AText: string; ACount: Integer): string;",
      [](C& c) { return V(c.StringArg(0).right(std::max<qint64>(c.IntArg(1), 0))); });
  add("function MidStr(const AText: string; AStart, ACount: Integer): string;",
      [](C& c) { return V(CopyText(c.StringArg(0), c.IntArg(1), c.IntArg(2))); });
  add("function QuotedStr(const S: string): string;", [](C& c) {
    QString s = c.StringArg(0);
    // Quotes inside the text are doubled before the outer ones are added, otherwise those would be
    // doubled too: it's becomes 'it''s'.
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    return V(QLatin1Char('\'') + s + QLatin1Char('\''));
  });
  add("function AnsiQuotedStr(const S: string; Quote: Char): string;", [](C& c) {
    const QChar q = c.Arg(1).AsChar();
    QString s = c.StringArg(0);
    s.replace(q, QString(q) + q);
    return V(q + s + q);
  });
  // Only the sign of the result has a meaning: negative, zero or positive for S1 before, equal to
  // or after S2.
  add("function CompareStr(const S1, S2: string): Integer;",
      [](C& c) { return V(c.StringArg(0).compare(c.StringArg(1))); });
  add("function CompareText(const S1, S2: string): Integer;",
      [](C& c) { return V(c.StringArg(0).compare(c.StringArg(1), Qt::CaseInsensitive)); });
  // Compares by code unit like CompareStr; the locale plays no part in the Ansi variants either.
  add("function AnsiCompareStr(const S1, S2: string): Integer;",
      [](C& c) { return V(c.StringArg(0).compare(c.StringArg(1))); });
  add("function AnsiCompareText(const S1, S2: string): Integer;",
      [](C& c) { return V(c.StringArg(0).compare(c.StringArg(1), Qt::CaseInsensitive)); });
  add("function SameStr(const S1, S2: string): Boolean;",
      [](C& c) { return V(c.StringArg(0) == c.StringArg(1)); });
  add("function SameText(const S1, S2: string): Boolean;",
      [](C& c) { return V(c.StringArg(0).compare(c.StringArg(1), Qt::CaseInsensitive) == 0); });
  add("function AnsiSameText(const S1, S2: string): Boolean;",
      [](C& c) { return V(c.StringArg(0).compare(c.StringArg(1), Qt::CaseInsensitive) == 0); });
  add("function AnsiSameStr(const S1, S2: string): Boolean;",
      [](C& c) { return V(c.StringArg(0) == c.StringArg(1)); });
  // Both spellings are registered with the same lambda. The searched text is argument 0 here.
  for (const char* d : {"function ContainsText(const AText, ASubText: string): Boolean;",
                        "function AnsiContainsText(const AText, ASubText: string): Boolean;"})
    add(d, [](C& c) { return V(c.StringArg(0).contains(c.StringArg(1), Qt::CaseInsensitive)); });
  for (const char* d : {"function ContainsStr(const AText, ASubText: string): Boolean;",
                        "function AnsiContainsStr(const AText, ASubText: string): Boolean;"})
    add(d, [](C& c) { return V(c.StringArg(0).contains(c.StringArg(1))); });
  // The sub-text comes first in the Starts and Ends functions, the reverse of the Contains ones,
  // so argument 1 is the text that gets tested.
  for (const char* d : {"function StartsText(const ASubText, AText: string): Boolean;",
                        "function AnsiStartsText(const ASubText, AText: string): Boolean;"})
    add(d, [](C& c) { return V(c.StringArg(1).startsWith(c.StringArg(0), Qt::CaseInsensitive)); });
  for (const char* d : {"function StartsStr(const ASubText, AText: string): Boolean;",
                        "function AnsiStartsStr(const ASubText, AText: string): Boolean;"})
    add(d, [](C& c) { return V(c.StringArg(1).startsWith(c.StringArg(0))); });
  for (const char* d : {"function EndsText(const ASubText, AText: string): Boolean;",
                        "function AnsiEndsText(const ASubText, AText: string): Boolean;"})
    add(d, [](C& c) { return V(c.StringArg(1).endsWith(c.StringArg(0), Qt::CaseInsensitive)); });
  for (const char* d : {"function EndsStr(const ASubText, AText: string): Boolean;",
                        "function AnsiEndsStr(const ASubText, AText: string): Boolean;"})
    add(d, [](C& c) { return V(c.StringArg(1).endsWith(c.StringArg(0))); });
  // The order of the names matters: StringReplace tests bit 0 for rfReplaceAll and bit 1 for
  // rfIgnoreCase. The flag type is added before the set type that is built on it.
  type("TReplaceFlag", "(rfReplaceAll, rfIgnoreCase)");
  type("TReplaceFlags", "set of TReplaceFlag");
  add("function StringReplace(const S, OldPattern, NewPattern: string; Flags: TReplaceFlags): "
      "string;",
      [](C& c) {
        const TPascalValue flags = c.Arg(3);
        // A value without set data counts as no flags, which means the first match only and with
        // case respected.
        const bool all = flags.Set() && flags.Set()->bits.test(0);
        const Qt::CaseSensitivity cs =
            flags.Set() && flags.Set()->bits.test(1) ? Qt::CaseInsensitive : Qt::CaseSensitive;
        return V(ReplaceText(c.StringArg(0), c.StringArg(1), c.StringArg(2), all, cs));
      });
  add("function LastDelimiter(const Delimiters, S: string): Integer;", [](C& c) {
    const QString delimiters = c.StringArg(0);
    const QString s = c.StringArg(1);
    // Walks back from the end and stops at the first character that is among the delimiters. For
    // '.-' and 'a.b-c' that is index 3, returned as position 4; 0 means none was found.
    for (qsizetype i = s.size() - 1; i >= 0; --i)
      if (delimiters.contains(s[i])) return V(i + 1);
    return V(0);
  });
  add("function ExtractFileName(const FileName: string): string;", [](C& c) {
    const QString p = c.StringArg(0);
    // In 'C:\dir\a.txt' the last delimiter is at 6, so the name starts at 7 and is 'a.txt'.
    return V(p.mid(LastDelimiterOf(p) + 1));
  });
  add("function ExtractFilePath(const FileName: string): string;", [](C& c) {
    const QString p = c.StringArg(0);
    // The delimiter stays with the path, so path and name joined give the original text again.
    return V(p.left(LastDelimiterOf(p) + 1));
  });
  add("function ExtractFileExt(const FileName: string): string;", [](C& c) {
    const QString p = c.StringArg(0);
    const qsizetype dot = ExtensionDot(p);
    // The dot belongs to the extension: 'a.txt' gives '.txt'.
    return V(dot >= 0 ? p.mid(dot) : QString());
  });
  add("function ChangeFileExt(const FileName, Extension: string): string;", [](C& c) {
    const QString p = c.StringArg(0);
    const qsizetype dot = ExtensionDot(p);
    // The extension is appended as given, so it must bring its own dot: 'a.txt' with '.bak' gives
    // 'a.bak'. An empty one removes the old extension, and a name without one simply gets the new
    // one.
    return V((dot >= 0 ? p.left(dot) : p) + c.StringArg(1));
  });

  // ---- Conversions ------------------------------------------------------------------------
  add("function IntToStr(Value: Int64): string;",
      [](C& c) { return V(QString::number(c.IntArg(0))); });
  add("function IntToHex(Value: Int64; Digits: Integer): string;",
      [](C& c) { return V(IntToHexText(c.IntArg(0), c.IntArg(1))); });
  add("function StrToInt(const S: string): Integer;", [](C& c) {
    int v = 0;
    const QString s = c.StringArg(0);
    if (!TryStrToInt(s, v))
      throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(s));
    return V(v);
  });
  add("function StrToIntDef(const S: string; Default: Integer): Integer;", [](C& c) {
    int v = 0;
    // The default is read from the call only when the text does not parse; the other Def functions
    // work in the same way.
    return TryStrToInt(c.StringArg(0), v) ? V(v) : V(c.IntArg(1));
  });
  add("function StrToInt64(const S: string): Int64;", [](C& c) {
    qint64 v = 0;
    const QString s = c.StringArg(0);
    if (!TryStrToInt64(s, v))
      throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(s));
    return V(v);
  });
  add("function StrToInt64Def(const S: string; const Default: Int64): Int64;", [](C& c) {
    qint64 v = 0;
    return TryStrToInt64(c.StringArg(0), v) ? V(v) : V(c.IntArg(1));
  });
  add("function TryStrToInt(const S: string; out Value: Integer): Boolean;", [](C& c) {
    int v = 0;
    const bool ok = TryStrToInt(c.StringArg(0), v);
    // The out parameter is written on success only; after a failure this function has not set it.
    if (ok) c.SetArg(1, V(v));
    return V(ok);
  });
  add("function FloatToStr(Value: Extended): string;",
      [](C& c) { return V(PascalFloatToStr(c.FloatArg(0))); });
  add("function StrToFloat(const S: string): Extended;", [](C& c) {
    double v = 0;
    const QString s = c.StringArg(0);
    // The decimal separator comes from a newly built FormatSettings on each call, here and in the
    // two functions below, so the three agree on what a number looks like.
    if (!TryStrToFloat(s, FormatSettings().decimalSeparator, v))
      throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(s));
    return V(v);
  });
  add("function StrToFloatDef(const S: string; const Default: Extended): Extended;", [](C& c) {
    double v = 0;
    return TryStrToFloat(c.StringArg(0), FormatSettings().decimalSeparator, v) ? V(v)
                                                                               : V(c.FloatArg(1));
  });
  add("function TryStrToFloat(const S: string; out Value: Extended): Boolean;", [](C& c) {
    double v = 0;
    const bool ok = TryStrToFloat(c.StringArg(0), FormatSettings().decimalSeparator, v);
    if (ok) c.SetArg(1, V(v));
    return V(ok);
  });
  add("function FormatFloat(const Format: string; Value: Extended): string;",
      [](C& c) { return V(PascalFormatFloat(c.StringArg(0), c.FloatArg(1))); });
  add("function Format(const Format: string; const Args: array of const): string;", [](C& c) {
    // The argument is held in a local while its items are copied, as the data pointer is taken
    // from it. Without array data the format runs with an empty argument list.
    const TPascalValue args = c.Arg(1);
    std::vector<TPascalValue> values;
    if (const TPascalArrayData* data = args.Array()) values = data->items;
    return V(PascalFormat(c.StringArg(0), values));
  });
  add("function BoolToStr(B: Boolean; UseBoolStrs: Boolean = False): string;", [](C& c) {
    const bool b = c.BoolArg(0);
    if (c.BoolArg(1)) return V(b ? QStringLiteral("True") : QStringLiteral("False"));
    return V(b ? QStringLiteral("-1") : QStringLiteral("0"));
  });
  add("function StrToBool(const S: string): Boolean;", [](C& c) {
    bool b = false;
    const QString s = c.StringArg(0);
    if (!TryStrToBool(s, b))
      throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(s));
    return V(b);
  });
  add("function StrToBoolDef(const S: string; const Default: Boolean): Boolean;", [](C& c) {
    bool b = false;
    return TryStrToBool(c.StringArg(0), b) ? V(b) : V(c.BoolArg(1));
  });
  add("function VarToStr(const V: Variant): string;", [](C& c) { return V(c.StringArg(0)); });
  add("function VarToStrDef(const V: Variant; const ADefault: string): string;", [](C& c) {
    const TPascalValue v = c.Arg(0);
    return v.IsBlank() ? V(c.StringArg(1)) : V(v.AsString());
  });
  add("function VarIsNull(const V: Variant): Boolean;", [](C& c) { return V(c.Arg(0).IsNull()); });
  add("function VarIsEmpty(const V: Variant): Boolean;",
      [](C& c) { return V(c.Arg(0).IsUnassigned()); });
  // Makes the same test as VarIsEmpty; Null has its own test in VarIsNull.
  add("function VarIsClear(const V: Variant): Boolean;",
      [](C& c) { return V(c.Arg(0).IsUnassigned()); });
  add("function VarIsNumeric(const V: Variant): Boolean;", [](C& c) {
    const TPascalValue v = c.Arg(0);
    // A Boolean counts as numeric here although IsNumber alone is not relied on to say so.
    return V(v.IsNumber() || v.Kind() == TPascalValueKind::Boolean);
  });
  add("function VarIsStr(const V: Variant): Boolean;", [](C& c) { return V(c.Arg(0).IsText()); });
  // The codes returned must agree with the var constants registered below, since scripts compare
  // the two.
  add("function VarType(const V: Variant): Integer;", [](C& c) {
    const TPascalValue v = c.Arg(0);
    switch (v.Kind()) {
      case TPascalValueKind::Unassigned:
        return V(0);
      case TPascalValueKind::Null:
        return V(1);
      case TPascalValueKind::Boolean:
        return V(11);
      case TPascalValueKind::Integer:
        // Scripts hold one kind of integer, so the code depends on the value: 2147483647 reports 3
        // (varInteger) and 2147483648 reports 20 (varInt64).
        return V(v.RawInt() >= std::numeric_limits<qint32>::min() &&
                         v.RawInt() <= std::numeric_limits<qint32>::max()
                     ? 3
                     : 20);
      case TPascalValueKind::Float:
        return V(5);
      // A single character reports the same code as a text, 258 (varUString).
      case TPascalValueKind::Char:
      case TPascalValueKind::String:
        return V(258);
      // Kinds without a code of their own report 12 (varVariant).
      default:
        return V(12);
    }
  });
  // The list is longer than what VarType returns: varSmallint, varDate and varString, for example,
  // have no case there but can still be named in a script.
  for (const auto& [name, code] :
       std::initializer_list<std::pair<const char*, int>>{{"varEmpty", 0},
                                                          {"varNull", 1},
                                                          {"varSmallint", 2},
                                                          {"varInteger", 3},
                                                          {"varSingle", 4},
                                                          {"varDouble", 5},
                                                          {"varCurrency", 6},
                                                          {"varDate", 7},
                                                          {"varOleStr", 8},
                                                          {"varBoolean", 11},
                                                          {"varVariant", 12},
                                                          {"varByte", 17},
                                                          {"varInt64", 20},
                                                          {"varString", 256},
                                                          {"varUString", 258}})
    lib.AddConstant(QLatin1String(name), TPascalBuiltinTypes::Integer(), V(code));
  add("function Null: Variant;", [](C&) { return V::Null(); });
  // A default-built value stands for Unassigned. The procedures below return it as well, having no
  // result to give.
  add("function Unassigned: Variant;", [](C&) { return V(); });

  // ---- Mathematics ------------------------------------------------------------------------
  add("function Sqrt(X: Extended): Extended;", [](C& c) { return V(std::sqrt(c.FloatArg(0))); });
  add("function Exp(X: Extended): Extended;", [](C& c) { return V(std::exp(c.FloatArg(0))); });
  // Nothing is checked or thrown here for input outside the domain: std::log gives minus infinity
  // for 0 and NaN for -1, which IsInfinite and IsNan can detect.
  add("function Ln(X: Extended): Extended;", [](C& c) { return V(std::log(c.FloatArg(0))); });
  add("function Log10(X: Extended): Extended;", [](C& c) { return V(std::log10(c.FloatArg(0))); });
  add("function Log2(X: Extended): Extended;", [](C& c) { return V(std::log2(c.FloatArg(0))); });
  // The base is the first argument, and the result is a quotient of two natural logarithms: base 2
  // and X = 8 give ln 8 / ln 2, about 3.
  add("function LogN(Base, X: Extended): Extended;",
      [](C& c) { return V(std::log(c.FloatArg(1)) / std::log(c.FloatArg(0))); });
  add("function Sin(X: Extended): Extended;", [](C& c) { return V(std::sin(c.FloatArg(0))); });
  add("function Cos(X: Extended): Extended;", [](C& c) { return V(std::cos(c.FloatArg(0))); });
  add("function Tan(X: Extended): Extended;", [](C& c) { return V(std::tan(c.FloatArg(0))); });
  add("function ArcTan(X: Extended): Extended;", [](C& c) { return V(std::atan(c.FloatArg(0))); });
  // Y comes first, as in std::atan2. The signs of both arguments choose the quadrant, so Y = 1 and
  // X = -1 give three quarters of pi.
  add("function ArcTan2(Y, X: Extended): Extended;",
      [](C& c) { return V(std::atan2(c.FloatArg(0), c.FloatArg(1))); });
  add("function ArcSin(X: Extended): Extended;", [](C& c) { return V(std::asin(c.FloatArg(0))); });
  add("function ArcCos(X: Extended): Extended;", [](C& c) { return V(std::acos(c.FloatArg(0))); });
  add("function DegToRad(Degrees: Extended): Extended;",
      [](C& c) { return V(c.FloatArg(0) * std::numbers::pi / 180.0); });
  add("function RadToDeg(Radians: Extended): Extended;",
      [](C& c) { return V(c.FloatArg(0) * 180.0 / std::numbers::pi); });
  add("function Power(Base, Exponent: Extended): Extended;",
      [](C& c) { return V(std::pow(c.FloatArg(0), c.FloatArg(1))); });
  add("function IntPower(Base: Extended; Exponent: Integer): Extended;",
      [](C& c) { return V(std::pow(c.FloatArg(0), static_cast<double>(c.IntArg(1)))); });
  add("function Pi: Extended;", [](C&) { return V(std::numbers::pi); });
  add("function Int(X: Extended): Extended;", [](C& c) { return V(std::trunc(c.FloatArg(0))); });
  // The fraction keeps the sign of X, because Int cuts towards zero: -2.75 splits into -2 and
  // -0.75.
  add("function Frac(X: Extended): Extended;", [](C& c) {
    const double x = c.FloatArg(0);
    return V(x - std::trunc(x));
  });
  add("function Ceil(X: Extended): Int64;", [](C& c) {
    const double v = std::ceil(c.FloatArg(0));
    // The bounds lie just inside the Int64 range, since casting a double beyond it is undefined.
    // The condition is written as a negated range so that NaN, for which both comparisons are
    // false, is refused too. Floor does the same.
    if (!(v >= -9.2e18 && v <= 9.2e18))
      throw EConvertError(QStringLiteral("Invalid floating point operation"));
    return V(static_cast<qint64>(v));
  });
  add("function Floor(X: Extended): Int64;", [](C& c) {
    const double v = std::floor(c.FloatArg(0));
    if (!(v >= -9.2e18 && v <= 9.2e18))
      throw EConvertError(QStringLiteral("Invalid floating point operation"));
    return V(static_cast<qint64>(v));
  });
  // Testing the lowest bit also works below zero, where the remainder of -3 by 2 would be -1 and
  // not 1.
  add("function Odd(X: Int64): Boolean;", [](C& c) { return V((c.IntArg(0) & 1) != 0); });
  add("function Sign(const AValue: Extended): Integer;", [](C& c) {
    const double v = c.FloatArg(0);
    // NaN fails both comparisons and gives 0, like zero itself.
    return V(v > 0 ? 1 : v < 0 ? -1 : 0);
  });
  // The digit is a power of ten: -2 rounds to hundredths, 2 to hundreds.
  add("function RoundTo(const AValue: Extended; const ADigit: Integer): Extended;", [](C& c) {
    const double v = c.FloatArg(0);
    const qint64 digit = c.IntArg(1);
    if (digit < -20 || digit > 20) return V(v);
    const double factor = std::pow(10.0, static_cast<double>(std::llabs(digit)));
    // The factor is a power of ten with a positive exponent in both directions, as 0.01 has no
    // exact double. In the default rounding mode nearbyint takes halves to the even neighbour, so
    // 1250 to hundreds is 12.5, then 12, then 1200.
    return V(digit < 0 ? std::nearbyint(v * factor) / factor : std::nearbyint(v / factor) * factor);
  });
  add("function SimpleRoundTo(const AValue: Extended; const ADigit: Integer = -2): Extended;",
      [](C& c) {
        const double v = c.FloatArg(0);
        const qint64 digit = c.IntArg(1);
        if (digit < -18 || digit > 18) return V(v);
        // From 0 downwards the digit is turned into a number of decimal places, so the default -2
        // asks for 2.
        if (digit <= 0) return V(PascalRoundDecimal(v, static_cast<int>(-digit)));
        const double factor = std::pow(10.0, static_cast<double>(digit));
        // Rounds the size of the value and restores the sign afterwards, so halves move away from
        // zero: -1250 to hundreds gives 12.5 + 0.5 = 13 and thus -1300, where RoundTo gives -1200.
        const double r = std::floor(std::fabs(v) / factor + 0.5) * factor;
        return V(v < 0 ? -r : r);
      });
  add("function IsNan(const AValue: Double): Boolean;",
      [](C& c) { return V(std::isnan(c.FloatArg(0))); });
  add("function IsInfinite(const AValue: Double): Boolean;",
      [](C& c) { return V(std::isinf(c.FloatArg(0))); });

  // ---- Dates and times --------------------------------------------------------------------
  add("function Now: TDateTime;", [](C&) { return V(NowDateTime()); });
  add("function Date: TDateTime;", [](C&) { return V(std::floor(NowDateTime())); });
  add("function Time: TDateTime;", [](C&) {
    // The clock is read once, so the whole day and the fraction belong to the same moment even at
    // midnight.
    const double now = NowDateTime();
    return V(now - std::floor(now));
  });
  // The low 32 bits of the wall-clock milliseconds, so the count starts again at 0 about every
  // 49.7 days.
  add("function GetTickCount: Int64;",
      [](C&) { return V(static_cast<qint64>(QDateTime::currentMSecsSinceEpoch() & 0xFFFFFFFF)); });
  add("function EncodeDate(Year, Month, Day: Word): TDateTime;", [](C& c) {
    double d = 0;
    CheckedDate(int(c.IntArg(0)), int(c.IntArg(1)), int(c.IntArg(2)), d);
    return V(d);
  });
  add("function EncodeTime(Hour, Min, Sec, MSec: Word): TDateTime;", [](C& c) {
    double t = 0;
    CheckedTime(int(c.IntArg(0)), int(c.IntArg(1)), int(c.IntArg(2)), int(c.IntArg(3)), t);
    return V(t);
  });
  add("function EncodeDateTime(const AYear, AMonth, ADay, AHour, AMinute, ASecond, AMilliSecond: "
      "Word): TDateTime;",
      [](C& c) {
        double d = 0;
        double t = 0;
        // The date is checked before the time, so if both are wrong the error speaks of the date.
        CheckedDate(int(c.IntArg(0)), int(c.IntArg(1)), int(c.IntArg(2)), d);
        CheckedTime(int(c.IntArg(3)), int(c.IntArg(4)), int(c.IntArg(5)), int(c.IntArg(6)), t);
        // Combine is used instead of a plain sum because a date below zero needs its time
        // subtracted.
        return V(Combine(d, t));
      });
  add("function TryEncodeDate(Year, Month, Day: Word; out Date: TDateTime): Boolean;", [](C& c) {
    double d = 0;
    const bool ok = PascalTryEncodeDate(int(c.IntArg(0)), int(c.IntArg(1)), int(c.IntArg(2)), d);
    if (ok) c.SetArg(3, V(d));
    return V(ok);
  });
  // Results travel back through SetArg into the var parameters, whose indexes follow the
  // declaration: argument 0 is the input, 1 to 3 are year, month and day.
  add("procedure DecodeDate(const DateTime: TDateTime; var Year, Month, Day: Word);", [](C& c) {
    int y = 0, m = 0, d = 0;
    PascalDecodeDate(ToDate(c, 0), y, m, d);
    c.SetArg(1, V(y));
    c.SetArg(2, V(m));
    c.SetArg(3, V(d));
    return V();
  });
  add("procedure DecodeTime(const DateTime: TDateTime; var Hour, Min, Sec, MSec: Word);", [](C& c) {
    int h = 0, n = 0, s = 0, ms = 0;
    PascalDecodeTime(ToDate(c, 0), h, n, s, ms);
    c.SetArg(1, V(h));
    c.SetArg(2, V(n));
    c.SetArg(3, V(s));
    c.SetArg(4, V(ms));
    return V();
  });
  // Builds the function for one part of a date: 0 is the year, 1 the month, anything else the day.
  // The number is captured by value, as the returned lambda outlives this call.
  auto datePart = [](int which) {
    return [which](C& c) {
      int y = 0, m = 0, d = 0;
      PascalDecodeDate(ToDate(c, 0), y, m, d);
      return V(which == 0 ? y : which == 1 ? m : d);
    };
  };
  add("function YearOf(const AValue: TDateTime): Word;", datePart(0));
  add("function MonthOf(const AValue: TDateTime): Word;", datePart(1));
  add("function DayOf(const AValue: TDateTime): Word;", datePart(2));
  // The same for a time: 0 is the hour, 1 the minute, 2 the second, anything else the
  // milliseconds.
  auto timePart = [](int which) {
    return [which](C& c) {
      int h = 0, n = 0, s = 0, ms = 0;
      PascalDecodeTime(ToDate(c, 0), h, n, s, ms);
      return V(which == 0 ? h : which == 1 ? n : which == 2 ? s : ms);
    };
  };
  add("function HourOf(const AValue: TDateTime): Word;", timePart(0));
  add("function MinuteOf(const AValue: TDateTime): Word;", timePart(1));
  add("function SecondOf(const AValue: TDateTime): Word;", timePart(2));
  add("function MilliSecondOf(const AValue: TDateTime): Word;", timePart(3));
  add("function DayOfWeek(const DateTime: TDateTime): Integer;", [](C& c) {
    int y = 0, m = 0, d = 0;
    PascalDecodeDate(ToDate(c, 0), y, m, d);
    // Qt counts Monday as 1 to Sunday as 7, while this function starts with Sunday as 1: 7 % 7 + 1
    // = 1 for Sunday, 6 % 7 + 1 = 7 for Saturday.
    return V(QDate(y, m, d).dayOfWeek() % 7 + 1);
  });
  add("function DayOfTheWeek(const AValue: TDateTime): Word;", [](C& c) {
    int y = 0, m = 0, d = 0;
    PascalDecodeDate(ToDate(c, 0), y, m, d);
    // Qt's own count is returned unchanged, so Monday is 1 and Sunday 7, unlike in DayOfWeek.
    return V(QDate(y, m, d).dayOfWeek());
  });
  add("function DayOfTheYear(const AValue: TDateTime): Word;", [](C& c) {
    int y = 0, m = 0, d = 0;
    PascalDecodeDate(ToDate(c, 0), y, m, d);
    return V(QDate(y, m, d).dayOfYear());
  });
  add("function IsLeapYear(Year: Word): Boolean;",
      [](C& c) { return V(QDate::isLeapYear(int(c.IntArg(0)))); });
  add("function DaysInAMonth(const AYear, AMonth: Word): Word;", [](C& c) {
    const QDate d(int(c.IntArg(0)), int(c.IntArg(1)), 1);
    // An impossible year or month, such as month 13, gives 0 and no exception.
    return V(d.isValid() ? d.daysInMonth() : 0);
  });
  add("function DaysInMonth(const AValue: TDateTime): Word;", [](C& c) {
    int y = 0, m = 0, d = 0;
    PascalDecodeDate(ToDate(c, 0), y, m, d);
    return V(QDate(y, m, 1).daysInMonth());
  });
  // Cuts towards zero and does not round down: -2.25 lies on day -2, and floor would give -3.
  add("function DateOf(const AValue: TDateTime): TDateTime;",
      [](C& c) { return V(std::trunc(c.FloatArg(0))); });
  add("function TimeOf(const AValue: TDateTime): TDateTime;", [](C& c) {
    const double v = c.FloatArg(0);
    // The time of day is the size of the fraction, also below zero: -2.25 gives 0.25, which is
    // 06:00.
    return V(std::fabs(v - std::trunc(v)));
  });
  add("function IncDay(const AValue: TDateTime; const ANumberOfDays: Integer = 1): TDateTime;",
      [](C& c) { return V(c.FloatArg(0) + static_cast<double>(c.IntArg(1))); });
  add("function IncWeek(const AValue: TDateTime; const ANumberOfWeeks: Integer = 1): TDateTime;",
      [](C& c) { return V(c.FloatArg(0) + 7.0 * static_cast<double>(c.IntArg(1))); });
  // Builds the function that adds a number of fixed-length units. The sum is made in whole
  // milliseconds, so 2 hours add exactly 7200000.
  auto incMs = [](qint64 perUnit) {
    return [perUnit](C& c) {
      qint64 ms = 0;
      // The count comes from the script and may be any Int64, so both the product and the sum are
      // tested for overflow. The sum is only made if the product fitted.
      if (__builtin_mul_overflow(perUnit, c.IntArg(1), &ms) ||
          __builtin_add_overflow(ToMs(c.FloatArg(0)), ms, &ms))
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
      // The cast comes before the division, so that the time of day survives as a fraction.
      return V(static_cast<double>(ms) / kPascalMsPerDay);
    };
  };
  add("function IncHour(const AValue: TDateTime; const ANumberOfHours: Int64 = 1): TDateTime;",
      incMs(3600000));
  add("function IncMinute(const AValue: TDateTime; const ANumberOfMinutes: Int64 = 1): TDateTime;",
      incMs(60000));
  add("function IncSecond(const AValue: TDateTime; const ANumberOfSeconds: Int64 = 1): TDateTime;",
      incMs(1000));
  add("function IncMilliSecond(const AValue: TDateTime; const ANumberOfMilliSeconds: Int64 = 1): "
      "TDateTime;",
      incMs(1));
  add("function IncMonth(const DateTime: TDateTime; NumberOfMonths: Integer = 1): TDateTime;",
      [](C& c) { return V(IncMonths(c.FloatArg(0), c.IntArg(1))); });
  add("function IncYear(const AValue: TDateTime; const ANumberOfYears: Integer = 1): TDateTime;",
      [](C& c) {
        // The limit keeps 12 * years from overflowing. It does not hide a bad count: 100000 years
        // are 1200000 months, far over the 120000 that IncMonths accepts, so the call still
        // throws.
        const qint64 years = std::clamp<qint64>(c.IntArg(1), -100000, 100000);
        return V(IncMonths(c.FloatArg(0), 12 * years));
      });
  // Counts the full units between two moments, in either order, because the sign is dropped before
  // the division. 90 minutes are 1 hour for HoursBetween. Working in whole milliseconds keeps
  // floating-point errors out of the division.
  auto between = [](qint64 msPerUnit) {
    return [msPerUnit](C& c) {
      return V(std::llabs(ToMs(c.FloatArg(0)) - ToMs(c.FloatArg(1))) / msPerUnit);
    };
  };
  add("function DaysBetween(const ANow, AThen: TDateTime): Integer;", between(kPascalMsPerDay));
  add("function HoursBetween(const ANow, AThen: TDateTime): Int64;", between(3600000));
  add("function MinutesBetween(const ANow, AThen: TDateTime): Int64;", between(60000));
  add("function SecondsBetween(const ANow, AThen: TDateTime): Int64;", between(1000));
  add("function MilliSecondsBetween(const ANow, AThen: TDateTime): Int64;", between(1));
  add("function FormatDateTime(const Format: string; DateTime: TDateTime): string;",
      [](C& c) { return V(PascalFormatDateTime(c.StringArg(0), c.FloatArg(1))); });
  add("function DateToStr(const DateTime: TDateTime): string;",
      [](C& c) { return V(PascalFormatDateTime(kPascalShortDateFormat, c.FloatArg(0))); });
  add("function TimeToStr(const DateTime: TDateTime): string;",
      [](C& c) { return V(PascalFormatDateTime(kPascalLongTimeFormat, c.FloatArg(0))); });
  add("function DateTimeToStr(const DateTime: TDateTime): string;",
      [](C& c) { return V(PascalFormatDateTime(QStringLiteral("c"), c.FloatArg(0))); });
  // Builds a parser for a date, a time or both; the flags are handed on to PascalTryStrToDateTime.
  // Only the pointer to the description is captured, so it must be a string literal, as in the
  // three uses below.
  auto parse = [](bool date, bool time, const char* what) {
    return [date, time, what](C& c) {
      double v = 0;
      const QString s = c.StringArg(0);
      if (!PascalTryStrToDateTime(s, date, time, v))
        throw EConvertError(QStringLiteral("'%1' is not a valid %2").arg(s, QLatin1String(what)));
      return V(v);
    };
  };
  add("function StrToDate(const S: string): TDateTime;", parse(true, false, "date"));
  add("function StrToTime(const S: string): TDateTime;", parse(false, true, "time"));
  add("function StrToDateTime(const S: string): TDateTime;", parse(true, true, "date and time"));
  add("function StrToDateDef(const S: string; const Default: TDateTime): TDateTime;", [](C& c) {
    double v = 0;
    return PascalTryStrToDateTime(c.StringArg(0), true, false, v) ? V(v) : V(c.FloatArg(1));
  });
  add("function StrToDateTimeDef(const S: string; const Default: TDateTime): TDateTime;", [](C& c) {
    double v = 0;
    return PascalTryStrToDateTime(c.StringArg(0), true, true, v) ? V(v) : V(c.FloatArg(1));
  });
  add("function DateTimeToUnix(const AValue: TDateTime): Int64;", [](C& c) {
    const double value = c.FloatArg(0);
    // The check comes before the rounding because llround has no defined result for NaN or for a
    // value outside its range.
    PascalCheckDateTime(value);
    // Days since the Unix epoch become seconds: half a day gives 0.5 * 86400 = 43200. Rounding to
    // the nearest second, not cutting, keeps a tiny error in the fraction from losing one.
    return V(std::llround((value - kUnixDateDelta) * 86400.0));
  });
  // The reverse of DateTimeToUnix. The cast makes the division a floating one, so 129600 seconds
  // are 1.5 days after the epoch and not 1.
  add("function UnixToDateTime(const AValue: Int64): TDateTime;",
      [](C& c) { return V(static_cast<double>(c.IntArg(0)) / 86400.0 + kUnixDateDelta); });
  return errors;
}

}  // namespace kp
