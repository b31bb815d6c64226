// The PDF output: one document per distinct output path, its pages either as one JPEG picture
// each (our own writer) or drawn as vectors (our own recording writer, or QPdfWriter for pages
// it cannot make), with the document information of the program and its user. A vector
// document that QPdfWriter fails on is made of pictures.
#pragma once

#include "print/outputs/PrintOutputs.h"

namespace kp {

class TPdfOutput : public IPrintOutput {
 public:
  QString Print(IOutputJob& job, const QList<int>& pages,
                QStringList& savedFilePathList) const override;
};

// Which vector PDFs go to the recording writer first, the others straight to QPdfWriter. By
// default all of them: the recording takes the texts as the text drawing shaped them, its fonts
// set up once per process. Small (the jobs of a few pages only) and None compare the writers.
enum class TRecordedPdfJobs { Small, All, None };
void UseRecordedPdfWriter(TRecordedPdfJobs jobs);

// The pages a painting thread of QPdfWriter's parts writes as one document before it is merged
// into the PDF (512 by default); 0 gives the default back.
void SetPdfPagesPerPartSegment(int pages);

}  // namespace kp
