// RTF texts into a document, as bytes (code-page characters) and as text, with lengths in
// twips and at a printer's resolution.
#include "FuzzSupport.h"

#include "platform/rtf/DrawRTFTextHost.h"
#include "platform/rtf/RtfReader.h"

#include <QTextDocument>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kp::fuzz::InitFuzzing(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kp::TDrawRTFTextHost host(QRect(0, 0, 100, 100), true, true);
  {
    QTextDocument document;
    kp::TRtfReader(host, 1440).Read(kp::fuzz::Bytes(data, size), document);
    document.toPlainText();
  }
  QTextDocument document;
  kp::TRtfReader(host, 300).Read(kp::fuzz::Text(data, size), document);
  return 0;
}
