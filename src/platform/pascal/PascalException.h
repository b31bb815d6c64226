// The script exception classes (Exception and the run-time error classes) and the object a
// script catches with "on E: Exception do".
#pragma once

#include "platform/pascal/PascalValue.h"

#include <QString>

namespace kp {

class TPascalLibrary;

class TPascalExceptionObject : public TPascalObject {
 public:
  TPascalExceptionObject(const TPascalClass* cls, QString message)
      : TPascalObject(cls), message(std::move(message)) {}
  QString message;
};

// Exception (constructor Create, CreateFmt; property Message) and its descendants
// EConvertError, EDivByZero, ERangeError, EInvalidCast and EStackOverflow.
void RegisterPascalExceptionClasses(TPascalLibrary& library);

}  // namespace kp
