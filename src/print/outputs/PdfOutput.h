// The PDF output: one document per distinct output path, its pages either as one JPEG picture
// each (our own writer) or drawn as vectors through QPdfWriter, with the document information
// of the program and its user. A vector document that the writer fails on is made of pictures.
#pragma once

#include "print/outputs/PrintOutputs.h"

namespace kp {

class TPdfOutput : public IPrintOutput {
 public:
  QString Print(IOutputJob& job, const QList<int>& pages,
                QStringList& savedFilePathList) const override;
};

}  // namespace kp
