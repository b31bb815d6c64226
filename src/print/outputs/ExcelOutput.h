// The Excel output: one workbook per distinct output path whose one sheet holds a PNG picture
// of every page, stacked down the sheet eleven rows apart with a page break between pictures.
#pragma once

#include "print/outputs/PrintOutputs.h"

namespace kp {

class TExcelOutput : public IPrintOutput {
 public:
  QString Print(IOutputJob& job, const QList<int>& pages,
                QStringList& savedFilePathList) const override;
};

}  // namespace kp
