// The whole part of a number written in English or Russian words, for amounts in words.
#pragma once

#include <QString>

namespace kp {

// "en" or "ru" (compared exactly); any other code gives the empty text. Raises
// kp::EConvertError where NumberToWordsRU does.
QString NumberToWords(const QString& language, double x);
QString NumberToWordsEN(double x);
// Raises kp::EConvertError for numbers of 10^15 and above.
QString NumberToWordsRU(double x);

}  // namespace kp
