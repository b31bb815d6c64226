// Errors of the Pascal interpreter: the script error that try/except can catch (with its
// exception class and source position) and the abort that ends a run outright.
#pragma once

#include "foundation/Exceptions.h"

#include <QString>

#include <memory>

namespace kp {

class TPascalObject;

// 1-based row and column (UTF-16 units) in the script text; row 0 means "not known yet".
struct TPascalPos {
  int row = 0;
  int col = 0;
  bool IsSet() const { return row > 0; }
};

// A compiler message; ToString gives "[Error] (row:col): text".
struct TPascalMessage {
  TPascalPos pos;
  QString text;
  QString ToString() const;
};

// A run-time error of the script. The class name selects the script exception class
// ("Exception", "EConvertError", ...); a raised script object travels with it.
class EPascalError : public TException {
 public:
  explicit EPascalError(QString message, QString className = QStringLiteral("Exception"),
                        TPascalPos pos = {});

  const QString& ClassName() const { return className_; }
  TPascalPos Pos() const { return pos_; }
  void SetPos(TPascalPos pos) { pos_ = pos; }
  const std::shared_ptr<TPascalObject>& ExceptionObject() const { return object_; }
  void SetExceptionObject(std::shared_ptr<TPascalObject> object) { object_ = std::move(object); }

 private:
  QString className_;
  TPascalPos pos_;
  std::shared_ptr<TPascalObject> object_;
};

// Ends a run without giving the script a chance to catch it. Not an std::exception on purpose:
// host code that catches std::exception around a callback must not swallow it.
struct EPascalAbort {
  // Stopped: the host ended the run with its own text (TPascalRun::Stop).
  enum class Reason { Cancelled, StepLimit, Stopped };
  Reason reason;
  QString message;
  TPascalPos pos;
};

}  // namespace kp
