/*
 * Keeps one process-wide set of separators, filled from the system locale when either accessor
 * first reaches Storage() and replaced as a whole by the setter.
 */
#include "foundation/FormatSettings.h"

#include <QLocale>
#include <QString>

namespace kp {

namespace {
TFormatSettings& Storage() {
  static TFormatSettings settings = TFormatSettings::FromSystemLocale();
  return settings;
}
}  // namespace

TFormatSettings TFormatSettings::FromSystemLocale() {
  TFormatSettings s;
  const QLocale locale = QLocale::system();
  const QString decimal = locale.decimalPoint();
  const QString group = locale.groupSeparator();
  // An empty or longer text does not fit the single QChar, so the struct's default stays.
  if (decimal.size() == 1) s.decimalSeparator = decimal.at(0);
  if (group.size() == 1) s.thousandSeparator = group.at(0);
  // The time separator is the first non-letter between the hour and minute fields.
  const QString format = locale.timeFormat(QLocale::ShortFormat);
  for (qsizetype i = 0; i < format.size(); ++i) {
    const QChar c = format.at(i);
    if (c == 'h' || c == 'H') {
      qsizetype j = i;
      while (j < format.size() && (format.at(j) == 'h' || format.at(j) == 'H')) ++j;
      // "HH:mm" stops the scan at index 2 and gives ':'; in "h AP" a space follows, so the default
      // stays.
      if (j < format.size() && !format.at(j).isLetter() && !format.at(j).isSpace())
        s.timeSeparator = format.at(j);
      break;
    }
  }
  return s;
}

const TFormatSettings& FormatSettings() { return Storage(); }

void SetFormatSettings(const TFormatSettings& settings) { Storage() = settings; }

}  // namespace kp
