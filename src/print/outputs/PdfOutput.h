// The PDF output: one document per distinct output path, its pages either as one JPEG picture
// each (our own writer) or drawn as vectors (our own recording writer, or QPdfWriter for pages
// it cannot make), with the document information of the program and its user. A vector
// document that QPdfWriter fails on is made of pictures.
#pragma once

#include "print/outputs/PrintOutputs.h"

#include <vector>

namespace kp {

class TVisualLabel;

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

// Sets the threads that record vector PDF pages up for a job of about that many pages whose
// templates print to a vector PDF, while its pages are filled: each thread loads the fonts of the
// templates' elements at the resolution of their pages, which a recording that begins on every
// thread at once would load one thread after the other (the font database takes one at a time).
// Returns at once; the templates are read before.
void PrepareRecordingThreads(const std::vector<const TVisualLabel*>& templates, int pages);

// The pages a painting thread of QPdfWriter's parts writes as one document before it is merged
// into the PDF (512 by default); 0 gives the default back.
void SetPdfPagesPerPartSegment(int pages);

}  // namespace kp
