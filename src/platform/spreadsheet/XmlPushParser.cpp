/*
 * Feeds a zip entry to expat chunk by chunk and passes elements and text to a TXmlHandler, with
 * element names split into namespace and local part. ParseEntry creates a TSession, which binds
 * expat's C callbacks to the handler, and a false from Feed tells the zip stream to stop. The
 * session checks for a stop request after each callback, and such a stop ends the parse without an
 * error.
 */
#include "platform/spreadsheet/XmlPushParser.h"

#include "foundation/ZipReader.h"

#include <expat.h>

#include <cstring>
#include <memory>

namespace kp {

namespace {

// Expat joins namespace URI and local name with this character. XML 1.0 forbids it in a document,
// so it cannot be part of either.
constexpr char kSeparator = '\x01';

// Cuts at the last separator: "uri\x01row" gives {"uri", "row"}, and a name without one gets an
// empty namespace. The views point into expat's string, so a handler must copy what it keeps past
// the callback.
std::pair<std::string_view, std::string_view> SplitName(const char* name) {
  const std::string_view full(name);
  const size_t at = full.rfind(kSeparator);
  if (at == std::string_view::npos) return {{}, full};
  return {full.substr(0, at), full.substr(at + 1)};
}

struct TParserDeleter {
  void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

// One parse: the expat parser with its callbacks bound to the handler.
class TSession {
 public:
  explicit TSession(TXmlHandler& handler)
      : handler_(handler), parser_(XML_ParserCreateNS(nullptr, kSeparator)) {
    XML_SetUserData(parser_.get(), this);
    XML_SetElementHandler(parser_.get(), &TSession::OnStart, &TSession::OnEnd);
    XML_SetCharacterDataHandler(parser_.get(), &TSession::OnText);
  }

  // False once the document ended early (a stop) or failed; see ErrorText.
  bool Feed(const char* data, qint64 size, bool last) {
    if (done_) return false;
    if (XML_Parse(parser_.get(), data, static_cast<int>(size), last ? 1 : 0) == XML_STATUS_ERROR) {
      done_ = true;
      // A stop through XML_StopParser also makes XML_Parse return an error, with the code
      // XML_ERROR_ABORTED. It is no failure, so error_ stays empty.
      if (XML_GetErrorCode(parser_.get()) != XML_ERROR_ABORTED) {
        error_ = QStringLiteral("XML error at line %1: %2")
                     .arg(XML_GetCurrentLineNumber(parser_.get()))
                     .arg(QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(parser_.get()))));
      }
      return false;
    }
    return true;
  }
  const QString& ErrorText() const { return error_; }

 private:
  void CheckStop() {
    if (handler_.StopRequested()) XML_StopParser(parser_.get(), XML_FALSE);
  }
  static void OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto* self = static_cast<TSession*>(data);
    const auto [ns, local] = SplitName(name);
    self->handler_.StartElement(ns, local, attributes);
    self->CheckStop();
  }
  static void OnEnd(void* data, const XML_Char* name) {
    auto* self = static_cast<TSession*>(data);
    const auto [ns, local] = SplitName(name);
    self->handler_.EndElement(ns, local);
    self->CheckStop();
  }
  // Expat may deliver one run of text in several calls, so a handler has to collect the pieces
  // until the element ends.
  static void OnText(void* data, const XML_Char* text, int length) {
    auto* self = static_cast<TSession*>(data);
    self->handler_.Characters(std::string_view(text, static_cast<size_t>(length)));
    self->CheckStop();
  }

  TXmlHandler& handler_;
  std::unique_ptr<XML_ParserStruct, TParserDeleter> parser_;
  bool done_ = false;
  QString error_;
};

}  // namespace

const char* TXmlHandler::Attribute(const char** attributes, std::string_view local,
                                   std::string_view ns) {
  // The array alternates names and values and ends with a null pointer, hence the step of two.
  for (const char** a = attributes; *a; a += 2) {
    const auto [attrNs, attrLocal] = SplitName(*a);
    if (attrLocal == local && (ns.empty() || attrNs == ns)) return a[1];
  }
  return nullptr;
}

TResult TXmlPushParser::ParseEntry(const TZipReader& zip, const QString& entry,
                                   TXmlHandler& handler) {
  TSession session(handler);
  bool going = true;
  TResult result = zip.Stream(entry, [&](const char* data, qint64 size) {
    going = session.Feed(data, size, false);
    return going;
  });
  // The empty last call makes expat report a document that breaks off, such as one with an
  // unclosed element. After a stop or a parse error there is nothing to finish.
  if (result.IsOk() && going) session.Feed("", 0, true);
  if (result.IsOk()) result.ErrS = session.ErrorText();
  if (!result.IsOk()) result.ErrS = entry + QStringLiteral(": ") + result.ErrS;
  return result;
}

}  // namespace kp
