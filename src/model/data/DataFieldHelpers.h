// The field definitions behind data fields and counters, made the same way wherever a new
// name turns up.
#pragma once

#include "model/data/FieldProps.h"

#include <memory>

namespace kp {

// A new tvtDataField definition with the name as template variable name and caption, its
// column visible. An empty fieldName is derived from the name ("AAFT" and the enciphered name
// in hexadecimal), so the same name always gives the same field name.
std::unique_ptr<TFieldProps> CreateDataFieldProps(const QString& templateVarName,
                                                  const QString& fieldName, TFieldDataType dataType,
                                                  TFieldPurposeType purpose);

// The catalogue's definition "counter." + name (added when missing), marked tvtCounter; none
// for an empty name or when there is no catalogue.
TFieldProps* GetCounterFieldProps(const QString& counterName);

}  // namespace kp
