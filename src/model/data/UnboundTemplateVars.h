// Template variables that a formula referred to and that nothing supplied, shown by the label
// element as a warning about fields without data.
#pragma once

#include "model/data/DataFieldList.h"

#include <QStringList>

namespace kp {

struct TUnboundTemplateVars {
  QStringList Vars;                                      // each name once, compared exactly
  const TDataFieldList* ImportSettingsFields = nullptr;  // the label's data fields; not owned
};

}  // namespace kp
