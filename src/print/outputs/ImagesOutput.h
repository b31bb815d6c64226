// The images output: one picture file per page at the settings' image resolution, PNG with a
// transparent background, JPEG and BMP on white.
#pragma once

#include "print/outputs/PrintOutputs.h"

namespace kp {

class TImagesOutput : public IPrintOutput {
 public:
  QString Print(IOutputJob& job, const QList<int>& pages,
                QStringList& savedFilePathList) const override;
};

}  // namespace kp
