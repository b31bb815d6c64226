// The printer output: the pages on their printers, one spool document for each run of pages on
// the same printer with the same kind of template; drawn pages through the printer's device
// context, the labels of printer-language templates as raw data; into a printer file when the
// settings or a simulation ask for one.
#pragma once

#include "print/outputs/PrintOutputs.h"

namespace kp {

class TPrinterOutput : public IPrintOutput {
 public:
  QString Print(IOutputJob& job, const QList<int>& pages,
                QStringList& savedFilePathList) const override;
};

}  // namespace kp
