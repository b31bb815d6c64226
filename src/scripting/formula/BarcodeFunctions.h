// The barcode functions of formulas: EAN and UPC digits with their GS1 check digit, the
// symbology override of the element a formula runs for, and reading GS1 element strings.
#pragma once

#include "scripting/formula/FunctionCall.h"

#include <QString>

namespace kp {

// The text followed by its GS1 modulo-10 check digit; "0" for the empty text. Raises
// EConvertError for a character that is no decimal digit.
QString AddCheckDigitMod10(const QString& text);

// The data of the first element with that AI; the empty text for an empty AI or an AI that is
// not present. Raises TException with the parse error text for a string that does not parse.
QString GS1ParsedData(const QString& gs1String, const QString& ai);
// Every element as "(" AI ")" and its data, in order, with the delimiter between them. Raises
// TException with the parse error text.
QString GS1HumanReadableInterpretation(const QString& gs1String, const QString& aiDelimiter);

void EvalBarcode(TFunctionCall& call);
void EvalSetBarcodeType(TFunctionCall& call);
void EvalGetGS1ParsedData(TFunctionCall& call);
void EvalGetGS1HumanReadableInterpretation(TFunctionCall& call);

}  // namespace kp
