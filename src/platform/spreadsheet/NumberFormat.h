// Spreadsheet number formats: the code of a cell's format and the text a cell shows under it.
#pragma once

#include "platform/spreadsheet/CellValue.h"

#include <QString>

#include <vector>

namespace kp {

// A parsed number format code ("#,##0.00", "dd.mm.yyyy hh:mm", "0%;[Red]-0%", "General").
// The decimal, thousands and time separators of the shown text are the regional ones of
// FormatSettings(); month and day names are English.
class TNumberFormat {
 public:
  TNumberFormat();  // General
  explicit TNumberFormat(const QString& code);

  // The code of a built-in format id of Office Open XML; empty for an id without one.
  static QString BuiltInCode(int id);

  const QString& Code() const { return code_; }
  // True when numbers are shown as dates or times (the first section holds date codes).
  bool IsDate() const { return isDate_; }

  // The text a cell with this value shows.
  QString Format(const TCellValue& value) const;
  QString FormatNumber(double value) const;
  QString FormatText(const QString& text) const;

  // The General form: at most 11 characters, exponent form for very large or small numbers.
  static QString General(double value);

  enum class TTokenKind : quint8 {
    Literal,
    Digit,  // 0, # or ? (the placeholder is in text)
    DecimalPoint,
    Percent,
    Exponent,  // E+ or E- (text holds "+" or "-")
    FractionSlash,
    TextValue,  // @
    General,
    Year,   // count = 2 or 4
    Month,  // count = 1..5 (m, mm, mmm, mmmm, mmmmm)
    Day,    // count = 1..4
    Hour,
    Minute,
    Second,
    SubSecond,  // count = number of digits
    ElapsedHours,
    ElapsedMinutes,
    ElapsedSeconds,
    AmPm,  // text holds the written form ("AM/PM", "am/pm", "A/P", "a/p")
  };
  struct TToken {
    TTokenKind kind = TTokenKind::Literal;
    QString text;
    int count = 0;
  };

 private:
  struct TSection {
    std::vector<TToken> tokens;
    bool hasCondition = false;
    QString conditionOp;
    double conditionValue = 0;
    bool isDate = false;
    bool isText = false;     // holds @
    bool grouping = false;   // thousands separator between integer placeholders
    int scaleThousands = 0;  // trailing commas
    int percentCount = 0;
    bool hasExponent = false;
    bool hasFraction = false;
    bool hasHourCode = false;
    bool twelveHour = false;
  };

  static TSection ParseSection(const QString& text);
  static void FinishSection(TSection& section);
  QString FormatWithSection(const TSection& section, double value, bool showMinus) const;
  static QString FormatDate(const TSection& section, double value);
  static QString FormatDecimal(const TSection& section, double value);
  static QString FormatScientific(const TSection& section, double value);
  static QString FormatFraction(const TSection& section, double value);
  static bool ConditionHolds(const TSection& section, double value);

  QString code_;
  std::vector<TSection> sections_;
  bool isDate_ = false;
  bool isGeneral_ = true;
};

}  // namespace kp
