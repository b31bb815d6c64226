// The options of the Format function: read from a call's arguments (named and older NAME=VALUE
// form), written back as argument text, and turned into and out of digit counts.
#pragma once

#include <QString>

#include <vector>

namespace kp {

class TFormula;

class TFormatFuncHelper {
 public:
  static inline const QString kUseDefaultValue = QStringLiteral("<UseDefaultValue>");

  TFormatFuncHelper();
  void Clear();

  void SetFormatStr(const QString& text);
  static bool IsDateFormat(const QString& text);
  QString GetDefaultNumberFormat() const;
  QString BuildNumberFormatStr() const;
  void ParseNumberFormatStr();
  QString GetParamsStr() const;
  // With evaluated set the arguments' results are read, else their parsed values.
  void LoadFromParams(const std::vector<TFormula*>& params, bool evaluated);
  static QString DecodeLegacyEntities(const QString& text);

  QString FormatStr;
  QString DecimalSep;
  QString GroupSep;
  QString Zero;
  bool IntegerOnly = false;
  bool FractionalOnly = false;
  QString OutputMode;
  QString Language;
  bool IsDate = false;
  int IntegerDigits = 0;
  int FixedDecimals = 0;
  int OptionalDecimals = 0;
  QString DateFormat;

 private:
  void LoadLegacyOptions(const std::vector<TFormula*>& params, bool evaluated);
};

}  // namespace kp
