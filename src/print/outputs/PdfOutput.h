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
// default the jobs of a few pages (a REST print's): their fonts set up once per process. Larger
// jobs lay every text out twice on the recording threads, which wait on Qt's one font lock of all
// threads, so QPdfWriter's parts are sooner there. All and None compare the two.
enum class TRecordedPdfJobs { Small, All, None };
void UseRecordedPdfWriter(TRecordedPdfJobs jobs);

// The pages a painting thread of QPdfWriter's parts writes as one document before it is merged
// into the PDF (512 by default); 0 gives the default back.
void SetPdfPagesPerPartSegment(int pages);

}  // namespace kp
