// The Format function: the piped value as display text, by a number or date format and the
// options of TFormatFuncHelper.
#pragma once

#include "model/data/FieldTypes.h"

#include <QString>
#include <QVariant>

namespace kp {

class TFormatFuncHelper;
class TFunctionCall;

// The value formatted with the options; always text.
QString FormatValue(const QVariant& value, TFieldDataType type, const TFormatFuncHelper& options);

void EvalFormat(TFunctionCall& call);

}  // namespace kp
