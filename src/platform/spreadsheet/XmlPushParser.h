// Streaming XML reading through expat: elements and text go to a handler as the bytes arrive,
// so no document tree is built.
#pragma once

#include "foundation/Result.h"

#include <QByteArray>
#include <QString>

#include <string_view>

namespace kp {

class TZipReader;

// Receives the elements of a document. Names come split into namespace URI and local name;
// attributes are expat's name/value array (names written "uri\x01local" when qualified).
class TXmlHandler {
 public:
  virtual ~TXmlHandler() = default;
  virtual void StartElement(std::string_view ns, std::string_view local,
                            const char** attributes) = 0;
  virtual void EndElement(std::string_view ns, std::string_view local) = 0;
  virtual void Characters(std::string_view) {}

  // Ends the parsing after the current callback; the parse then reports success.
  void RequestStop() { stopRequested_ = true; }
  bool StopRequested() const { return stopRequested_; }

  // The value of an attribute by local name (any namespace when ns is empty); nullptr if absent.
  static const char* Attribute(const char** attributes, std::string_view local,
                               std::string_view ns = {});

 private:
  bool stopRequested_ = false;
};

class TXmlPushParser {
 public:
  // Parses a package part as libzip inflates it.
  static TResult ParseEntry(const TZipReader& zip, const QString& entry, TXmlHandler& handler);
};

}  // namespace kp
