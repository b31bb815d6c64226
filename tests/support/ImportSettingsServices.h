// Template services for tests whose new labels carry the import settings of the print-data
// layer, as the program's own services give them.
#pragma once

#include "printdata/TemplateImportSettings.h"
#include "template/TemplateServices.h"

#include <memory>

namespace kp::test {

class TImportSettingsTemplateServices : public TPlainTemplateServices {
 public:
  std::unique_ptr<ILabelImportSettings> CreateImportSettings(TLabelTemplate* owner) const override {
    return CreateLabelImportSettings(owner);
  }
};

}  // namespace kp::test
