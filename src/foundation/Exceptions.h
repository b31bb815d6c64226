// Errors raised at the few boundaries that raise (conversions with RaiseOnError, the JSON getters).
#pragma once

#include <QString>

#include <exception>
#include <string>

namespace kp {

// Base of the project's raised errors; the message is the text shown or logged.
class TException : public std::exception {
 public:
  explicit TException(QString message)
      : message_(std::move(message)), utf8_(message_.toStdString()) {}
  const QString& Message() const noexcept { return message_; }
  const char* what() const noexcept override { return utf8_.c_str(); }

 private:
  QString message_;
  std::string utf8_;
};

// A text could not be converted to a value.
class EConvertError : public TException {
 public:
  using TException::TException;
};

// Turns any caught exception into its message text (for catch (...) handlers): a TException's
// message, a std::exception's what(), else "Unknown error".
QString CurrentExceptionMessage();

}  // namespace kp
