// Label files: the current JSON form and the older JSON form, and writing back what was read.
#include "FuzzSupport.h"

#include "foundation/Exceptions.h"
#include "foundation/JsonHelpers.h"
#include "support/TestCoreObjects.h"
#include "template/LabelFileReader.h"
#include "template/LabelTemplate.h"
#include "template/OldLabelFile.h"
#include "template/TemplateServices.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kp::fuzz::InitFuzzing(false);
  kp::SetDefaultFontName(QStringLiteral("Arial"));
  // Never destroyed, as the application object is not; held where the leak check sees it.
  static auto* objects = new kp::test::TTestCoreObjects;
  objects->Barcodes();
  objects->Fields();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString text = kp::fuzz::Text(data, size);
  {
    kp::TLabelTemplate label;
    if (kp::LabelTemplateFromJSONText(text, label).isEmpty()) {
      // What was read is written, and what is written reads back.
      QString written;
      try {
        written = label.ToJSON();
      } catch (const kp::TException&) {
        return 0;  // an element that cannot be written says so by raising
      }
      kp::TLabelTemplate again;
      const QString error = kp::LabelTemplateFromJSONText(written, again);
      if (!error.isEmpty()) {
        std::fprintf(stderr, "written label does not read back: %s\n%s\n", qPrintable(error),
                     qPrintable(written));
        std::abort();
      }
    }
  }
  kp::Json value;
  QString error;
  if (kp::ParseJSONText(text, value, error)) {
    kp::TLabelTemplate label;
    kp::ConvertOldLabelTemplate(&value, label, nullptr);
  }
  return 0;
}
