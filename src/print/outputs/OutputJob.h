// What an output is given of the print job whose pages it writes: the pages and their drawing,
// the job's switches, its spooler and the names its files may take. The job stays the job's:
// an output reaches nothing else of it.
#pragma once

#include <QPointF>
#include <QString>
#include <QStringList>

#include <memory>

class QPainter;

namespace kp {

class IPrintSpooler;
class TPreparedPage;
class TPrintPage;

// An output file that one job of a print leaves open for the next job to go on with: a print
// past the page limit of a job writes one file still.
class IOpenOutputFile {
 public:
  // Drops the file unless it was finished.
  virtual ~IOpenOutputFile() = default;
  // Writes the file out and appends its path to the list. Error text.
  virtual QString Finish(QStringList& savedFilePathList) = 0;
};

class IOutputJob {
 public:
  virtual ~IOutputJob() = default;

  virtual int PageCount() const = 0;
  // A page by its index, from 0 to PageCount() - 1.
  virtual TPrintPage& Page(int index) = 0;
  // Draws a page for output (no preview guides) in device pixels of the page's metrics times
  // scale, moved by the offsets; raises the count per label drawn.
  virtual void DrawPage(QPainter& painter, int page, int& labelsDrawn, float scale, float offsetX,
                        float offsetY, bool isDrawImagesAsGDI) = 0;
  // DrawPage less the painting, for a surface of that resolution: the page's labels prepared on
  // this (the job's) thread, so that the page can be painted on another (PreparedPage.h). None
  // for a page that only DrawPage can draw.
  virtual std::unique_ptr<TPreparedPage> PreparePage(int page, int& labelsDrawn, float scale,
                                                     float offsetX, float offsetY,
                                                     bool isDrawImagesAsGDI,
                                                     const QPointF& surfaceDpi) = 0;
  // The page is drawn for output (on whichever thread): its labels may give their copies up.
  // On the job's thread.
  virtual void PageDrawn(int page) = 0;
  // Whether PreparePage prepares every page (none is left to DrawPage alone).
  virtual bool CanPreparePages() const = 0;
  // An output begins: the drawing forgets the label it drew last.
  virtual void BeginOutput() = 0;
  // The stop of the page being written: cleared as a page begins, set to stop it.
  virtual void ClearPageCancel() = 0;
  virtual bool PageCancelled() const = 0;

  // Windows may be shown: the progress window, the save dialog.
  virtual bool EnableUI() const = 0;
  // Files go to temporary names and are removed once written; documents go to files.
  virtual bool SimulatePrint() const = 0;
  // The output file a request names; empty when none.
  virtual QString APIOutputFile() const = 0;
  virtual IPrintSpooler& Spooler() = 0;
  // The path unless a page of the job uses it already; then "name{n}.ext" ("[n]" for a print
  // copy), the first variant that no page uses and `taken` lacks.
  virtual QString UniqueOutputPath(const QString& path, const QStringList& taken,
                                   bool isItAPrintCopy) const = 0;
  // The print goes on in a next job: an output may leave its last file open in OpenFile, for
  // the next job's output of the same kind to go on with when its pages name the same file.
  virtual bool GoesOnInNextJob() const = 0;
  virtual std::unique_ptr<IOpenOutputFile>& OpenFile() = 0;
};

}  // namespace kp
