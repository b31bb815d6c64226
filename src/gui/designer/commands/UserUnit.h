// The user's unit of length as the designer's boxes show lengths: millimetres times the factor.
#pragma once

#include "model/settings/AppSettings.h"

namespace kp {

// Units per millimetre of the user's unit of length; 1 without settings or a valid factor.
inline double UserUnitFactor() {
  const TAppSettings* settings = AppSettings();
  const double factor = settings ? settings->UserSettings.UnitOfLengthClass.Factor : 1.0;
  return factor > 0 ? factor : 1.0;
}

}  // namespace kp
