// The conversion rules between formula values (Variants with a TFieldDataType) that the
// evaluation and the built-in functions share: numbers, whole numbers, truth, text and dates.
// A date value is a QDateTime in local time; its day count is a TDateTime.
#pragma once

#include "foundation/Conversions.h"
#include "model/data/FieldTypes.h"

#include <QString>
#include <QVariant>

namespace kp {

// Kinds of Variant.
bool IsTextValue(const QVariant& value);
bool IsDateValue(const QVariant& value);
// Integers, floats and Booleans.
bool IsNumberValue(const QVariant& value);

// The kind of a piped value whose type is unknown: text, date, else number.
TFieldDataType ValueTypeOfVariant(const QVariant& value);
// The kind of a data-field value: empty and text give ptString, a date ptDate, else ptFloat.
TFieldDataType ResultTypeOfVariant(const QVariant& value);

// The date value of a day count; false when the day count is no date.
bool MakeDateValue(TDateTime dayCount, QVariant& value);

// The Variant's own conversions: numbers, Booleans (true is -1), dates (their day count),
// texts in the user's regional form, the empty value as 0. False when the value has none.
bool TryVariantToFloat(const QVariant& value, double& result);
// Rounded to the nearest integer, halves to even; texts also as integer literals and as the
// words True and False (1 and 0).
bool TryVariantToInt32(const QVariant& value, qint32& result);
bool TryVariantToInt64(const QVariant& value, qint64& result);
bool TryVariantToBool(const QVariant& value, bool& result);

// The standard text of a value: floats with up to 15 significant digits and the regional
// decimal separator, Booleans "True"/"False", dates in the user's short date form and time
// form. False (empty text) for a Null value.
bool TryValueText(const QVariant& value, QString& text);
QString ValueText(const QVariant& value);
QString FloatText(double value);
QString DateTimeText(TDateTime dayCount);

// The rules the functions name: "number of a value", "number or date of a value", "whole
// number of a value", "integer of a value" and "truth of a value". Texts that hold no number
// count as 0; false only where the value has no such reading. A whole number drops the
// fraction of a number (toward zero); other texts are read leniently.
bool TryNumberOfValue(const QVariant& value, TFieldDataType type, double& result);
bool TryNumberOrDateOfValue(const QVariant& value, TFieldDataType type, double& result);
bool TryWholeNumberOfValue(const QVariant& value, TFieldDataType type, qint64& result);
bool TryIntegerOfValue(const QVariant& value, qint32& result);
bool TryTruthOfValue(const QVariant& value, TFieldDataType type, bool& result);

// The user's short date form and time form with seconds (without a zone), as QLocale formats.
QString ShortDateFormat();
QString LongTimeFormat();
// A date and time in the user's short date and time forms (or a date or a time alone).
bool TryLocaleTextToDateTime(const QString& text, TDateTime& result);

}  // namespace kp
